#pragma once
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Value.h"

// The history of the register files: there is no table of sent files, the history is what the
// TRACK folder holds. The listing, the record view of one file and its deletion live here; the
// window that shows them is the history window's. Any file may have been put in that folder,
// so a file is read with bounds and shown as far as it can be read.
namespace excise {

// The longest line kept, and the most lines read: well beyond any record and any file the
// writers produce, so memory stays bounded whatever was put in the folder.
inline constexpr std::size_t kMaxViewLine = 4096;
inline constexpr std::size_t kMaxViewLines = 99999;

// One file of the TRACK folder.
struct TrackFileEntry {
    QString name;  // without folder; empty in the blank entry of an empty list
    QString path;  // the full path
    qint64 size = 0;
    rt::Date date;  // of the last change
    QString time;   // "hh:mm:ss"
};

// The sender's files in folder: every file named "*.C??" (the letter in either case) whose name
// holds the trimmed user code, newest first. An empty user code matches no file. A list that
// would be empty holds one blank entry, so the window always has a row.
std::vector<TrackFileEntry> listTrackFiles(const QString& folder, const QString& userCode);
// The same for the TRACK folder and the user code C_CODUTE of the settings.
std::vector<TrackFileEntry> DBSTO_DIR();
// What to tell the user when the history lists nothing because no user code is set although
// the TRACK folder holds register files: that the code is missing and where it is set. Empty
// when a code is set or there is no such file.
QString missingUserCodeText();

// One line of a file as the record view shows it. Element 0 is the line's position in the file
// (header 0, "A" record 1, first "B" record 2 ...), element k (1 to 37) the customs field k, and
// element 38 the piece after the last TAB. A line is kept as its bytes and its elements are read
// from them when asked, so a view of a whole register file takes little more than the file.
struct TrackRecord {
    enum class Kind { Header, A, B };
    Kind kind = Kind::B;
    std::size_t position = 0;
    std::string line;        // the bytes without CR LF, at most kMaxViewLine of them
    bool cut = false;        // the line was longer than any record: only its beginning was kept
    std::size_t pieces = 0;  // the TAB-separated pieces: 34 in a whole "B" record

    // The element as the grid shows it: a header has only element 1 ("Record di testa"), an "A"
    // record elements 1 ("Record  A") and 4 (its 28th character); a "B" record takes fields 1 to
    // 5 from its first piece (characters 1-6, 7-19, 20-27 as a date, 28, 29-44) and the next
    // fields from the next pieces in order, fields 13, 14 and 15 as numbers, 21 as a date and 28
    // as a number in the layouts OLIMDA, OLIMOP and OLLUDA. An element the line has not is
    // nothing.
    rt::Value field(int k) const;
    // The line as text, as shown for the header and the "A" record.
    QString raw() const;
};

struct TrackView {
    std::vector<TrackRecord> records;
    QString layout;          // the layout of the last "B" record read: it names the columns
    bool truncated = false;  // more lines than a register file can hold: the rest is not read
};

// A line with one piece is a header, one with 8 pieces an "A" record, any other a "B" record.
// Lines end at LF, a CR before it is dropped; a last line without its end is read too. Any byte
// reads as code page 850.
TrackView readTrackText(std::string_view bytes);
// The same from a file; nullopt when it does not exist or cannot be read.
std::optional<TrackView> readTrackFile(const QString& path);

// A column of the record view's grid: the customs field number under it, its title, its width
// in characters and whether it is right-aligned.
struct TrackColumn {
    QString footer;
    QString header;
    int width = 0;
    bool right = false;
};
// The grid's 39 columns, one per element; the titles of fields 12, 28, 29 and 30 depend on
// the layout, and a field the layout has not is a narrow column without title.
std::vector<TrackColumn> trackViewColumns(const QString& layout);

// Deletes the file of entry after two confirmations; true when it was deleted. A file that no
// longer exists: nothing happens.
bool DBSTO_DELE(const TrackFileEntry& entry);

}  // namespace excise
