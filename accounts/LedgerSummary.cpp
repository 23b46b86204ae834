/*
 * Builds and prints the summary of open items for either ledger side. The dialog turns the user's
 * choices into a SummaryRequest, and runSummary gathers lines under a meter box, then prints them
 * or says there are none. gather opens the side's table and feeds SummaryGatherer either every row
 * in registration-date order or one party's rows put into that same order. The gatherer folds rows
 * sharing a LineKey into one line, summing TOTDOC as owed and the side's paid field as paid. The
 * lines are then stably sorted by name, kind, date and number, and printSummary keeps only those
 * whose balance is not zero.
 */
#include <QHash>
#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "accounts/LedgerDialog.h"
#include "accounts/LedgerScreens.h"
#include "accounts/LedgerTexts.h"
#include "accounts/PartyLookups.h"
#include "data/Table.h"
#include "print/Rpt.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "xbase/Table.h"

namespace accounts {

namespace {

// The fields of a ledger row the summary reads, found once.
struct SummaryFields {
    int code, name, kind, number, letter, docDate, date, owed, paid;
    SummaryFields(const rt::WorkArea& a, const LedgerSide& side)
        : code(a.fieldIndex(side.codeField)),
          name(a.fieldIndex(side.nameField)),
          kind(a.fieldIndex(QStringLiteral("DOCTIPO"))),
          number(a.fieldIndex(QStringLiteral("DOCNUM"))),
          letter(a.fieldIndex(QStringLiteral("DOCLET"))),
          docDate(a.fieldIndex(QStringLiteral("DOCDEL"))),
          date(a.fieldIndex(QStringLiteral("DATAREG"))),
          owed(a.fieldIndex(QStringLiteral("TOTDOC"))),
          paid(a.fieldIndex(side.paidField)) {}
};

// What tells one line from another: the party, and for an open item its kind, number, letter
// and date, as a small value rather than a text.
struct LineKey {
    // Only code is set in brief mode; the other members keep their defaults, so all rows of one
    // party share one key and one line.
    int code = 0;
    char kind = ' ';
    char letter[2] = {' ', ' '};
    long long number = 0;
    // DOCDEL as a Julian day number, a plain integer to compare and hash.
    long jdn = 0;
    friend bool operator==(const LineKey&, const LineKey&) = default;
};
struct LineKeyHash {
    std::size_t operator()(const LineKey& k) const {
        // Each member enters through multiply-by-31 steps; kind and both letter bytes are packed
        // into the low 24 bits of the last term.
        std::size_t h = std::hash<long long>()(k.number) * 31 + std::hash<int>()(k.code);
        h = h * 31 + std::hash<long>()(k.jdn);
        return h * 31 + (static_cast<unsigned char>(k.kind) << 16 |
                         static_cast<unsigned char>(k.letter[0]) << 8 |
                         static_cast<unsigned char>(k.letter[1]));
    }
};

// Gives a blank past the end, so a short or empty field reads as a padded one.
char byteAt(std::string_view bytes, std::size_t i) {
    return i < bytes.size() ? bytes[i] : ' ';
}

// Gathers the lines row by row: one per party, or one per party and open item (number,
// letter, date and kind); a line keeps the name and reference of its first row. Memory grows
// with the lines, never with the rows; the texts lines share (a party's name, the kinds and
// letters) are kept once.
class SummaryGatherer {
  public:
    SummaryGatherer(const SummaryFields& f, bool brief) : f_(f), brief_(brief) {}
    void add(const rt::WorkArea& row) {
        const xbase::Table& t = row.table();
        LineKey key;
        key.code = static_cast<int>(row.get(f_.code).number().toInt());
        if (!brief_) {
            // Kind and letter come from the raw bytes, untrimmed, so a row costs no text; the
            // trimmed texts are built only when a line opens.
            key.kind = byteAt(t.fieldBytes(f_.kind), 0);
            const std::string_view letter = t.fieldBytes(f_.letter);
            key.letter[0] = byteAt(letter, 0);
            key.letter[1] = byteAt(letter, 1);
            key.number = row.get(f_.number).number().toInt();
            key.jdn = row.get(f_.docDate).date().jdn();
        }
        // A new key opens a line that keeps this first row's name and reference; later rows only
        // add their amounts. Example: rows of party 12 for F 45/A of one date, the first with
        // TOTDOC 100 and the second with a paid amount of 40, make one line with owed 100 and paid
        // 40.
        auto at = index_.find(key);
        if (at == index_.end()) {
            at = index_.emplace(key, lines_.size()).first;
            SummaryLine l;
            l.code = key.code;
            l.name = shared(names_, rt::rtrim(row.get(f_.name).text()));
            l.kind = shared(texts_, rt::alltrim(row.get(f_.kind).text()));
            l.number = row.get(f_.number).number().toInt();
            l.letter = shared(texts_, rt::alltrim(row.get(f_.letter).text()));
            l.date = row.get(f_.docDate).date();
            lines_.push_back(std::move(l));
        }
        SummaryLine& l = lines_[at->second];
        l.owed += row.get(f_.owed).number();
        l.paid += row.get(f_.paid).number();
    }
    // Moves the lines out, so it belongs after the last add.
    std::vector<SummaryLine> take() { return std::move(lines_); }

  private:
    // The one copy of a text that many lines hold.
    static QString shared(QHash<QString, QString>& pool, const QString& text) {
        // When an equal text is already pooled, that copy is returned instead, so through Qt's
        // implicit sharing all lines holding it share one buffer.
        auto at = pool.constFind(text);
        if (at != pool.constEnd()) return *at;
        pool.insert(text, text);
        return text;
    }
    const SummaryFields& f_;
    bool brief_;
    std::unordered_map<LineKey, std::size_t, LineKeyHash> index_;
    std::vector<SummaryLine> lines_;
    QHash<QString, QString> names_, texts_;
};

// Names compare as the key text does, padded with blanks to the field's width.
int compareNames(const QString& a, const QString& b) {
    // Runs to the longer length, reading a blank past either end: "ROSSI" against "ROSSI A" meets
    // a blank against 'A' at position 6 and sorts first, and "AB" equals "AB  ".
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = i < a.size() ? a[i] : QLatin1Char(' ');
        const QChar y = i < b.size() ? b[i] : QLatin1Char(' ');
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The order of the printed lines: name, kind, date and number, as the one text
// name + kind + yyyymmdd + Str(number, 9) orders them (document numbers are never negative).
bool lineBefore(const SummaryLine& a, const SummaryLine& b) {
    // Lines equal on all four keys, such as two letters of one number, stay in gather order under
    // the stable sort.
    if (const int c = compareNames(a.name, b.name); c != 0) return c < 0;
    if (const int c = compareNames(a.kind, b.kind); c != 0) return c < 0;
    if (a.date != b.date) return a.date < b.date;
    return a.number < b.number;
}

using Progress = std::function<void(double share)>;

// Every row of the ledger in registration-date order, up to the date when given.
void readAll(rt::WorkArea& a, const SummaryRequest& r, const SummaryFields& f,
             SummaryGatherer& lines, const Progress& progress) {
    // At least 1, so an empty table never divides by zero.
    const double total = std::max<double>(1, a.lastRec());
    long read = 0;
    // Tag 1 orders by DATAREG, so the first row past upTo ends the loop.
    a.selectTag(1);
    for (a.goTop(); !a.eof(); a.skip()) {
        if (r.upTo && a.get(f.date).date() > *r.upTo) break;
        lines.add(a);
        // Reports every 1024 rows, when the low ten bits of the count are zero; with 5000 records
        // the first share is 1024/5000, about 0.2.
        if (progress && (++read & 0x3ff) == 0) progress(read / total);
    }
}

// One party's rows through its code (tag 4), taken in registration-date order as tag 1 gives
// them: by date, rows of one date in the order they were written.
void readParty(rt::WorkArea& a, const SummaryRequest& r, const SummaryFields& f,
               SummaryGatherer& lines) {
    std::vector<std::pair<long, std::uint32_t>> rows;
    a.selectTag(4);
    // Tag 4 orders by party code, so the loop runs from the code's first row to the first row of
    // another code.
    a.seek(rt::Value(r.code), false);
    for (; !a.eof() && a.get(f.code).number().toInt() == r.code; a.skip()) {
        const rt::Date date = a.get(f.date).date();
        // The row is skipped rather than ending the loop, because rows under tag 4 are not in date
        // order.
        if (r.upTo && date > *r.upTo) continue;
        rows.emplace_back(date.jdn(), a.recno());
    }
    // Sorting by day and then by record number gives readAll's order, so each line keeps the same
    // first row, and ties sort alike whether the summary covers one party or all of them.
    std::sort(rows.begin(), rows.end());
    a.selectTag(0);
    for (const auto& [date, recno] : rows) {
        a.goTo(recno);
        lines.add(a);
    }
}

std::vector<SummaryLine> gather(const LedgerSide& side, const SummaryRequest& r,
                                const Progress& progress) {
    data::Table t(side.table);
    // A table that will not open gives no lines, which is reported as no open items.
    if (!t) return {};
    const SummaryFields f(*t, side);
    SummaryGatherer lines(f, r.brief);
    if (r.code != 0)
        readParty(*t, r, f, lines);
    else
        readAll(*t, r, f, lines, progress);
    std::vector<SummaryLine> out = lines.take();
    std::stable_sort(out.begin(), out.end(), lineBefore);
    return out;
}

rt::Font summaryFont(bool title) {
    rt::Font f;
    f.face = QStringLiteral("Arial");
    f.height = -10;
    f.weight = title ? 700 : 400;
    f.italic = title;
    return f;
}

QString summaryTitle(const LedgerSide& side, const SummaryRequest& r) {
    // The date shown is upTo when it is set, else today; a party adds its code and trimmed name,
    // as in " - (12) ROSSI".
    QString title = side.summaryTitle + (r.upTo ? *r.upTo : rt::Date::today()).toDisplay();
    if (r.code != 0)
        title += QStringLiteral(" - (") + QString::number(r.code) + QStringLiteral(") ") +
                 rt::alltrim(r.name);
    return title;
}

void amountColumn(const std::shared_ptr<print::ArraySource>& source, std::size_t field,
                  const QString& header, int size) {
    print::ColumnSpec c;
    c.title = {print::TextCb(header)};
    // The lambda holds the shared source, which keeps the source alive as long as the column, and
    // it reads the field from the source's current row.
    c.data = {print::ValueCb([source, field] { return source->field(field); })};
    c.size = size;
    c.pictures = {QStringLiteral("@E 99,999,999.99")};
    c.total = true;
    c.fit = true;
    c.align = QStringLiteral("RIGHT");
    print::RPTADDCOLUMN(c);
}

void textColumn(const std::shared_ptr<print::ArraySource>& source, std::size_t field,
                const QString& header, int size) {
    print::ColumnSpec c;
    c.title = {print::TextCb(header)};
    c.data = {print::ValueCb([source, field] { return source->field(field); })};
    c.size = size;
    c.align = QStringLiteral("LEFT");
    // A name or a reference longer than the column goes on under itself.
    c.wrap = true;
    print::RPTADDCOLUMN(c);
}

void printSummary(const LedgerSide& side, const SummaryRequest& r, const QString& title,
                  const std::vector<SummaryLine>& lines) {
    std::vector<std::vector<rt::Value>> rows;
    for (const SummaryLine& l : lines) {
        // Only open items are printed: a line whose owed less paid rounds to 0.00 is left out.
        if (l.balance().round(2).isZero()) continue;
        const DocumentRef ref{l.kind, l.number, l.letter, l.date};
        // Row fields: 0 name, 1 reference (worded by INF_RFO for suppliers or INF_RCL for
        // customers), 2 owed, 3 paid, 4 balance.
        rows.push_back({rt::Value(rt::alltrim(l.name)),
                        rt::Value(side.supplier ? INF_RFO(ref) : INF_RCL(ref)), rt::Value(l.owed),
                        rt::Value(l.paid), rt::Value(l.balance())});
    }
    auto source = std::make_shared<print::ArraySource>(std::move(rows));
    print::TReport::Spec spec;
    spec.title = {print::TextCb(title)};
    print::dateAndPageLines(spec, 3);
    spec.fonts = {summaryFont(false), summaryFont(true)};
    spec.preview = true;
    spec.name = side.summaryName;
    // Columns are added between RPTBEGIN and RPTEND; brief mode drops the reference column and
    // widens the name from 20 to 40.
    print::RPTBEGIN(spec);
    if (r.brief) {
        textColumn(source, 0, QStringLiteral("Nominativo"), 40);
        amountColumn(source, 2, QStringLiteral("Credito "), 11);
        amountColumn(source, 3, QStringLiteral("Incasso "), 11);
        amountColumn(source, 4, QStringLiteral("SALDO "), 11);
    } else {
        textColumn(source, 0, QStringLiteral("Nominativo"), 20);
        textColumn(source, 1, QStringLiteral("Rif.Doc."), 24);
        amountColumn(source, 2, side.printOwed, 10);
        amountColumn(source, 3, side.printPaid, 10);
        amountColumn(source, 4, QStringLiteral("SALDO "), 10);
    }
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // Without a report or an output device, nothing is printed.
    if (!report || !report->hasDevice()) return;
    report->source = source;
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    report->lPageTotal = false;
    // The title in the second font, the lines in the first.
    for (int& font : report->oTitle->aFont) font = 2;
    report->CellView();
    report->Activate();
}

void runSummary(const LedgerSide& side, const SummaryRequest& r) {
    const QString title = summaryTitle(side, r);
    std::vector<SummaryLine> lines;
    {
        // The meter is held in this block, so it is gone before the message or the report appears;
        // meterBox may return none, which each use checks.
        std::unique_ptr<rt::MeterBox> meter = rt::ui().meterBox(side.summaryName);
        if (meter) meter->setText(title.toLower());
        lines = gather(side, r, [&meter](double share) {
            if (meter) meter->setPercent(share * 100);
        });
        if (meter) meter->setPercent(100);
    }
    // An empty range, an unknown party or a table that will not open all end with this message.
    if (lines.empty()) {
        rt::ui().info(title + QStringLiteral("\nNessuna Partita Aperta !"),
                      QStringLiteral("Riepilogo Partite Aperte"));
        return;
    }
    printSummary(side, r, title, lines);
}

// The summary's dialog: up to today or to a date, everyone or one party, brief or detailed.
bool summaryDialog(const LedgerSide& side) {
    if (!mayUseCards()) return false;
    const double width = 72, height = 15;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, side.summaryName,
                      side.supplier ? QStringLiteral("RFOR_ICO") : QStringLiteral("RCLI_ICO"),
                      side.supplier ? QStringLiteral("RFOR") : QStringLiteral("RCLI"), {},
                      lists::RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent root = form.root();
    // State the fields bind to: option 1 asks for the current open items and option 2 for those at
    // upTo; code stays 0, meaning every party, until one is chosen.
    int option = 1;
    rt::Date upTo = rt::Date::today();
    QString search = partySearchText(0);
    QString name(50, QLatin1Char(' '));
    int code = 0;
    bool brief = true;

    form.addGroup({-1, QStringLiteral("Periodo"), 0.3, 1, 4.4, width - 1});
    lists::OptionButtons options(option);
    options.add(form, 1, QStringLiteral("Partite Aperte Attuali"), 1, 3, 200);
    options.add(form, 2, QStringLiteral("Partite Aperte alla data"), 2.5, 3, 200);
    lists::SAYGET(2.5, QStringLiteral("Data"), -41, rt::bind(upTo), 80, root, {},
                  [&option] { return option == 2; });

    form.addGroup({-1, side.chooseGroup, 4.9, 1, 9.1, width - 1});
    const int field =
        lists::SAYGET(5.5, QStringLiteral("Codice"), 90, rt::bind(search), 60, root,
                      QStringLiteral("@!"), {}, [&side, &search, &name, &code, &form] {
                          parties::PartyRow chosen;
                          const bool ok = side.supplier ? XFOR_SEL(search, chosen, true)
                                                        : XCLI_SEL(search, chosen, true);
                          if (!ok) return false;
                          code = chosen.code;
                          name = rt::padRight(chosen.name, 50);
                          search = partySearchText(code);
                          form.refresh();
                          return true;
                      });
    form.fields[static_cast<std::size_t>(field)].length = 6;
    const int shown = lists::SAYGET(6.9, QStringLiteral("Nominativo"), 90, rt::bind(name), 400,
                                    root, QStringLiteral("@!"), [] { return false; });
    form.fields[static_cast<std::size_t>(shown)].length = 50;

    rt::FormField check;
    check.kind = rt::FormField::Kind::Check;
    check.label = QStringLiteral("SINTETICO");
    check.caption = QStringLiteral("SINTETICO");
    check.row = lists::sayGetFieldRow(9.6);
    check.col = 3;
    check.width = 120;
    check.value = rt::bind(brief);
    form.addField(std::move(check));

    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton ok;
    ok.caption = QStringLiteral("&CONFERMA");
    ok.isDefault = true;
    ok.validatesFields = true;
    ok.row = buttonRow;
    ok.col = 1;
    // Closes with 1 only when option 2 has a date.
    ok.action = [&form, &option, &upTo] {
        if (option == 2 && upTo.isEmpty()) {
            rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
            return;
        }
        form.close(1);
    };
    form.addButton(ok);
    form.addButton(rt::exitButton(form, buttonRow, 11));
    // Any other close, such as the exit button, returns false and runs nothing.
    if (rt::showForm(form) != 1) return false;

    SummaryRequest r;
    // Left unset for option 1, so the whole ledger is read and the title shows today.
    if (option == 2) r.upTo = upTo;
    r.code = code;
    r.name = name;
    r.brief = brief;
    runSummary(side, r);
    return true;
}

}  // namespace

// Gathers without a meter or a print, for callers that want the lines themselves.
std::vector<SummaryLine> summaryLines(bool supplier, const SummaryRequest& request) {
    return gather(supplier ? supplierSide() : customerSide(), request, {});
}

void RCLI2_PA(const SummaryRequest& request) {
    runSummary(customerSide(), request);
}

void RFOR2_PA(const SummaryRequest& request) {
    runSummary(supplierSide(), request);
}

// Opens the dialog for one side; returns true once a summary has run.
bool RCLI_PA() {
    return summaryDialog(customerSide());
}

bool RFOR_PA() {
    return summaryDialog(supplierSide());
}

}  // namespace accounts
