#pragma once
#include <QString>
#include <functional>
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
// An upper bound of the width of any printable character of the page, as `width` measures
// texts: each is measured ten times over, so that no rounding of a single one hides a fraction.
int widestCp850Char(const std::function<int(const QString&)>& width);

// The first character of text that the page lacks, whole (both halves of a character beyond
// the 16-bit range); empty when every character has a code. Callers compose the text first
// (NFC): "e" and a combining accent is "é", which the page has.
QString firstOutsideCp850(const QString& text);
// How a refusal names a character: itself in quotes and its code point ("\"€\" (U+20AC)"), so
// an invisible one is told too.
QString describeCharacter(const QString& ch);

}  // namespace rt
