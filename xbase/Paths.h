#pragma once
#include <string>
#include <string_view>

namespace xbase {

// Data folders copied from other systems hold names in either letter case (MOVIME.DBF,
// movime.dbf, Movime.Dbf). These helpers find the file that is there, and name a new file
// in the case of the table it belongs to.

// The path of a table given by bare name or path, with or without ".DBF": the existing file
// whose name matches regardless of case, else the name with ".DBF" added when it had no
// extension.
std::string resolveTablePath(std::string_view name);

// The name with ".DBF" added when it has no extension (nothing is looked up).
std::string withTableExtension(std::string_view name);

// The file of the same table with another extension (FPT, CDX): an existing one in any letter
// case, else the extension in the case of the table's own.
std::string companionPath(const std::string& dbfPath, std::string_view ext);
// The name companionPath() tries first: the extension in the case of the table's own (nothing
// is looked up).
std::string companionGuess(const std::string& dbfPath, std::string_view ext);

// The base name without folder and extension ("C:\\DATI\\CARICO" and "/d/CARICO.DBF" give
// CARICO). Both separators are accepted.
std::string baseName(std::string_view path);

}  // namespace xbase
