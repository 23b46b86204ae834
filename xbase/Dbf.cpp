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

// A field name as the formats allow it: letters, digits and the underscore, then blanks.
bool validFieldName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_') return false;
    }
    return true;
}

// The byte widths of the fields the engine reads as binary values.
int binaryWidth(char type) {
    switch (type) {
        case 'I':
            return 4;
        case 'B':
        case 'Y':
        case 'T':
            return 8;
        default:
            return 0;
    }
}

FieldInfo parseDescriptor(const File& file, const std::uint8_t* d, std::size_t number,
                          std::uint32_t offset, bool visual) {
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
    // Letters written over, or a descriptor that is not one: the rows cannot be read by name.
    if (!validFieldName(f.name))
        damaged(file.path(),
                "il campo numero " + std::to_string(number) + " ha un nome non valido");
    // The types of the dBASE and FoxPro tables; any other letter is a byte written over.
    if (d[11] == 0 || !std::strchr("CNDLMFGPIBYTQVW0", f.type))
        damaged(file.path(), "il campo " + f.name + " ha un tipo non valido (" +
                                 std::string(1, static_cast<char>(d[11])) + ")");
    if (f.width == 0) damaged(file.path(), "il campo " + f.name + " ha larghezza zero");
    if (const int w = binaryWidth(f.type); w != 0 && f.width != static_cast<std::uint32_t>(w))
        damaged(file.path(), "il campo " + f.name + " ha una larghezza errata");
    switch (f.type) {
        case 'L':
            if (f.width != 1) damaged(file.path(), "il campo logico " + f.name + " non è di 1");
            break;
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

// The header's length must be that of its field list: the terminator, the Visual FoxPro
// backlink, and nothing but zeros after them (some programs pad the header). A length written
// over moves every row: bytes of the rows inside the header, or a first row that does not
// begin with a deletion mark, mean the rows would be read from the wrong place.
void checkHeaderLength(const File& file, const DbfHeader& h, const std::vector<std::uint8_t>& raw,
                       std::size_t terminator, const std::vector<std::uint8_t>& start,
                       std::uint64_t fileSize) {
    const std::size_t own = terminator + 1 + (h.isVisual() ? DbfHeader::kVisualBacklink : 0);
    const auto wrong = [&] {
        damaged(file.path(), "lunghezza dell'intestazione errata (" + std::to_string(h.headerSize) +
                                 " invece di " + std::to_string(kFixed + own) + ")");
    };
    if (std::any_of(raw.begin() + static_cast<std::ptrdiff_t>(own), raw.end(),
                    [](std::uint8_t b) { return b != 0; }))
        wrong();
    if (own == raw.size() || fileSize < static_cast<std::uint64_t>(h.headerSize) + h.recordSize)
        return;
    std::uint8_t mark = 0;
    if (h.headerSize < start.size())
        mark = start[h.headerSize];
    else
        file.readExact(h.headerSize, &mark, 1);
    if (mark != ' ' && mark != '*') wrong();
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
        FieldInfo f =
            parseDescriptor(file, raw.data() + pos, h.fields.size() + 1, offset, h.isVisual());
        offset += f.width;
        if (offset > h.recordSize) damaged(file.path(), "i campi superano la lunghezza del record");
        h.fields.push_back(std::move(f));
        pos += kDescriptor;
    }
    if (!terminated) damaged(file.path(), "elenco dei campi senza terminatore");
    if (h.fields.empty()) damaged(file.path(), "nessun campo");
    if (offset != h.recordSize)
        damaged(file.path(), "la lunghezza del record (" + std::to_string(h.recordSize) +
                                 ") non corrisponde ai campi (" + std::to_string(offset) + ")");
    if (h.isVisual() && pos + 1 + DbfHeader::kVisualBacklink > raw.size())
        damaged(file.path(), "intestazione Visual FoxPro incompleta");
    checkHeaderLength(file, h, raw, pos, start, fileSize);
    h.storedCount = h.recordCount;
    countRows(file, h, fileSize);
    return h;
}

std::vector<std::uint8_t> blankRow(const DbfHeader& h) {
    std::vector<std::uint8_t> blank(h.recordSize, ' ');
    for (const FieldInfo& f : h.fields)
        if (std::strchr("IBYT", f.type) || (std::strchr("MGP", f.type) && f.width == 4) ||
            f.type == '0')
            std::memset(blank.data() + f.offset, 0, f.width);
    return blank;
}

void countRows(const File& file, DbfHeader& h, std::uint64_t fileSize) {
    const std::uint64_t after = fileSize > h.headerSize ? fileSize - h.headerSize : 0;
    const std::uint64_t size = h.recordSize;
    std::uint64_t rows = std::min<std::uint64_t>(after / size, 0xFFFFFFFFu);
    const std::uint64_t chunk = std::max<std::uint64_t>(1, 65536 / size);
    std::vector<std::uint8_t> piece;
    // Rows beyond the count made only of end-of-file marks (a copy or a program that padded
    // the file) are not rows: read from the end, a piece at a time.
    while (rows > h.storedCount) {
        const std::uint64_t n = std::min(rows - h.storedCount, chunk);
        piece.resize(static_cast<std::size_t>(n * size));
        file.readExact(h.headerSize + (rows - n) * size, piece.data(), piece.size());
        std::size_t marks = 0;
        while (marks < piece.size() && piece[piece.size() - 1 - marks] == 0x1A) ++marks;
        rows -= marks / size;
        if (marks / size < n) break;
    }
    // Blank rows right after the counted ones, and nothing else, are appends of this program
    // stopped before their count was written: no row yet, and the next append takes their
    // place. Rows holding anything are rows the count lost.
    std::uint64_t unwritten = 0;
    if (rows > h.storedCount) {
        const std::vector<std::uint8_t> blank = blankRow(h);
        for (std::uint64_t from = h.storedCount; from < rows && unwritten == from - h.storedCount;
             from += chunk) {
            const std::uint64_t n = std::min(rows - from, chunk);
            piece.resize(static_cast<std::size_t>(n * size));
            file.readExact(h.headerSize + from * size, piece.data(), piece.size());
            for (std::uint64_t k = 0; k < n; ++k, ++unwritten)
                if (std::memcmp(piece.data() + k * size, blank.data(), size) != 0) break;
        }
        if (unwritten < rows - h.storedCount) unwritten = 0;
    }
    h.fileRows = static_cast<std::uint32_t>(rows - unwritten);
    h.tailBytes = after - rows * size;
    // Rows that do not fit in the file are not there: a count written ahead of its rows
    // (another program killed in the middle of an append) is cut to the complete rows.
    h.recordCount = std::min(h.storedCount, h.fileRows);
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
