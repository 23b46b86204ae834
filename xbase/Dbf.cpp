#include "xbase/Dbf.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "xbase/Bytes.h"
#include "xbase/Fail.h"
#include "xbase/Fpt.h"
#include "xbase/Paths.h"

namespace xbase {

using namespace bytes;

namespace {

constexpr std::size_t kFixed = 32;
constexpr std::size_t kDescriptor = 32;

bool knownVersion(std::uint8_t v) {
    switch (v) {
        case DbfHeader::kPlain:
        case DbfHeader::kDbaseMemo:
        case DbfHeader::kFoxMemo:
        case DbfHeader::kVisual:
        case DbfHeader::kVisualAuto:
            return true;
        default:
            return false;
    }
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string toUpper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

FieldInfo parseDescriptor(const File& file, const std::uint8_t* d, std::uint32_t offset,
                          bool visual) {
    FieldInfo f;
    std::size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    f.name.assign(reinterpret_cast<const char*>(d), n);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = static_cast<char>(std::toupper(d[11]));
    f.offset = offset;
    f.width = d[16];
    f.decimals = d[17];
    f.flags = visual ? d[18] : 0;
    if (f.width == 0) damaged(file.path(), "il campo " + f.name + " ha larghezza zero");
    switch (f.type) {
        case 'D':
            if (f.width != 8) damaged(file.path(), "il campo data " + f.name + " non è di 8");
            break;
        case 'M':
        case 'G':
        case 'P':
            if (f.width != 10 && f.width != 4)
                damaged(file.path(), "il campo memo " + f.name + " ha una larghezza errata");
            break;
        case 'N':
        case 'F':
            if (f.decimals >= static_cast<int>(f.width) && f.decimals != 0)
                damaged(file.path(), "il campo " + f.name + " ha troppi decimali");
            break;
        default:
            break;
    }
    return f;
}

}  // namespace

bool DbfHeader::hasMemoFile() const {
    for (const FieldInfo& f : fields)
        if (f.type == 'M' || f.type == 'G' || f.type == 'P') return true;
    return false;
}

int DbfHeader::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (equalNoCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

DbfHeader readDbfHeader(const File& file) {
    return readDbfHeader(file, file.size());
}

DbfHeader readDbfHeader(const File& file, std::uint64_t fileSize) {
    if (fileSize < kFixed + 1) damaged(file.path(), "intestazione incompleta");
    // Most headers fit in the first block: read it whole, the rest only when needed.
    std::vector<std::uint8_t> start(std::min<std::uint64_t>(fileSize, 4096));
    file.readExact(0, start.data(), start.size());
    const std::uint8_t* fixed = start.data();
    DbfHeader h;
    h.version = fixed[0];
    if (!knownVersion(h.version)) damaged(file.path(), "tipo di archivio non riconosciuto");
    // Years since 1900, though some writers keep only the last two digits: no table of this
    // system is older than 1980.
    h.year = 1900 + fixed[1] + (fixed[1] < 80 ? 100 : 0);
    h.month = fixed[2];
    h.day = fixed[3];
    h.recordCount = le32(fixed + 4);
    h.headerSize = le16(fixed + 8);
    h.recordSize = le16(fixed + 10);
    h.tableFlags = fixed[28];
    h.codePage = fixed[29];
    if (h.headerSize < kFixed + 1 || h.headerSize > fileSize)
        damaged(file.path(), "lunghezza dell'intestazione errata");
    if (h.recordSize < 2) damaged(file.path(), "lunghezza del record errata");

    std::vector<std::uint8_t> raw(h.headerSize - kFixed);
    if (h.headerSize <= start.size())
        std::memcpy(raw.data(), start.data() + kFixed, raw.size());
    else
        file.readExact(kFixed, raw.data(), raw.size());
    std::uint32_t offset = 1;
    std::size_t pos = 0;
    bool terminated = false;
    while (pos < raw.size()) {
        if (raw[pos] == 0x0D) {
            terminated = true;
            break;
        }
        if (pos + kDescriptor > raw.size()) break;
        FieldInfo f = parseDescriptor(file, raw.data() + pos, offset, h.isVisual());
        offset += f.width;
        if (offset > h.recordSize) damaged(file.path(), "i campi superano la lunghezza del record");
        h.fields.push_back(std::move(f));
        pos += kDescriptor;
    }
    if (!terminated) damaged(file.path(), "elenco dei campi senza terminatore");
    if (h.fields.empty()) damaged(file.path(), "nessun campo");
    if (h.isVisual() && pos + 1 + DbfHeader::kVisualBacklink > raw.size())
        damaged(file.path(), "intestazione Visual FoxPro incompleta");

    // Rows that do not fit in the file are not there: a count written ahead of its rows
    // (another program killed in the middle of an append) is cut to the complete rows.
    const std::uint64_t room = (fileSize - h.headerSize) / h.recordSize;
    h.storedCount = h.recordCount;
    h.fileRows = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, 0xFFFFFFFFu));
    if (h.recordCount > room) h.recordCount = h.fileRows;
    return h;
}

void writeDbfCounters(File& file, const DbfHeader& h) {
    std::uint8_t b[7];
    b[0] = static_cast<std::uint8_t>(std::clamp(h.year - 1900, 0, 255));
    b[1] = static_cast<std::uint8_t>(h.month);
    b[2] = static_cast<std::uint8_t>(h.day);
    putLe32(b + 3, h.recordCount);
    file.writeAt(1, b, sizeof b);
}

std::vector<std::uint8_t> encodeDbfHeader(const DbfHeader& h) {
    std::vector<std::uint8_t> out(h.headerSize, 0);
    out[0] = h.version;
    out[1] = static_cast<std::uint8_t>(std::clamp(h.year - 1900, 0, 255));
    out[2] = static_cast<std::uint8_t>(h.month);
    out[3] = static_cast<std::uint8_t>(h.day);
    putLe32(&out[4], h.recordCount);
    putLe16(&out[8], static_cast<std::uint16_t>(h.headerSize));
    putLe16(&out[10], static_cast<std::uint16_t>(h.recordSize));
    out[28] = h.tableFlags;
    out[29] = h.codePage;
    std::size_t pos = kFixed;
    for (const FieldInfo& f : h.fields) {
        std::memcpy(&out[pos], f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        out[pos + 11] = static_cast<std::uint8_t>(f.type);
        if (h.isVisual()) putLe32(&out[pos + 12], f.offset);
        out[pos + 16] = static_cast<std::uint8_t>(f.width);
        out[pos + 17] = static_cast<std::uint8_t>(f.decimals);
        if (h.isVisual()) out[pos + 18] = f.flags;
        pos += kDescriptor;
    }
    out[pos] = 0x0D;
    return out;
}

void headerToday(DbfHeader& h) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    h.year = tm.tm_year + 1900;
    h.month = tm.tm_mon + 1;
    h.day = tm.tm_mday;
}

DbfHeader layoutDbf(const std::string& path, const std::vector<FieldDef>& defs) {
    if (defs.empty()) usage(path, "Un archivio deve avere almeno un campo");
    if (defs.size() > 255) usage(path, "Troppi campi nell'archivio");
    DbfHeader h;
    bool memo = false;
    std::uint32_t offset = 1;
    for (const FieldDef& d : defs) {
        FieldInfo f;
        f.name = toUpper(d.name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d.type)));
        f.width = static_cast<std::uint32_t>(std::max(d.width, 0));
        f.decimals = d.decimals;
        if (f.name.empty() || f.name.size() > 10)
            usage(path, "Nome di campo non valido: \"" + d.name + "\"");
        switch (f.type) {
            case 'C':
                if (f.width < 1 || f.width > 254) usage(path, "Larghezza errata per " + f.name);
                f.decimals = 0;
                break;
            case 'N':
                if (f.width < 1 || f.width > 20 || f.decimals < 0 ||
                    (f.decimals > 0 && f.decimals > static_cast<int>(f.width) - 2))
                    usage(path, "Larghezza o decimali errati per " + f.name);
                break;
            case 'D':
                f.width = 8, f.decimals = 0;
                break;
            case 'L':
                f.width = 1, f.decimals = 0;
                break;
            case 'M':
                f.width = 10, f.decimals = 0, memo = true;
                break;
            default:
                usage(path, "Tipo di campo non valido per " + f.name);
        }
        f.offset = offset;
        offset += f.width;
        h.fields.push_back(std::move(f));
    }
    if (offset > 65535) usage(path, "Record troppo lungo");
    h.version = memo ? DbfHeader::kFoxMemo : DbfHeader::kPlain;
    h.codePage = DbfHeader::kCodePage850;
    h.headerSize = static_cast<std::uint32_t>(kFixed + kDescriptor * h.fields.size() + 1);
    h.recordSize = offset;
    headerToday(h);
    return h;
}

void createDbf(const std::string& path, const std::vector<FieldDef>& defs, bool structuralIndex) {
    DbfHeader h = layoutDbf(path, defs);
    if (structuralIndex) h.tableFlags |= DbfHeader::kStructuralIndex;
    std::vector<std::uint8_t> bytes = encodeDbfHeader(h);
    bytes.push_back(0x1A);
    // A table that replaces another is written beside it and renamed over it: an open of the
    // old one elsewhere keeps reading the old file to its end instead of a file cut short.
    if (h.hasMemoFile()) {
        const std::string memo = companionPath(path, "FPT");
        FptFile::create(memo + ".new");
        File m = File::open(memo + ".new", File::Mode::ReadWrite);
        m.renameTo(memo);
    }
    File f = File::create(path + ".new");
    f.writeAt(0, bytes.data(), bytes.size());
    f.renameTo(path);
}

}  // namespace xbase
