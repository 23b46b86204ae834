#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// The journal file of a document save, as it is written and read back. A file is a header
// ("QUILMARJ" and the format's version) followed by records, each its payload's length and
// CRC-32 and the payload. Every record is written in one piece before what it announces is
// done, so a process that stops can leave at most its last record torn: that one is dropped,
// as the write it announced never happened. A bad record with more after it is damage.
namespace data::journal {

inline constexpr std::uint32_t kVersion = 1;
inline constexpr int kHeaderSize = 12;

// Undo: a put-back of the records before it began; a stop during it may have left the index
// of any table named before half-written.
enum class Kind : std::uint8_t { Begin = 1, Lock = 2, Append = 3, Write = 4, Undo = 5 };

struct Record {
    Kind kind = Kind::Begin;
    QString text;  // Begin: the document as the user knows it; Lock: the identity
    QString host;  // Begin: the workstation
    std::int64_t pid = 0;
    std::string table;  // Append, Write: the table file, relative to the data folder
    std::uint32_t recno = 0;
    std::uint32_t size = 0;  // Append: the table's record length
    bool appended = false;   // Write: the row was appended by this save and is written first
    std::string before, after;
};

QByteArray header();
QByteArray encode(const Record& r);

struct Contents {
    enum class Status { Ok, Empty, OtherVersion, Damaged };
    Status status = Status::Empty;
    std::vector<Record> records;
    std::vector<std::uint64_t> offsets;  // where each record begins in the file
    std::uint64_t end = 0;               // where the last whole record ends
    QString problem;                     // for OtherVersion and Damaged, in Italian
};
Contents parse(const QByteArray& bytes);

std::uint32_t crc32(const char* data, std::size_t size);

}  // namespace data::journal
