#include "xbase/Paths.h"

#include <dirent.h>
#include <strings.h>

#include <cctype>

#include "xbase/File.h"

namespace xbase {

namespace {

std::size_t lastSeparator(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// The extension's dot, or npos when the last component has none.
std::size_t extensionDot(std::string_view path) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < lastSeparator(path)) return std::string_view::npos;
    return dot;
}

bool anyLower(std::string_view s) {
    for (char c : s)
        if (std::islower(static_cast<unsigned char>(c))) return true;
    return false;
}

// An entry of the file's folder whose name equals the file's regardless of case.
std::string findNoCase(const std::string& path) {
    std::size_t cut = lastSeparator(path);
    std::string dir = cut ? path.substr(0, cut) : std::string("./");
    std::string name = path.substr(cut);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = path.substr(0, cut) + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string existingOr(const std::string& path) {
    if (File::exists(path)) return path;
    std::string other = findNoCase(path);
    return other.empty() ? path : other;
}

}  // namespace

std::string withTableExtension(std::string_view name) {
    std::string path(name);
    if (extensionDot(path) == std::string::npos) path += ".DBF";
    return path;
}

std::string resolveTablePath(std::string_view name) {
    return existingOr(withTableExtension(name));
}

std::string companionGuess(const std::string& dbfPath, std::string_view ext) {
    std::size_t dot = extensionDot(dbfPath);
    std::string stem = dot == std::string::npos ? dbfPath : dbfPath.substr(0, dot);
    std::string own = dot == std::string::npos ? std::string() : dbfPath.substr(dot + 1);
    std::string e(ext);
    if (anyLower(own))
        for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return stem + "." + e;
}

std::string companionPath(const std::string& dbfPath, std::string_view ext) {
    return existingOr(companionGuess(dbfPath, ext));
}

std::string baseName(std::string_view path) {
    std::string_view name = path.substr(lastSeparator(path));
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace xbase
