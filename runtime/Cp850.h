#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace rt {

// Text in the tables and in the saved-variables files is code page 850 (DOS Latin-1).
// Qt carries no codec for it, so the 256 code points are our own table.
QString fromCp850(std::string_view bytes);
// Characters the code page lacks become '?'.
std::string toCp850(const QString& text);
char16_t cp850ToUnicode(unsigned char byte);
// -1 when the character has no code in the page.
int unicodeToCp850(char16_t ch);

}  // namespace rt
