#pragma once
// The independent checkers from Debian that read what we write (python3 with dbfread, dbf
// and xlrd; index_dump of the Perl XBase modules; Gnumeric's ssconvert). Standard C++ only,
// so the engine's tests, which link no Qt, use it too. Tests skip when a checker is not
// installed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

inline const char* const kPython = "/usr/bin/python3";
inline const char* const kIndexDump = "/usr/bin/index_dump";
inline const char* const kSsconvert = "/usr/bin/ssconvert";  // Gnumeric's converter

// Runs cmd through the shell and returns what it wrote on standard output.
inline std::string runCommand(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

inline bool pythonHas(const char* module) {
    if (!std::filesystem::exists(kPython)) return false;
    return std::system(
               (std::string(kPython) + " -c 'import " + module + "' 2>/dev/null").c_str()) == 0;
}

}  // namespace test
