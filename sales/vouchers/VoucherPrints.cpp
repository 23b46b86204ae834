/*
 * Prints two yearly voucher summaries and the assignment form of one voucher. `askYear` asks for
 * the year and, once it is confirmed, hands it to `RIE2_BUO` or `BUO2_NON`. `RIE2_BUO` gets its
 * monthly assigned and drawn litres from `voucherYearSummary`, and `BUO2_NON` gets the vouchers
 * with litres still left from `vouchersNotUsedUp`. Each one loads its rows into an `ArraySource`,
 * builds columns between `RPTBEGIN` and `RPTEND` on the frame from `summarySpec`, and rewinds the
 * source before the report runs. `BUO_MDL` loads the list's current voucher and places its fields
 * on a landscape page measured in a 60-row by 80-column grid.
 */
#include <QFileInfo>

#include "config/Helpers.h"
#include "config/Settings.h"
#include "data/Table.h"
#include "lists/Dialogs.h"
#include "print/Rpt.h"
#include "print/TPrinter.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/printing/DocumentPrint.h"
#include "sales/vouchers/VoucherPrints.h"
#include "sales/vouchers/VoucherScreens.h"

namespace sales {

namespace {

// The picture used for every litre figure in both summaries and for the amounts left printed under
// the totals.
const QString kVoucherAmount = QStringLiteral("@E 9,999,999,999");
// Indexed by month minus one; these give the first column of the monthly summary.
const char* const kMonthNames[12] = {"GENNAIO",   "FEBBRAIO", "MARZO",    "APRILE",
                                     "MAGGIO",    "GIUGNO",   "LUGLIO",   "AGOSTO",
                                     "SETTEMBRE", "OTTOBRE",  "NOVEMBRE", "DICEMBRE"};

// The size is stored negated, and the weight is 700 when bold and 400 otherwise.
rt::Font reportFont(const QString& face, int points, bool bold) {
    rt::Font f;
    f.face = face;
    f.height = -points;
    f.weight = bold ? 700 : 400;
    return f;
}

// The litres of a slot whose description names the product, slot 1 first.
rt::Decimal assignedOf(const std::array<VoucherSlot, 3>& s, bool (*names)(const QString&)) {
    // Only slots 1 and 2 are looked at, so the third slot never counts. When neither description
    // names the product, the result is a default Decimal, which is added as nothing.
    if (names(s[0].ADESART)) return s[0].ACARLT;
    if (names(s[1].ADESART)) return s[1].ACARLT;
    return {};
}

// The year of the summaries: "ANNO" in its dialog, above 2000; true when confirmed.
bool askYear(const QString& title, const std::function<bool(int)>& run) {
    // The dialog opens on the current year.
    int year = rt::Date::today().year();
    const double width = 50, height = 9;
    lists::DialogFrame frame = lists::DIALOG(width, height, title, QStringLiteral("BUO_ICO"),
                                             QStringLiteral("BUO"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    rt::FormGroup g;
    g.title = QStringLiteral("Anno");
    g.top = 0.4;
    g.left = 2;
    g.bottom = 4;
    g.right = width - 2;
    form.addGroup(g);
    // The check rejects 2000 and any year before it with an alert. `validEveryLeave` makes it run
    // each time the field is left, not only when the field was changed.
    lists::SAYGET(1.6, QStringLiteral("ANNO"), 120, rt::bind(year), 60, form.root(),
                  QStringLiteral("@E 9999"), {}, [&year] {
                      if (year > 2000) return true;
                      rt::ui().alert(QStringLiteral("Indicare un anno successivo al 2000 !"),
                                     rt::PRG_TIT);
                      return false;
                  });
    form.fields.back().validEveryLeave = true;
    // With a height of 9 this puts the buttons at row 7.2.
    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.validatesFields = true;
    confirm.row = buttonRow;
    confirm.col = 1;
    bool done = false;
    // The year is checked again here. `done` is set and the form closed before `run` is called, so
    // `askYear` returns true whatever the report's own result turns out to be.
    confirm.action = [&] {
        if (year <= 2000) return;
        done = true;
        form.close(1);
        run(year);
    };
    form.addButton(confirm);
    form.addButton(rt::exitButton(form, buttonRow, 14));
    rt::showForm(form);
    return done;
}

// The report frame both summaries share: the company, the title, "Data:" and "Pag.".
print::TReport::Spec summarySpec(const QString& title) {
    print::TReport::Spec spec;
    // The title has five lines: blank, company name, blank, report title, blank.
    spec.title = {print::TextCb(QString(" ")), print::TextCb(config::CFG_RAG()),
                  print::TextCb(QString(" ")), print::TextCb(title), print::TextCb(QString(" "))};
    spec.header = {print::TextCb(QStringLiteral("Data: ") + rt::Date::today().toDisplay())};
    spec.footer = {print::TextCb([](print::TReport& r) {
        // The page number is padded to three characters, so page 7 prints as "Pag.   7".
        return QStringLiteral("Pag. ") + QString::number(r.nPage).rightJustified(3);
    })};
    spec.headerAlign = QStringLiteral("LEFT");
    spec.footerAlign = QStringLiteral("RIGHT");
    spec.fonts = {reportFont(QStringLiteral("Lucida Console"), 14, true)};
    spec.preview = true;
    spec.name = title;
    return spec;
}

}  // namespace

std::array<VoucherMonth, 12> voucherYearSummary(int year) {
    // All counters start at zero, so months with no vouchers still print as zero rows.
    std::array<VoucherMonth, 12> months{};
    {
        data::Table vouchers(kVoucherTable);
        if (vouchers)
            vouchers->forEach([&](rt::WorkArea& r) {
                const rt::Date d = r.get(QStringLiteral("DATABUO")).date();
                // Undated vouchers and those of other years are skipped.
                if (d.isEmpty() || d.year() != year) return;
                const auto s = voucherSlots(r);
                // A voucher whose first slot has no article code is not counted at all, not even
                // in `vouchers`.
                if (rt::alltrim(s[0].ACODART).isEmpty()) return;
                // The month picks the bucket, so a March date lands in `months[2]`.
                VoucherMonth& m = months[static_cast<std::size_t>(d.month() - 1)];
                ++m.vouchers;
                m.gasAssigned += assignedOf(s, isGasOil);
                m.petrolAssigned += assignedOf(s, isPetrol);
            });
    }
    data::Table rows(kWithdrawalTable);
    if (rows)
        rows->forEach([&](rt::WorkArea& r) {
            const rt::Date d = r.get(QStringLiteral("BUODEL")).date();
            if (d.isEmpty() || d.year() != year) return;
            if (rt::alltrim(r.get(QStringLiteral("CODART")).text()).isEmpty()) return;
            const QString description = r.get(QStringLiteral("DESART")).text();
            VoucherMonth& m = months[static_cast<std::size_t>(d.month() - 1)];
            // Gas oil is tried first. A description that names neither product counts nowhere.
            if (isGasOil(description))
                m.gasDrawn += r.get(QStringLiteral("QTART")).number();
            else if (isPetrol(description))
                m.petrolDrawn += r.get(QStringLiteral("QTART")).number();
        });
    return months;
}

bool RIE2_BUO(int year) {
    const std::array<VoucherMonth, 12> months = voucherYearSummary(year);
    std::vector<std::vector<rt::Value>> data;
    // These hold the year's assigned minus drawn litres. For example, January assigned 1000 with
    // 400 drawn, then February 0 with 200 drawn, leaves 400.
    rt::Decimal gasLeft, petrolLeft;
    for (std::size_t i = 0; i < months.size(); ++i) {
        const VoucherMonth& m = months[i];
        data.push_back({rt::Value(QString::fromLatin1(kMonthNames[i])), rt::Value(m.gasAssigned),
                        rt::Value(m.gasDrawn), rt::Value(m.vouchers), rt::Value(m.petrolAssigned),
                        rt::Value(m.petrolDrawn)});
        gasLeft += m.gasAssigned - m.gasDrawn;
        petrolLeft += m.petrolAssigned - m.petrolDrawn;
    }
    auto source = std::make_shared<print::ArraySource>(std::move(data));
    print::RPTBEGIN(summarySpec(QStringLiteral("RIEPILOGO BUONI ASSEGNATI E PRELIEVI - ANNO ") +
                                QString::number(year)));
    // Each column has a two-line title and a width. Column 3 is the voucher count, which gets its
    // own picture; every other value column holds litres.
    const struct {
        const char* top;
        const char* bottom;
        int size;
    } columns[] = {{"MESE", "", 15}, {"GASOLIO", "EMESSI", 12}, {"GASOLIO", "PRELEVATO", 12},
                   {"", "BUONI", 8}, {"BENZINA", "EMESSI", 12}, {"BENZINA", "PRELEVATO", 12}};
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        print::ColumnSpec c;
        c.title = {print::TextCb(QString::fromLatin1(columns[i].top)),
                   print::TextCb(QString::fromLatin1(columns[i].bottom))};
        // Every value cell has a blank first line.
        c.data = {print::ValueCb([] { return rt::Value(QString()); }),
                  print::ValueCb([source, i] { return source->field(i); })};
        c.size = columns[i].size;
        const QString picture = i == 3 ? QStringLiteral("@E 99999999") : kVoucherAmount;
        if (i > 0) {
            c.pictures = {QString(), picture};
            c.total = true;
            c.align = QStringLiteral("RIGHT");
        } else {
            c.align = QStringLiteral("LEFT");
        }
        // Months, figures and totals whole.
        c.fit = true;
        print::TRColumn* added = print::RPTADDCOLUMN(c);
        // A total takes its column's first picture, here the blank line's: it is given the
        // figures' own.
        if (added && i > 0) added->cTotalPict = picture;
    }
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // With no report or no device (the print was given up), nothing runs and false is returned.
    if (!report || !report->hasDevice()) return false;
    report->source = source;
    // The source is rewound each time the report starts, so a second run from the preview starts
    // again at January.
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    // What is left goes below the totals: on the page one line under them and two lines
    // apart, each on lines of its own (outside the table's grid); in a worksheet on rows of
    // their own.
    report->bPostEnd = [gasLeft, petrolLeft, sheet = report.get()](print::TReport& r) {
        const bool toSheet = sheet->lExport && sheet->oEXPORT;
        auto left = [&r, toSheet](int lines, const QString& what, const rt::Decimal& litres) {
            for (int i = 0; i < lines; ++i) {
                if (toSheet)
                    r.NewLine();
                else
                    r.nRow += r.nStdLineHeight;
            }
            r.Say(1,
                  rt::Value(what +
                            rt::alltrim(rt::transformWhole(rt::Value(litres), kVoucherAmount))),
                  1, print::kLeft);
        };
        left(1, QStringLiteral("RIMASTO GASOLIO = "), gasLeft);
        left(2, QStringLiteral("RIMASTO BENZINA = "), petrolLeft);
    };
    report->lPageTotal = false;
    report->CellView();
    report->Activate();
    return true;
}

void RIE_BUO() {
    askYear(QStringLiteral("Riepilogo Buoni Assegnati e Prelievi"), RIE2_BUO);
}

// Rows are read in tag 3 order. A voucher is kept only when its year matches and at least one of
// its first two slots still has litres left.
std::vector<std::array<QString, 9>> vouchersNotUsedUp(int year) {
    std::vector<std::array<QString, 9>> out;
    data::Table vouchers(kVoucherTable);
    if (!vouchers) return out;
    vouchers->selectTag(3);
    auto lower = [](const QString& s) { return rt::alltrim(s).toLower(); };
    auto litres = [](const rt::Decimal& v) {
        return rt::alltrim(rt::transformWhole(rt::Value(v), kVoucherAmount));
    };
    for (vouchers->goTop(); !vouchers->eof(); vouchers->skip()) {
        const rt::WorkArea& r = *vouchers;
        const rt::Date d = r.get(QStringLiteral("DATABUO")).date();
        if (d.isEmpty() || d.year() != year) continue;
        const auto s = voucherSlots(r);
        if (s[0].AESILT.isZero() && s[1].AESILT.isZero()) continue;
        auto text = [&r](const char* f) {
            return rt::alltrim(r.get(QString::fromLatin1(f)).text());
        };
        // Either number may be missing: "tel. x", "cell. y", or both joined by a single space.
        QString phones;
        if (!text("TELEFONO").isEmpty())
            phones += QStringLiteral("tel. ") + lower(text("TELEFONO"));
        if (!text("CELL").isEmpty())
            phones += (phones.isEmpty() ? QString() : QStringLiteral(" ")) +
                      QStringLiteral("cell. ") + lower(text("CELL"));
        std::array<QString, 9> row;
        row[0] = text("CODITTA");
        row[1] = rt::alltrim(text("DESCLI") + QLatin1Char(' ') + text("DESAGG"));
        // The street is lower-cased and joined to the town with "  -  ".
        row[2] = lower(text("VIA")) + QStringLiteral("  -  ") + text("CITTA");
        row[3] = phones;
        // Each product's three lines: assigned, delivered, remaining (blank when used up).
        auto slotLines = [&](const VoucherSlot& v) {
            // A used-up product gives one empty string, so its column stays blank instead of
            // showing zeros.
            return v.AESILT.isZero() ? QString()
                                     : litres(v.ACARLT) + QLatin1Char('\n') + litres(v.ASCALT) +
                                           QLatin1Char('\n') + litres(v.AESILT);
        };
        row[4] = slotLines(s[0]);
        row[5] = slotLines(s[1]);
        out.push_back(row);
    }
    return out;
}

bool BUO2_NON(int year) {
    const auto rows = vouchersNotUsedUp(year);
    std::vector<std::vector<rt::Value>> data;
    for (const auto& r : rows) {
        // This splits each product's three lines back into separate fields. A blank slot splits
        // into a single empty item, and `at` fills the missing positions with blanks.
        const QStringList gas = r[4].split(QLatin1Char('\n'));
        const QStringList petrol = r[5].split(QLatin1Char('\n'));
        auto at = [](const QStringList& l, int i) {
            return i < l.size() ? rt::Value(l[i]) : rt::Value(QString());
        };
        data.push_back({rt::Value(r[0]), rt::Value(r[1]), rt::Value(r[2]), rt::Value(r[3]),
                        at(gas, 0), at(gas, 1), at(gas, 2), at(petrol, 0), at(petrol, 1),
                        at(petrol, 2)});
    }
    auto source = std::make_shared<print::ArraySource>(std::move(data));
    print::RPTBEGIN(summarySpec(QStringLiteral("RIEPILOGO BUONI ASSEGNATI NON ESAURITI - ANNO ") +
                                QString::number(year)));
    // `first` is the row field of the column's first line, and `lines` is how many of its three
    // lines take values. The company code shows only field 0; the name takes fields 1 to 3, gas
    // oil 4 to 6, and petrol 7 to 9.
    const struct {
        const char* titles[3];
        int size;
        std::size_t first, lines;
        bool right;
    } columns[] = {{{"Codice Ditta", "", ""}, 8, 0, 1, false},
                   {{"Ragione Sociale", "Indirizzo - Città", "Telefono"}, 42, 1, 3, false},
                   {{"Gasolio Assegnato", "Prelevato", "Rimanenza"}, 13, 4, 3, true},
                   {{"Benzina Assegnata", "Prelevata", "Rimanenza"}, 13, 7, 3, true}};
    for (const auto& col : columns) {
        print::ColumnSpec c;
        for (const char* t : col.titles) c.title.push_back(print::TextCb(QString::fromUtf8(t)));
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t field = col.first + k;
            const bool shown = k < col.lines;
            c.data.push_back(print::ValueCb([source, field, shown] {
                return shown ? source->field(field) : rt::Value(QString());
            }));
        }
        c.size = col.size;
        c.align = col.right ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
        // The company code and the litres whole; the name, the address and the numbers go on
        // under themselves where they are longer.
        c.wrap = col.lines == 3 && !col.right;
        c.fit = !c.wrap;
        print::RPTADDCOLUMN(c);
    }
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report || !report->hasDevice()) return false;
    report->source = source;
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    report->lPageTotal = false;
    report->CellView();
    report->Activate();
    return true;
}

void BUO_NON() {
    askYear(QStringLiteral("Riepilogo Buoni Assegnati Non Esauriti"), BUO2_NON);
}

void BUO_MDL(const lists::Context& context) {
    if (!context) return;
    VoucherBuffer b;
    {
        // The list's own work area is borrowed. When it sits at end of file there is no current
        // voucher and nothing prints.
        data::Table list = data::Table::borrowed(context->alias);
        if (!list || list->eof()) return;
        voucherModule().load(b, *list);
    }
    // The configured town starts the place-and-date line at the bottom of the form.
    const QString town = config::Settings::read().text(QStringLiteral("C_CITTA"));
    std::shared_ptr<print::TPrinter> p =
        print::PRINTBEGIN(QStringLiteral("Modulo Assegnazione"), false, true);
    // `PRINTEND` is still called here, to close the job that `PRINTBEGIN` opened.
    if (!p || !p->hDC()) {
        print::PRINTEND();
        return;
    }
    p->SetLandscape();
    const rt::Font font = p->deviceFont(QStringLiteral("Arial"), 0, 14, true);
    // The page is split into 60 rows and 80 columns. For example, with a vertical resolution of
    // 4800, R is 80 and row 22.9 lands at 1832.
    const double R = p->nVertRes() / 60.0;
    const double C = p->nHorzRes() / 80.0;
    p->StartPage();
    const QString picture = config::findFile(rt::PRG_ARC, QStringLiteral("ASSEGNA.EMF"));
    // A missing or unreadable picture brings an alert, and the form is then printed with its text
    // only.
    if (!QFileInfo(picture).isFile() || !readableMetafile(picture))
        rt::ui().alert(QString::fromUtf8("L'immagine del modulo ASSEGNA.EMF non è leggibile: "
                                         "il modulo si stampa senza."),
                       rt::PRG_TIT);
    else
        p->EMF(picture, 150, 150, 150, 150);
    auto at = [&](double row, double col, const QString& text, int align = rt::kSayLeft) {
        p->Say(int(std::lround(row * R)), int(std::lround(col * C)), text, font, 0, {}, 1, align);
    };
    auto litres = [&b](bool (*names)(const QString&)) -> QString {
        const rt::Decimal v = assignedOf(b.slot, names);
        // When neither slot names the product, the line is left blank instead of showing 0.
        if (!names(b.slot[0].ADESART) && !names(b.slot[1].ADESART)) return {};
        return rt::alltrim(rt::transform(rt::Value(v), QStringLiteral("@E 999,999")));
    };
    at(22.9, 7, rt::alltrim(b.ADESCLI));
    at(26.5, 8.4, rt::alltrim(b.ACODITTA));
    at(33.2, 18.5, litres(isGasOil), rt::kSayRight);
    at(36.5, 18.5, litres(isPetrol), rt::kSayRight);
    at(40.6, 7, rt::alltrim(town) + QStringLiteral(", ") + b.ADATABUO.toDisplay());
    p->EndPage();
    print::PRINTEND();
}

}  // namespace sales
