#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "lists/Brw.h"
#include "lists/TableModule.h"

// The numbering series (EMIDOC) that invoices, credit notes and DAS documents take their
// numbers from. Each series belongs to one document type ("F" invoice, "N" credit note, "S"
// DAS), has a code of 1 to 99, a description, the next number to issue and a letter printed
// after the number (12/A). The settings C_EMIA, C_EMIC, C_EMIO and C_EMIZ name the invoice
// series of each kind of item, so that each kind is numbered on its own.
//
// The exclusive open of EMIDOC is the numbering lock: a number is consumed only while the
// table is open exclusive (read the number, write number + 1, close), on every workstation.
// So a taken number is never given twice, and a take waits (the open's retry box) for every
// shared user of the table: a peek, NEMI_DAS, the printer helpers of the settings and an open
// list window of the series.
namespace tables {

inline const QString kSeriesTable = QStringLiteral("EMIDOC");

// The record buffer of the series dialog.
struct SeriesBuffer {
    QString ATIPDOC;  // "F", "N", "S"; blank until a type is chosen
    int ACODDOC = 0;
    QString ADESDOC;
    int AINIDOC = 0;
    QString ALETDOC;
};

// The table EMIDOC, its buffer and its tags CODDOC1 (code), DESDOC2 (description), TIPDOC3
// (document type).
const lists::TableModule<SeriesBuffer>& seriesModule();

// The number of a series, as a document shows or saves it.
struct SeriesNumber {
    qint64 number = 0;
    QString letter = QStringLiteral("  ");
    int row = 0;   // the series' row number in EMIDOC
    int code = 0;  // the series code (EMI_SELE fills it)
    friend bool operator==(const SeriesNumber&, const SeriesNumber&) = default;
};

// What a numbering call gives back. It is never a bare number: a take that could not lock
// the series table or whose series is full is a failure that holds no number at all.
//
// EVERY CALLER OF A TAKE (EMI_PRG with take, EMI_SELE with a row) MUST TEST failed() FIRST
// AND, WHEN IT IS TRUE, STOP BEFORE IT DELETES, WRITES OR PRINTS ANYTHING: the document must
// not be saved, since it has no number. The user has already been told why (the retry box of
// the busy table, or the message of the full series); the caller says nothing more.
//
//     const tables::SeriesResult taken = tables::EMI_PRG("F", true, firstItem);
//     if (taken.failed()) return false;   // nothing written yet, nothing to undo
//     b.AFATNUM = taken.value().number;   // 0 only when no series of the type exists
class [[nodiscard]] SeriesResult {
  public:
    enum class Outcome {
        Number,     // the series' number: taken, or read without consuming it
        NoSeries,   // no series matched: value() holds 0, two blanks and 0
        Busy,       // the series table could not be opened (another user kept it)
        Exhausted,  // the series' next number has no room in its field: nothing taken
    };
    static SeriesResult of(const SeriesNumber& number) { return {Outcome::Number, number}; }
    static SeriesResult none() { return {Outcome::NoSeries, {}}; }
    static SeriesResult busy() { return {Outcome::Busy, {}}; }
    static SeriesResult exhausted() { return {Outcome::Exhausted, {}}; }

    Outcome outcome() const { return outcome_; }
    // The call failed: no number was read or taken, nothing was written.
    bool failed() const { return outcome_ == Outcome::Busy || outcome_ == Outcome::Exhausted; }
    // A series matched and its number is in value().
    bool found() const { return outcome_ == Outcome::Number; }
    // The number, or the zeros of "no series". Asking a failed result for its number is a
    // fault of the caller and is raised as rt::Failure: a failure never reads as number 0.
    const SeriesNumber& value() const;
    // What a dialog shows while a document is edited (a peek): the number, or the zeros of
    // "no series" also when the peek failed. Never for a save.
    const SeriesNumber& proposal() const { return number_; }

  private:
    SeriesResult(Outcome o, SeriesNumber n) : outcome_(o), number_(std::move(n)) {}
    Outcome outcome_;
    SeriesNumber number_;
};

// The item of a document's first row, as the choice of the invoice series by item kind sees
// it: its kind (TIPART: "A" agricultural fuel, "C" motor fuel, "O" lubricating oil, "Z"
// other), or nullopt when the item is not in the items table.
struct FirstItem {
    std::optional<QString> kind;
};
// The invoice series code the settings name for the item: C_EMIA, C_EMIC, C_EMIO or C_EMIZ
// by its kind, C_EMIZ for an item not in the items table, 0 for any other kind or without a
// settings file (0: the first series of the type).
int seriesCodeForItem(const FirstItem& item);

// The number of a series of the type ("F", "N", "S"): with a first item, the series the
// settings name for its kind (seriesCodeForItem), else the first series of the type in code
// order. take: consume it (the number + 1 is written under the exclusive open); otherwise it
// is only read, through a shared open.
SeriesResult EMI_PRG(const QString& type, bool take = false,
                     const std::optional<FirstItem>& firstItem = std::nullopt);
// With a row above 0: take the number of the series in that row (its type is not compared).
// Without (or 0): the series of the type to choose from, their number not consumed: one
// series is returned at once, several open the pick dialog "Emittente Documento"; no series
// or the dialog closed give the zeros of "no series".
SeriesResult EMI_SELE(const QString& type, int row = 0);
// The number of the series in the row (above 0) for a document whose own number is decided
// from it while nobody else can take one: under the exclusive open, `decide` gets the series'
// number (past the numbers saves stopped on other workstations took, their journals say,
// before they could write the row) and the lowest next number the put-back of such a stopped
// save (not put back yet) may give the row again (the row's own number when none),
// and answers the next number to write into the row (nothing is written when it is the one
// there), or nullopt to write nothing (the caller gives up for its own reason). Its result is
// what `decide` was given; none() when the row is missing (decide not called), busy() when
// the table is busy (its retry box said why), exhausted() when the next number has no room in
// the field (said). Throws xbase::Error when a journal cannot be read (its text says so).
using SeriesDecision =
    std::function<std::optional<qint64>(const SeriesNumber& number, qint64 backTo)>;
SeriesResult takeDecided(int row, const SeriesDecision& decide);
// The documents one type of series numbers: their table and its number, letter and date fields
// (invoices "F" in FATTURE by FATNUM, FATLET, FATDEL). A save put back gives its series the
// number it took only while no stored document of the series nor any save in progress holds
// it (the documents of the current year, of the year of the one numbered just before, and of
// the one stored last); otherwise the series stays after the highest one held below its next
// number. Registered by the module of the documents.
struct SeriesDocuments {
    QString type;  // "F", "N", "S"
    QString table;
    QString number, letter, date;
};
void registerSeriesDocuments(const SeriesDocuments& documents);

// How many series of type "S" exist; 0 when the table cannot be read.
int NEMI_DAS();

// The code of the first series in code order whose trimmed letter is the trimmed letter
// given; 0 when there is none or the table is missing. The printer and copy helpers of the
// settings ask it by name ("EMI_LET") which series an invoice letter belongs to.
int seriesOfLetter(const QString& letter);

int EMI_DB();
int EMI_IDX(const data::Progress& progress = {});
// The list window "EMITTENTI DOCUMENTO - [ n Emittenti Documento ]" (non-modal), on tag 2.
void EMI_BRW();
// The record dialog (modes 1 to 4) over the context's work area; it saves through BRW_REG.
bool EMI_GET(const lists::GetRequest& request);
void EMI_REPL(const QString& alias, const SeriesBuffer& buffer);
void EMI_SRC(const lists::BrwContext& context, std::optional<QChar> key);
void EMI_STA(const lists::BrwContext& context, bool preview);
// Whether a code may be used for a new series: 1 to 99 and not in the table. It shows nothing.
bool EMI_CHK(int code);

// The list window's columns: code, description, next number, letter.
lists::BrwColumns seriesColumns();

// Registers the table (EMI_DB, EMI_IDX, EMI_BRW), the record dialog under "EMI_", the print
// and search of the list, and the letter lookup EMI_LET and NEMI_DAS by name.
void registerSeries();

}  // namespace tables
