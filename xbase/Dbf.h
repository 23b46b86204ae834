#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/File.h"

namespace xbase {

// A field as the caller defines it for a new table.
struct FieldDef {
    std::string name;  // upper case, at most 10 characters
    char type = 'C';   // C, N, D, L or M
    int width = 0;     // D is always 8 and M 10 in the file, whatever is given here
    int decimals = 0;
};

// A field as the file holds it. Offsets count from the start of the record, whose first byte
// is the deletion flag, so the first field starts at 1.
struct FieldInfo {
    std::string name;
    char type = 'C';
    std::uint32_t offset = 0;
    std::uint32_t width = 0;
    int decimals = 0;
    std::uint8_t flags = 0;  // Visual FoxPro field flags (0x01 hidden system field)
};

// The DBF header as read from or written to the file.
struct DbfHeader {
    static constexpr std::uint8_t kPlain = 0x03;       // no memo
    static constexpr std::uint8_t kDbaseMemo = 0x83;   // dBASE III with memo
    static constexpr std::uint8_t kFoxMemo = 0xF5;     // FoxPro with FPT memos
    static constexpr std::uint8_t kVisual = 0x30;      // Visual FoxPro
    static constexpr std::uint8_t kVisualAuto = 0x31;  // Visual FoxPro with autoincrement
    static constexpr std::uint8_t kCodePage850 = 0x02;
    static constexpr std::uint8_t kStructuralIndex = 0x01;
    static constexpr std::size_t kVisualBacklink = 263;

    std::uint8_t version = kPlain;
    int year = 0, month = 0, day = 0;  // date of the last update
    // The rows the table is read with: the count the header holds, cut to the complete rows
    // the file holds after the header.
    std::uint32_t recordCount = 0;
    // The count as the header holds it and the complete rows the file holds, as read (rows
    // made only of end-of-file marks at the end of the file are no rows), and the bytes after
    // the last complete row: none, or the one end mark, in a sound file.
    std::uint32_t storedCount = 0;
    std::uint32_t fileRows = 0;
    std::uint64_t tailBytes = 0;
    // Whether they were read while no append could be under way (an exclusive open, or under
    // the append lock). Until then they may differ by the one row an append of another
    // workstation is writing (ours writes the row before the count, other programs the count
    // first); once settled any difference is damage: a stop in the middle of an append, a
    // copy cut short, a header written over.
    bool settled = false;
    std::uint32_t headerSize = 0;
    std::uint32_t recordSize = 0;
    std::uint8_t tableFlags = 0;  // byte 28
    std::uint8_t codePage = 0;    // byte 29
    std::vector<FieldInfo> fields;

    bool isVisual() const { return version == kVisual || version == kVisualAuto; }
    bool countDamaged() const {
        if (settled) return storedCount != fileRows || tailBytes > 1;
        return storedCount > fileRows + 1 || fileRows > storedCount + 1;
    }
    // Whether the count and the rows differ at all (a settled look tells whether it is damage).
    bool countDiffers() const { return storedCount != fileRows || tailBytes > 1; }
    bool hasMemoFile() const;
    // The first field of that name (case does not matter), or -1.
    int fieldIndex(std::string_view name) const;
};

// Reads and checks the header of an open DBF: the version, every size and offset against the
// file, each field (name, type, width) against the record, and the header's length against the
// list of fields it holds: a header that does not hold is never used to read or write rows.
// Throws Error(Damaged) naming the file. A record count larger than the rows the file holds is
// cut to the complete rows present; a count that differs from them is left for the caller to
// see (countDamaged()).
DbfHeader readDbfHeader(const File& file);
// The same, for a file whose size the caller knows: one read for the whole header.
DbfHeader readDbfHeader(const File& file, std::uint64_t fileSize);

// Counts again the complete rows of a file of `fileSize` bytes against the count the header
// holds (storedCount): fileRows, tailBytes and recordCount. Reads the rows beyond the count
// when there are any, to leave out rows made only of end-of-file marks and blank rows an
// append left before its count (which the next append takes).
void countRows(const File& file, DbfHeader& header, std::uint64_t fileSize);

// A row as an append adds it: blanks, and zeros in the binary fields.
std::vector<std::uint8_t> blankRow(const DbfHeader& header);

// The 32-byte fixed part with the count and date, as written after every append.
void writeDbfCounters(File& file, const DbfHeader& header);

// Builds the complete header bytes (fixed part, field descriptors, terminator).
std::vector<std::uint8_t> encodeDbfHeader(const DbfHeader& header);

// Checks a definition and lays it out (offsets, forced widths). Throws Error(Usage) naming
// the table for a name, type or width the format cannot hold.
DbfHeader layoutDbf(const std::string& path, const std::vector<FieldDef>& fields);

// Creates NAME.DBF (and NAME.FPT when a field is a memo) with no rows, replacing any existing
// file. `structuralIndex` sets the flag telling that NAME.CDX belongs to the table.
void createDbf(const std::string& path, const std::vector<FieldDef>& fields,
               bool structuralIndex = false);

// Today's date for the header, from the system clock in local time.
void headerToday(DbfHeader& header);

}  // namespace xbase
