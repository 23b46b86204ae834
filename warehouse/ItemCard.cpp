/*
 * Builds and prints the movement card of one item. itemCardRows reads four tables in turn through
 * cardRead: opening stock, loads, adjustments and issues. It keeps the rows whose trimmed item
 * code matches and whose registration date lies in the period, then sorts them by date and kind.
 * itemCardTotals turns the rows into signed stock totals. SCH2_ART gathers the rows under a meter,
 * hands them to the report as an array source and, at the report's end, writes those totals over
 * the summed columns. SCH_ART checks operator rights and repeats the filter dialog until an item
 * is chosen.
 */
#include "warehouse/ItemCard.h"

#include <algorithm>
#include <memory>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "parties/Items.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/OpeningStock.h"

namespace warehouse {

namespace {

const QString kItemCardName = QStringLiteral("Scheda Movimenti Prodotto");

// A Month period needs a non-empty date of that month and year. A Range includes both ends. Any
// other option accepts every row, undated ones too.
bool cardInPeriod(const rt::Date& d, const RegisterPeriod& p) {
    switch (p.option) {
        case RegisterPeriod::Month:
            return !d.isEmpty() && d.month() == p.month && d.year() == p.year;
        case RegisterPeriod::Range:
            return !d.isEmpty() && d >= p.from && d <= p.to;
        default:
            return true;
    }
}

// The field name is given as Latin-1 text, so only plain ASCII names such as "QT" or "DASKG" come
// through as written.
rt::Decimal cardNumber(const rt::WorkArea& row, const char* field) {
    return row.get(QString::fromLatin1(field)).number();
}

// The rows of one table for the item, the meter at the share of the table read.
void cardRead(const QString& table, const QString& code,
              const std::function<void(rt::WorkArea&)>& each,
              const std::function<void(double)>& percent, double from, double to) {
    // A table that is missing or cannot be opened adds no rows and moves no meter, with no
    // message. The next table's share then starts from where the last one stopped.
    if (!data::tableExists(table)) return;
    data::Table t(table);
    if (!t) return;
    // The meter advances on every record read, not only on matching ones. For a share of 25 to 50,
    // record 40 of 80 gives 25 + 25 × 40 / 80 = 37.5. The count > 0 test keeps an empty table from
    // dividing by zero.
    const double count = t->lastRec();
    for (t->goTop(); !t->eof(); t->skip()) {
        if (rt::alltrim(t->get(QStringLiteral("CODART")).text()) == code) each(*t);
        if (percent && count > 0) percent(from + (to - from) * t->recno() / count);
    }
}

// Opening stock ("A") keeps an empty date, so it sorts ahead of every dated row. All other kinds
// take DATAREG.
ItemCardRow cardRowWithQuantities(const rt::WorkArea& r, const QString& kind, const QString& text) {
    ItemCardRow row;
    row.kind = kind;
    if (kind != QLatin1String("A")) row.date = r.get(QStringLiteral("DATAREG")).date();
    row.text = text;
    row.quantity = cardNumber(r, "QT");
    row.lt15 = cardNumber(r, "DASLT");
    row.kg = cardNumber(r, "DASKG");
    row.densAmb = cardNumber(r, "DENSLA");
    row.dens15 = cardNumber(r, "DENSITA");
    return row;
}

// Gives "FA <number>[/<letter>] del <date> - <customer>". The number goes through the PC_COD
// picture and is trimmed. The slash and letter appear only when DOCLET is not blank.
QString issueReference(const rt::WorkArea& r) {
    QString ref = QStringLiteral("FA ") +
                  rt::alltrim(rt::transformWhole(r.get(QStringLiteral("DOCNUM")), rt::PC_COD));
    const QString letter = rt::alltrim(r.get(QStringLiteral("DOCLET")).text());
    if (!letter.isEmpty()) ref += QLatin1Char('/') + letter;
    return ref + QStringLiteral(" del ") + r.get(QStringLiteral("DOCDEL")).date().toDisplay() +
           QStringLiteral(" - ") + rt::alltrim(r.get(QStringLiteral("DESCLI")).text());
}

QString loadReference(const rt::WorkArea& r) {
    return QStringLiteral("Doc. ") + rt::alltrim(r.get(QStringLiteral("CARNUM")).text()) +
           QStringLiteral(" del ") + r.get(QStringLiteral("CARDEL")).date().toDisplay() +
           QStringLiteral(" - ") + rt::alltrim(r.get(QStringLiteral("DESFOR")).text());
}

// An absent value prints as an empty text cell rather than as zero. Adjustment rows therefore show
// blank litres, kilograms and densities.
rt::Value cardCell(const std::optional<rt::Decimal>& v) {
    return v ? rt::Value(*v) : rt::Value(QString());
}

}  // namespace

QString itemCardTitle(const RegisterPeriod& p) {
    QString t = QStringLiteral("SCHEDA MOVIMENTI PRODOTTO: [") + rt::alltrim(p.ACODART) +
                QStringLiteral("] ") + rt::alltrim(p.ADESART);
    // The month name is added only when the month indexes MESE_A. A month outside 1…size leaves
    // the title without a period part, and no error is raised.
    if (p.option == RegisterPeriod::Month && p.month >= 1 && p.month <= rt::MESE_A.size())
        t += QStringLiteral(" - MESE DI ") + rt::MESE_A.at(p.month - 1) + QLatin1Char(' ') +
             QString::number(p.year);
    else if (p.option == RegisterPeriod::Range)
        t += QStringLiteral(" - DAL ") + p.from.toDisplay() + QStringLiteral(" AL ") +
             p.to.toDisplay();
    return t;
}

// Each of the four tables takes a quarter of the meter, 0–25, 25–50, 50–75 and 75–100, in reading
// order. The opening stock is read without the period test, so it is listed whatever period is
// chosen.
std::vector<ItemCardRow> itemCardRows(const RegisterPeriod& p,
                                      const std::function<void(double)>& percent) {
    const QString code = rt::alltrim(p.ACODART);
    std::vector<ItemCardRow> rows;
    cardRead(
        kOpeningStockTable, code,
        [&rows](rt::WorkArea& r) {
            rows.push_back(
                cardRowWithQuantities(r, QStringLiteral("A"), QStringLiteral("RIMANENZE")));
        },
        percent, 0, 25);
    cardRead(
        kLoadTable, code,
        [&rows, &p](rt::WorkArea& r) {
            // The period test uses DATAREG. A load with an empty date is dropped for Month and
            // Range, but kept when no period applies.
            if (!cardInPeriod(r.get(QStringLiteral("DATAREG")).date(), p)) return;
            ItemCardRow row =
                cardRowWithQuantities(r, QStringLiteral("C"), QStringLiteral("CARICO"));
            row.reference = loadReference(r);
            rows.push_back(row);
        },
        percent, 25, 50);
    cardRead(
        kAdjustmentTable, code,
        [&rows, &p](rt::WorkArea& r) {
            const rt::Date d = r.get(QStringLiteral("DATAREG")).date();
            if (!cardInPeriod(d, p)) return;
            // An adjustment's kind is its trimmed MOV. "C" reads as a load adjustment and anything
            // else as an issue adjustment. Only "C" and "S" are counted by itemCardTotals; other
            // values are listed but left out of the totals.
            const QString mov = rt::alltrim(r.get(QStringLiteral("MOV")).text());
            ItemCardRow row;
            row.kind = mov;
            row.date = d;
            row.text = mov == QLatin1String("C") ? QStringLiteral("Rettifica in Carico")
                                                 : QStringLiteral("Rettifica in Scarico");
            row.quantity = cardNumber(r, "QT");
            rows.push_back(row);
        },
        percent, 50, 75);
    cardRead(
        kIssueTable, code,
        [&rows, &p](rt::WorkArea& r) {
            if (!cardInPeriod(r.get(QStringLiteral("DATAREG")).date(), p)) return;
            ItemCardRow row =
                cardRowWithQuantities(r, QStringLiteral("S"), QStringLiteral("SCARICO"));
            row.reference = issueReference(r);
            rows.push_back(row);
        },
        percent, 75, 100);
    // The key is the date's dtos text, and an empty string for no date, so undated opening stock
    // comes first. On the same date, kinds compare as text: "A" < "C" < "S". An adjustment "C"
    // ties with the day's loads, and stable_sort keeps it after them because loads are read first.
    std::stable_sort(rows.begin(), rows.end(), [](const ItemCardRow& a, const ItemCardRow& b) {
        const std::string ka = a.date.isEmpty() ? std::string() : a.date.dtos();
        const std::string kb = b.date.isEmpty() ? std::string() : b.date.dtos();
        if (ka != kb) return ka < kb;
        return a.kind < b.kind;
    });
    return rows;
}

// "A" and "C" add and "S" subtracts. For example, opening 100, load 50, issue 30 gives 120. Litres
// and kilograms move only when the row has them, so adjustments change the quantity alone.
ItemCardTotals itemCardTotals(const std::vector<ItemCardRow>& rows) {
    ItemCardTotals t;
    for (const ItemCardRow& r : rows) {
        const bool issue = r.kind == QLatin1String("S");
        const bool known = issue || r.kind == QLatin1String("A") || r.kind == QLatin1String("C");
        if (!known) continue;
        const rt::Decimal sign = rt::Decimal::fromInt(issue ? -1 : 1);
        t.quantity += sign * r.quantity;
        if (r.lt15) t.lt15 += sign * *r.lt15;
        if (r.kg) t.kg += sign * *r.kg;
    }
    return t;
}

bool SCH2_ART(const RegisterPeriod& p) {
    const QString title = itemCardTitle(p);
    std::vector<ItemCardRow> rows;
    {
        // The meter lives only in this block, so it is gone before the "no movement" message or
        // the report appears.
        std::unique_ptr<rt::MeterBox> meter = rt::ui().meterBox(title);
        if (meter) meter->setText(QStringLiteral("Ricerca movimenti in corso ..."));
        rows = itemCardRows(p, [&meter](double share) {
            if (meter) meter->setPercent(share);
        });
    }
    // No rows at all, not even opening stock, reports nothing found and returns false. This is the
    // only false after the dialog.
    if (rows.empty()) {
        rt::ui().info(QStringLiteral("Nessun Movimento Trovato !"), kItemCardName);
        return false;
    }
    const ItemCardTotals totals = itemCardTotals(rows);
    std::vector<std::vector<rt::Value>> values;
    // The eight values a row must keep this order: field(0)…field(7) below pick them by position.
    for (const ItemCardRow& r : rows)
        values.push_back({rt::Value(r.date.isEmpty() ? QString() : r.date.toDisplay()),
                          rt::Value(r.text), rt::Value(r.quantity), cardCell(r.lt15),
                          cardCell(r.kg), cardCell(r.densAmb), cardCell(r.dens15),
                          rt::Value(r.reference)});
    auto source = std::make_shared<print::ArraySource>(std::move(values));
    print::TReport::Spec spec = registerReportSpec(title, kItemCardName, true);
    rt::Font small, big;
    small.face = big.face = QStringLiteral("Arial");
    small.height = -10;
    big.height = -14;
    big.weight = 700;
    big.italic = true;
    spec.fonts = {small, big};
    print::RPTBEGIN(spec);
    auto field = [source](std::size_t n) {
        return std::vector<print::ValueCb>{
            print::ValueCb([source, n] { return source->field(n); })};
    };
    addPrintColumn({QStringLiteral("Data Reg.")}, 8, field(0));
    addPrintTextColumn({QStringLiteral("Movimento")}, 12, field(1));
    addPrintColumn({QStringLiteral("Qt. Amb.")}, 9, field(2), rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("Qt. 15° ")}, 9, field(3), rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("Qt. KG. ")}, 9, field(4), rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("Dens.Amb.")}, 8, field(5), rt::PC_DEN, false, true);
    addPrintColumn({QStringLiteral("Dens. 15°")}, 8, field(6), rt::PC_DEN, false, true);
    addPrintTextColumn({QStringLiteral("Riferimenti")}, 45, field(7));
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // Without a report or an output device the card was still built, so the call counts as done
    // and returns true.
    if (!report || !report->hasDevice()) return true;
    report->source = source;
    // Each run of the report rewinds the array source, so a second pass, such as printing after
    // the preview, starts again from the first row.
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    report->lPageTotal = false;
    report->cGrandTotal = QStringLiteral("GIACENZE DI MAGAZZINO");
    report->nTotalLabelSpan = 2;  // longer than the date column: it takes the movement's too
    for (int& font : report->oTitle->aFont) font = 2;
    // The stock, not the column sums: issues count against it.
    report->bEnd = [totals](print::TReport& r) {
        // The totals go into columns 2, 3 and 4: the ambient, 15° and kilogram quantities, in the
        // order added above. The guard skips the overwrite when fewer than five columns exist.
        if (r.aColumns.size() < 5) return;
        r.aColumns[2]->nTotal = rt::Value(totals.quantity);
        r.aColumns[3]->nTotal = rt::Value(totals.lt15);
        r.aColumns[4]->nTotal = rt::Value(totals.kg);
    };
    report->CellView();
    report->Activate();
    return true;
}

// Without operator rights nothing opens and the result is false. The period starts from the
// current register period.
bool SCH_ART() {
    if (!shell::OPE_ALLOWED()) return false;
    RegisterPeriod p = RegisterPeriod::current();
    for (;;) {
        // The item is what must be chosen: the focus starts on its code.
        if (!registerFilterDialog(QStringLiteral("Scheda Movimenti Articolo"),
                                  QStringLiteral("ART_ICO"), QStringLiteral("ART"), p, true))
            return false;
        // A blank item code alerts and reopens the dialog with the values already entered.
        // Cancelling the dialog returns false.
        if (!rt::isBlank(p.ACODART)) break;
        rt::ui().alert(QStringLiteral("NESSUN PRODOTTO SELEZIONATO !"), kItemCardName);
    }
    return SCH2_ART(p);
}

}  // namespace warehouse
