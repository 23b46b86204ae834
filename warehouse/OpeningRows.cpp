/*
 * Runs the opening-stock rows: a browse window built from a column spec, a row dialog whose field
 * hooks keep the amount and energy figures in step, a save that numbers new rows and posts stock
 * movements, a print and a search. SCH_RIM opens the window from openingSpec, and the print and
 * search names in that spec reach RIM_STA and RIM_SRC once registerOpeningRows has run. RIM_GET
 * loads a buffer from the current row, lays out the dialog through openingFields and hands every
 * confirm action to RIM_REG. RIM_REG writes the row through XBRW_REG, then takes back the old
 * row's posting and adds the buffer's, and commits the document save only when every one of these
 * steps succeeded.
 */
#include "warehouse/OpeningRows.h"

#include "data/DocumentSave.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "parties/Items.h"
#include "print/Rpt.h"
#include "print/WorkAreaSource.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "warehouse/EnergyQuantity.h"
#include "warehouse/RegisterFilter.h"
#include "warehouse/StockPosting.h"

namespace warehouse {

namespace {

// One prefix serves as the module prefix, the browse prefix and, with "GET" appended, the name of
// the search field.
const QString kOpeningPrefix = QStringLiteral("RIM_");
// Shared text: the document-save title, the dialog title suffix, the print heading and the search
// prompt.
const QString kOpeningLabel = QStringLiteral("Rimanenze Iniziali");

// What a change or a delete takes back: the row as read under its lock.
Posting openingTakeBack(const rt::WorkArea& row) {
    // Only these fields are taken back; the unit cost keeps its default, while openingPosting does
    // carry PU.
    Posting p;
    p.op = QStringLiteral("I-");
    p.code = row.get(QStringLiteral("CODART")).text();
    p.qty = row.get(QStringLiteral("QT")).number();
    p.idreg = row.get(QStringLiteral("IDREG")).number().toInt();
    p.amount = row.get(QStringLiteral("IMP")).number();
    p.kg = row.get(QStringLiteral("DASKG")).number();
    p.lt15 = row.get(QStringLiteral("DASLT")).number();
    p.dens15 = row.get(QStringLiteral("DENSITA")).number();
    p.densAmb = row.get(QStringLiteral("DENSLA")).number();
    return p;
}

// The "I+" posting is built from the edited buffer, not from the stored row, so it carries the
// figures as they stand after the dialog.
Posting openingPosting(const OpeningStockBuffer& b) {
    Posting p;
    p.op = QStringLiteral("I+");
    p.code = b.ACODART;
    p.qty = b.AQT;
    p.idreg = b.AIDREG;
    p.cost = b.APU;
    p.amount = b.AIMP;
    p.kg = b.ADASKG;
    p.lt15 = b.ADASLT;
    p.dens15 = b.ADENSITA;
    p.densAmb = b.ADENSLA;
    return p;
}

// Formats a numeric field of the row with the given picture for one browse cell.
QString openingCell(const rt::WorkArea& r, const char* field, const QString& picture) {
    return rt::transformWhole(r.get(QString::fromLatin1(field)), picture);
}

lists::BrwColumns openingColumns() {
    // Returns a per-row getter that reads the named field as text and trims its right-hand
    // padding.
    auto text = [](const char* field) {
        return [field](const rt::WorkArea& r) {
            return rt::rtrim(r.get(QString::fromLatin1(field)).text());
        };
    };
    // The picture is held by pointer and dereferenced on each call, so every cell reads the global
    // picture as it is at display time.
    auto number = [](const char* field, const QString* picture) {
        return [field, picture](const rt::WorkArea& r) { return openingCell(r, field, *picture); };
    };
    return {
        {QStringLiteral("Cod.Art."), text("CODART"), 12, false, 1, "CODART"},
        {QStringLiteral("Descrizione Articolo"), text("DESART"), 40, false, 2},
        {QStringLiteral("U.M."), text("UM"), 4, false, 0, "UM"},
        {QStringLiteral("Quantità"), number("QT", &rt::PC_QTA), 8, true, 0, "QT", rt::PC_QTA},
        {QStringLiteral("Pr.Acq."), number("PU", &rt::PC_COS), 7, true, 0, "PU", rt::PC_COS},
        {QStringLiteral("Importo"), number("IMP", &rt::PC_IMP), 8, true, 0, "IMP", rt::PC_IMP},
        {QStringLiteral("Peso KG."), number("DASKG", &rt::PC_QTA), 8, true, 0, "DASKG", rt::PC_QTA},
        {QStringLiteral("QT. LT 15"), number("DASLT", &rt::PC_QTA), 8, true, 0, "DASLT",
         rt::PC_QTA},
        {QStringLiteral("Dens.15"), number("DENSITA", &rt::PC_DEN), 8, true, 0, "DENSITA",
         rt::PC_DEN},
        {QStringLiteral("Dens.Amb."), number("DENSLA", &rt::PC_DEN), 8, true, 0, "DENSLA",
         rt::PC_DEN}};
}

// Label width of the left-hand fields; a second field on the same dialog row passes its own
// negative value instead.
constexpr int kOpeningLabelWidth = 120;

// A unit of KG, in any case and with any padding, turns the energy fields read-only.
bool openingUnitIsKg(const OpeningStockBuffer& b) {
    return rt::alltrim(b.AUM).toUpper() == QLatin1String("KG");
}

// Recomputes the energy figures from quantity, densities and unit through MAG_KGLT, which works on
// bindings into the buffer's members.
bool openingEnergy(OpeningStockBuffer& b) {
    return MAG_KGLT(rt::bind(b.AQT), rt::bind(b.ADENSLA), rt::bind(b.ADENSITA), rt::bind(b.ADASKG),
                    rt::bind(b.ADASLT), rt::bind(b.AUM));
}

// Each hook edits b directly and then refreshes the form so the derived fields show at once; b and
// form are captured by reference, so both must outlive the dialog.
void openingFields(lists::DialogFrame& frame, OpeningStockBuffer& b, lists::RecordMode mode) {
    rt::Form& form = frame.form();
    const rt::FormParent page = frame.parent(0);
    auto editable = [mode] { return lists::edits(mode); };
    auto never = [] { return false; };
    // The four energy fields can be edited only when the mode edits at all and the unit is not KG.
    auto energy = [mode, &b] { return lists::edits(mode) && !openingUnitIsKg(b); };
    // SAYGET returns the field's index; sized then caps its input length, e.g. 15 for the code,
    // the width of CODART.
    auto sized = [&form](int field, int length) {
        form.fields[static_cast<std::size_t>(field)].length = length;
    };
    // IMP follows QT × PU rounded to 2 decimals: 2.5 × 1.2345 = 3.08625 gives 3.09.
    auto amount = [&b] { TOT_RMIMB(rt::bind(b.AQT), rt::bind(b.APU), rt::bind(b.AIMP)); };

    sized(lists::SAYGET(0.5, QStringLiteral("CODICE"), kOpeningLabelWidth, rt::bind(b.ACODART), 120,
                        page, QStringLiteral("@!"), editable,
                        [&b, &form] {
                            // The item picker fills the code and the description; a cancelled pick
                            // returns false and leaves the unit as it was.
                            parties::ItemPick pick;
                            if (!parties::ART_SEL(&b.ACODART, &b.ADESART, false, &pick))
                                return false;
                            // The unit is padded to 2, the width of UM.
                            b.AUM = rt::padRight(pick.AUM, 2);
                            form.refresh();
                            return true;
                        }),
          15);
    // The description can never be typed: only the item pick fills it.
    sized(lists::SAYGET(1.6, QStringLiteral("DESCRIZIONE"), kOpeningLabelWidth, rt::bind(b.ADESART),
                        400, page, QStringLiteral("@!"), never),
          50);
    lists::SAYGET(2.7, QStringLiteral("QUANTITA'"), kOpeningLabelWidth, rt::bind(b.AQT), 100, page,
                  rt::PC_QTA, editable, [&b, &form, amount] {
                      // A quantity change recomputes both the amount and the energy figures, since
                      // both depend on QT.
                      amount();
                      openingEnergy(b);
                      form.refresh();
                      return true;
                  });
    sized(lists::SAYGET(2.7, QStringLiteral("UM"), -42, rt::bind(b.AUM), 24, page,
                        QStringLiteral("@!"), never),
          2);
    // A price change affects only the amount.
    lists::SAYGET(3.8, QStringLiteral("PR. ACQ. "), kOpeningLabelWidth, rt::bind(b.APU), 100, page,
                  rt::PC_COS, editable, [&form, amount] {
                      amount();
                      form.refresh();
                      return true;
                  });
    lists::SAYGET(4.9, QStringLiteral("IMPORTO "), kOpeningLabelWidth, rt::bind(b.AIMP), 120, page,
                  rt::PC_IMP, never);
    // Shared by the four energy fields: a change to any one of them recomputes the others.
    auto kglt = [&b, &form] {
        openingEnergy(b);
        form.refresh();
        return true;
    };
    lists::SAYGET(6.0, QStringLiteral("PESO KG"), kOpeningLabelWidth, rt::bind(b.ADASKG), 100, page,
                  rt::PC_QTA, energy, kglt);
    lists::SAYGET(6.0, QStringLiteral("QT. LT 15°"), -66, rt::bind(b.ADASLT), 100, page, rt::PC_QTA,
                  energy, kglt);
    lists::SAYGET(7.1, QStringLiteral("Densità Ambiente"), kOpeningLabelWidth, rt::bind(b.ADENSLA),
                  60, page, rt::PC_DEN, energy, kglt);
    lists::SAYGET(7.1, QStringLiteral("Densità LT 15°"), -66, rt::bind(b.ADENSITA), 60, page,
                  rt::PC_DEN, energy, kglt);
}

lists::BrwSpec openingSpec() {
    lists::BrwSpec spec;
    spec.table = kOpeningStockTable;
    spec.tag = kOpeningItemTag;
    spec.title = QStringLiteral("RIMANENZE INIZIALI");
    spec.icon = QStringLiteral("GIA_ICO");
    spec.columns = openingColumns();
    spec.prefix = kOpeningPrefix;
    // The print and the search are given by name; registerOpeningRows ties those names to RIM_STA
    // and RIM_SRC.
    spec.printFunction = QStringLiteral("RIM_STA");
    spec.searchFunction = QStringLiteral("RIM_SRC");
    spec.firstLabel = kOpeningLabel;
    spec.secondLabel = kOpeningLabel;
    return spec;
}

}  // namespace

bool TOT_RMIMB(const rt::Binding& quantity, const rt::Binding& price, const rt::Binding& amount) {
    amount.set(rt::Value((quantity.get().number() * price.get().number()).round(2)));
    return true;
}

void RIM_REPL(rt::WorkArea& row, const OpeningStockBuffer& b, bool appended) {
    openingStockModule().repl(row, b, appended);
}

void RIM_REPL(const QString& alias, const OpeningStockBuffer& b) {
    // Writes over the current row of that work area, and does nothing when the alias is not open.
    if (rt::WorkArea* a = rt::area(alias)) RIM_REPL(*a, b, false);
}

bool RIM_REG(lists::RecordMode mode, const lists::Context& context, OpeningStockBuffer& b,
             bool quiet) {
    // Modes outside New to Delete are refused before anything is locked or written.
    if (!context || mode < lists::RecordMode::New || mode > lists::RecordMode::Delete) return false;
    // The row, the item's counters and the book stocks of the registers stand or fall together.
    data::DocumentSave save(kOpeningLabel);
    // A save that cannot start writes nothing and posts nothing.
    if (!save) return false;
    // Stays empty for a new row, so nothing is taken back for it.
    std::optional<Posting> old;
    const lists::RowWriter writer = [&b](rt::WorkArea& row, bool appended) {
        RIM_REPL(row, b, appended);
    };
    bool wrote = false;
    if (mode == lists::RecordMode::New) {
        data::Table rows = data::Table::borrowed(context->alias);
        if (!rows) return false;
        // The next IDREG is drawn on the IDREG tag; the lock is released only after XBRW_REG, so
        // it is held across the write of the new row.
        data::NextCode next(rows, QStringLiteral("IDREG"), kOpeningIdregTag);
        if (!next) {
            rt::ui().alert(QStringLiteral("L'Archivio è occupato da un altro utente !\n"
                                          "Il record non è stato salvato."),
                           rt::PRG_TIT);
            return false;
        }
        b.AIDREG = static_cast<int>(next.code());
        wrote = lists::XBRW_REG(mode, context, writer, quiet);
        next.release();
    } else {
        // The callback copies the row as read under its lock, before the writer replaces its
        // fields.
        wrote = lists::XBRW_REG(mode, context, writer, quiet,
                                [&old](const rt::WorkArea& row) { old = openingTakeBack(row); });
    }
    if (!wrote) return false;
    StockPoster poster;
    // The take-back is posted before the addition, and Delete adds nothing: changing QT from 10 to
    // 12 posts "I-" with 10, then "I+" with 12.
    if ((old && !poster.post(*old)) ||
        (mode != lists::RecordMode::Delete && !poster.post(openingPosting(b)))) {
        // quiet only suppresses the alert; the save still returns false without committing.
        if (!quiet) alertNotPosted();
        return false;
    }
    save.commit();
    return true;
}

bool RIM_GET(lists::RecordMode mode, const lists::Context& context, bool silent) {
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    OpeningStockBuffer b = openingStockModule().blank();
    // Modes beyond New read the current row into the buffer; New keeps the blank buffer.
    if (mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        openingStockModule().load(b, *area);
    }
    // With silent, the row is saved again as a change without a dialog: its own figures are taken
    // back and added once more.
    if (silent) return RIM_REG(lists::RecordMode::Modify, context, b, true);

    const QString title = lists::GET_DES(mode) + QLatin1Char(' ') + kOpeningLabel;
    // The dialog and its save run under the mode OPE_LIVE returns, not under the mode that was
    // asked for.
    const lists::RecordMode shownMode = shell::OPE_LIVE(mode);
    // The same save action is handed to all three dialog actions.
    auto action = [shownMode, context, &b] { return RIM_REG(shownMode, context, b); };
    lists::DialogFrame frame = lists::DIALOG(76, 13, title, context->icon, QStringLiteral("RIM"),
                                             {QStringLiteral(" Rimanenze Iniziali ")}, shownMode,
                                             context, action, action, action);
    frame.form().openValuesAccepted = mode > lists::RecordMode::New;
    openingFields(frame, b, shownMode);
    rt::showForm(frame.form());
    return true;
}

void RIM_STA(const lists::BrwContext& context, bool preview) {
    if (!context) return;
    // The report spec is opened before the table, so a table that cannot be opened leaves the
    // report begun but never ended.
    print::RPTBEGIN(
        registerReportSpec(QStringLiteral("RIMANENZE INZIALI"), kOpeningLabel, preview));
    data::Table rows(kOpeningStockTable);
    if (!rows) return;
    rows->selectTag(kOpeningItemTag);
    const QString alias = rows.alias();
    // Each callback looks the work area up by alias on every call and yields empty text when it is
    // gone or at end of file.
    auto field = [alias](const char* name) {
        return print::ValueCb([alias, name] {
            const rt::WorkArea* a = rt::area(alias);
            return a && !a->eof() ? a->get(QString::fromLatin1(name)) : rt::Value(QString());
        });
    };
    addPrintColumn({QStringLiteral("Codice")}, 11, {field("CODART")});
    addPrintTextColumn({QStringLiteral("Descrizione")}, 34, {field("DESART")});
    addPrintColumn({QStringLiteral("U.M.")}, 3, {field("UM")});
    addPrintColumn({QStringLiteral("Quantità")}, 10, {field("QT")}, rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("Pr.Acq.")}, 7, {field("PU")}, rt::PC_COS, false, true);
    addPrintColumn({QStringLiteral("Importo")}, 10, {field("IMP")}, rt::PC_IMP, true, true);
    addPrintColumn({QStringLiteral("Peso KG")}, 10, {field("DASKG")}, rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("QT. LT 15°")}, 10, {field("DASLT")}, rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("Dens. 15°")}, 7, {field("DENSITA")}, rt::PC_DEN, false, true);
    addPrintColumn({QStringLiteral("Dens.Amb")}, 7, {field("DENSLA")}, rt::PC_DEN, false, true);
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // With no report or no output device, nothing is printed.
    if (!report || !report->hasDevice()) return;
    report->lPageTotal = false;
    // The source walks the table's own work area, in the item-code tag order selected above.
    auto source = std::make_shared<print::WorkAreaSource>(rows->number());
    report->source = source;
    source->goTop();
    report->CellView();
    report->Activate();
}

void RIM_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    if (!context) return;
    // The code tag holds the item code as text: a number typed is a code like any other.
    QString entry = key ? rt::padRight(QString(*key), 15) : QString(15, QLatin1Char(' '));
    if (!lists::MSGCERCA(QStringLiteral("Ricerca ") + kOpeningLabel,
                         kOpeningLabel + QStringLiteral(" da ricercare:"), entry,
                         kOpeningPrefix + QStringLiteral("GET")))
        return;
    if (context->grid) context->grid->goTop();
    lists::selectTag(context->alias, kOpeningItemTag);
    // The entry is sought trimmed and in capitals.
    lists::seekValue(context->alias, rt::Value(rt::alltrim(entry).toUpper()));
    rt::WorkArea* a = rt::area(context->alias);
    // A failed seek leaves the area at end of file; stepping back one row leaves the grid on the
    // last row instead.
    if (a && a->eof()) a->skip(-1);
    context->refreshGrid();
}

void SCH_RIM() {
    lists::openBrowseWindow(openingSpec());
}

void registerOpeningRows() {
    // The registered get opens the dialog and never passes silent.
    lists::registerModule({.prefix = kOpeningPrefix, .get = [](const lists::GetRequest& r) {
                               return RIM_GET(r.mode, r.context);
                           }});
    lists::registerBrwPrint(QStringLiteral("RIM_STA"), RIM_STA);
    lists::registerBrwSearch(QStringLiteral("RIM_SRC"), RIM_SRC);
    // Exposes SCH_RIM to the runtime by name; it always answers true.
    rt::registerFunction(QStringLiteral("SCH_RIM"), [](const rt::Args&) {
        SCH_RIM();
        return rt::Value(true);
    });
}

}  // namespace warehouse
