#pragma once
// Small helpers shared by the compound index tests.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/Cdx.h"

namespace cdxtest {

// A fresh folder under the system temporary folder, removed with its files at the end.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "cdxtest-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) std::abort();
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

struct Entry {
    std::string key;
    std::uint32_t recno;
    bool operator==(const Entry&) const = default;
};

// Every entry of tag n in its order, walking forward.
inline std::vector<Entry> walk(xbase::CdxFile& f, int n) {
    std::vector<Entry> out;
    xbase::CdxCursor c = f.cursor(n);
    for (bool ok = c.first(); ok; ok = c.next()) out.push_back({std::string(c.key()), c.recno()});
    return out;
}

// The same, walking backward from the last entry (returned in forward order).
inline std::vector<Entry> walkBack(xbase::CdxFile& f, int n) {
    std::vector<Entry> out;
    xbase::CdxCursor c = f.cursor(n);
    for (bool ok = c.last(); ok; ok = c.prev())
        out.insert(out.begin(), {std::string(c.key()), c.recno()});
    return out;
}

inline std::string pad(std::string s, std::size_t n, char fill = ' ') {
    s.resize(n, fill);
    return s;
}

}  // namespace cdxtest
