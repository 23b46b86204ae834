#pragma once
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Date.h"

// The mandatory-field check of a register or correction file: the file just written is read
// back, so the check sees exactly the bytes the agency will get. Every insertion record ("B",
// request type "I") is examined for the mandatory fields its layout leaves empty; every line
// that cannot be read as the header, the "A" record or a "B" record is reported as well, never
// read past its end.
namespace excise {

// One line of the error report "errori IDOC": a mandatory field left empty, or a line of the
// file that is no record.
struct TrackGap {
    QString layout;          // field 1 ("Track")
    int field = 0;           // the customs field ("Campo"); 0 for a line that is no record
    QString line;            // field 10, the register's line number ("Record")
    rt::Date date;           // field 3, the movement date ("Data")
    QString kind;            // field 25 ("Mov.")
    QString document;        // fields 19 and 20 trimmed, two blanks between ("Num.Doc.")
    rt::Date documentDate;   // field 21 ("Data Doc.")
    QString party;           // field 24 trimmed ("Nominativo")
    QString label;           // what is missing ("Campi obbligatori non compilati")
    QString rules;           // the agency's rule codes ("Condizioni/Regole")
    qsizetype fileLine = 0;  // the line of the file, from 1; 0 for the file as a whole

    friend bool operator==(const TrackGap&, const TrackGap&) = default;
};

// The check fed with the file's bytes in pieces of any size, so that memory holds one line at a
// time however long the file. A line longer than any record is reported without being kept.
class RegisterFileCheck {
  public:
    // The longest line kept: well beyond the longest record the writers produce (a "B" record
    // with an 800-character note stays under 1,200 bytes).
    static constexpr std::size_t kMaxLine = 4096;

    void feed(std::string_view bytes);
    // The gaps and unreadable lines in file order, a record's gaps by field number. An empty
    // file gives one entry.
    std::vector<TrackGap> finish();

  private:
    void takeLine(bool ended);

    std::string line_;
    std::vector<std::string_view> pieces_;
    bool tooLong_ = false;
    bool anyByte_ = false;
    qsizetype lineNo_ = 0;
    std::vector<TrackGap> gaps_;
};

std::vector<TrackGap> checkRegisterText(std::string_view content);
// The same over a file; a file that cannot be opened or read gives one entry.
std::vector<TrackGap> checkRegisterFile(const QString& path);

}  // namespace excise
