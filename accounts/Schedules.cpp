/*
 * Builds the supplier and customer due-date schedule lists from one per-side description, with the
 * record dialog, filter, search, print and start-up reminder that go with them. SCAD_BRW stores
 * the side's flag as the list spec's extra. sideOf reads that flag back from any later list
 * context, so SCAD_GET, SCAD_REG, SCAD_FIL and SCAD_SRC act on the same side. An instalment goes
 * from a table row into a side-neutral ScheduleEntry through loadSchedule, is edited in the fields
 * that scheduleFields lays out, and returns through writeSchedule. CHK_SCA walks each table in tag
 * 1 order through dueInstalments and shows each side's rows in a grid window.
 */
#include "accounts/Schedules.h"

#include <algorithm>

#include "accounts/LedgerTexts.h"
#include "accounts/PartyLookups.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "lists/ListScreen.h"
#include "lists/TableModel.h"
#include "runtime/Canvas.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "xbase/Table.h"

namespace accounts {

namespace {

// Everything that differs between the two schedules: the table, the code and name fields, the list
// titles, the dialog's party label, the picture, and the reminder window's title and icon.
struct ScheduleSide {
    bool supplier = false;
    QString table, codeField, nameField;
    QString plural, singular;
    QString partyLabel;
    QString picture;  // "FSCA": the dialogs' picture and icon
    QString reminder;
    QString reminderIcon;
};

// Both descriptions are function-local statics built once, so the references and pointers handed
// out here (by sideOf and the lambdas in SCAD_BRW and scheduleFields) stay valid for the rest of
// the run.
const ScheduleSide& scheduleSide(bool supplier) {
    static const ScheduleSide suppliers{true,
                                        kSupplierScheduleTable,
                                        QStringLiteral("CODFOR"),
                                        QStringLiteral("DESFOR"),
                                        QStringLiteral("Scadenzario Fornitori"),
                                        QStringLiteral("Scadenzario Fornitore"),
                                        QStringLiteral("FORNITORE"),
                                        QStringLiteral("FSCA"),
                                        QStringLiteral("Scadenze Imminenti Fornitori"),
                                        QStringLiteral("FSCA_ICO")};
    static const ScheduleSide customers{false,
                                        kCustomerScheduleTable,
                                        QStringLiteral("CODCLI"),
                                        QStringLiteral("DESCLI"),
                                        QStringLiteral("Scadenzario Clienti"),
                                        QStringLiteral("Scadenzario Cliente"),
                                        QStringLiteral("CLIENTE"),
                                        QStringLiteral("CSDE"),
                                        QStringLiteral("Scadenze Imminenti Clienti"),
                                        QStringLiteral("CSCA_ICO")};
    return supplier ? suppliers : customers;
}

// Only a BRW_CTX whose extra holds a bool, as SCAD_BRW sets it, yields a side. Any other context
// or extra yields null, and every caller then returns without acting.
const ScheduleSide* sideOf(const lists::Context& context) {
    auto brw = std::dynamic_pointer_cast<lists::BRW_CTX>(context);
    if (!brw) return nullptr;
    // The pointer form of any_cast gives null instead of throwing when the held type is not bool.
    const bool* supplier = std::any_cast<bool>(&brw->extra);
    return supplier ? &scheduleSide(*supplier) : nullptr;
}

// Row colours used by the list's rowColor: green when DATAPAG holds a date, black otherwise.
const rt::Rgb kPaid{0, 128, 0};
const rt::Rgb kOpen{0, 0, 0};

// ---- the rows as the list and the reminder show them -------------------------------------

QString dueCell(const rt::WorkArea& r) {
    return r.get(QStringLiteral("SCADENZA")).date().toDisplay();
}
QString scheduleAmountCell(const rt::WorkArea& r) {
    return rt::transformWhole(r.get(QStringLiteral("IMPORTO")), rt::PC_IMP);
}
QString descriptionCell(const rt::WorkArea& r) {
    return rt::alltrim(r.get(QStringLiteral("DES1")).text()) + QLatin1Char(' ') +
           rt::alltrim(r.get(QStringLiteral("DES2")).text());
}
// An unpaid row shows a blank cell rather than the display of an empty date.
QString paidCell(const rt::WorkArea& r) {
    const rt::Date paid = r.get(QStringLiteral("DATAPAG")).date();
    return paid.isEmpty() ? QString() : paid.toDisplay();
}

// The name column captures the side's nameField by value, so one set of cell functions serves both
// sides. The amount column is the only one with true in the fourth place.
lists::BrwColumns scheduleColumns(const ScheduleSide& side) {
    const QString name = side.nameField;
    return {{QStringLiteral("Scadenza"), dueCell, 11, false, 1, "SCADENZA"},
            {QStringLiteral("Importo"), scheduleAmountCell, 11, true, 0, "IMPORTO", rt::PC_IMP},
            {QStringLiteral("Nominativo"),
             [name](const rt::WorkArea& r) { return rt::rtrim(r.get(name).text()); }, 34, false, 3},
            {QStringLiteral("Descrizione"), descriptionCell, 34, false, 0},
            {QStringLiteral("Pagato il"), paidCell, 11, false, 2, "DATAPAG"},
            {QStringLiteral("Riferimento"), [](const rt::WorkArea& r) { return SCAD_RIF(r); }, 40,
             false, 0}};
}

// The same six cells as the list columns, in the same order as the headings in showReminder. The
// two must stay aligned.
QStringList reminderRow(const rt::WorkArea& r, const ScheduleSide& side) {
    return {dueCell(r),         scheduleAmountCell(r), rt::rtrim(r.get(side.nameField).text()),
            descriptionCell(r), paidCell(r),           SCAD_RIF(r)};
}

// ---- the instalment -----------------------------------------------------------------------

template <class B>
void takeFields(ScheduleEntry& e, const B& b) {
    // Assigns only the ScheduleFields base part of the buffer. The party code and name, which are
    // named differently on each side, are copied by hand afterwards.
    static_cast<ScheduleFields&>(e) = b;
}

// Starts from the side module's blank buffer and fills it from row only when one is given; a new
// record passes null and so gets a blank entry. ASEARCH is rebuilt from the code so the search
// field shows the stored party.
ScheduleEntry loadSchedule(const ScheduleSide& side, const rt::WorkArea* row) {
    ScheduleEntry e;
    if (side.supplier) {
        SupplierScheduleBuffer b = supplierScheduleModule().blank();
        if (row) supplierScheduleModule().load(b, *row);
        takeFields(e, b);
        e.ACODE = b.ACODFOR;
        e.ANAME = b.ADESFOR;
    } else {
        CustomerScheduleBuffer b = customerScheduleModule().blank();
        if (row) customerScheduleModule().load(b, *row);
        takeFields(e, b);
        e.ACODE = b.ACODCLI;
        e.ANAME = b.ADESCLI;
    }
    e.ASEARCH = partySearchText(e.ACODE);
    return e;
}

// The reverse of takeFields: the base part goes into a default-built B. supplierSchedule and
// customerSchedule then set the side-specific code and name.
template <class B>
B scheduleBuffer(const ScheduleEntry& e) {
    B b;
    static_cast<ScheduleFields&>(b) = e;
    return b;
}

SupplierScheduleBuffer supplierSchedule(const ScheduleEntry& e) {
    auto b = scheduleBuffer<SupplierScheduleBuffer>(e);
    b.ACODFOR = e.ACODE;
    b.ADESFOR = e.ANAME;
    return b;
}

CustomerScheduleBuffer customerSchedule(const ScheduleEntry& e) {
    auto b = scheduleBuffer<CustomerScheduleBuffer>(e);
    b.ACODCLI = e.ACODE;
    b.ADESCLI = e.ANAME;
    return b;
}

// SCAD_REPL: every field of the dialog; the document total stays what the row holds (0 on a
// row entered here).
void writeSchedule(const ScheduleSide& side, rt::WorkArea& row, const ScheduleEntry& e,
                   bool appended) {
    // repl writes every field of the buffer, so TOTDOC is read before and put back after. An
    // appended row gets 0. For example, a row holding TOTDOC 1200 still holds 1200 after any edit.
    const QString total = QStringLiteral("TOTDOC");
    const rt::Value kept = appended ? rt::Value(0) : row.get(total);
    if (side.supplier)
        supplierScheduleModule().repl(row, supplierSchedule(e), appended);
    else
        customerScheduleModule().repl(row, customerSchedule(e), appended);
    row.put(total, kept);
}

// Checks IMPORTO and then DOCNUM against their field sizes in the side's module. The first one
// that does not fit raises an alert naming its label and returns false, so nothing is written.
bool scheduleFits(const ScheduleSide& side, const ScheduleEntry& e) {
    const struct {
        const char* field;
        const char* label;
    } checks[] = {{"IMPORTO", "IMPORTO"}, {"DOCNUM", "N."}};
    for (const auto& c : checks) {
        const bool fits = side.supplier
                              ? supplierScheduleModule().fits(supplierSchedule(e), c.field)
                              : customerScheduleModule().fits(customerSchedule(e), c.field);
        if (fits) continue;
        rt::ui().alert(QStringLiteral("Il valore di ") + QString::fromLatin1(c.label) +
                           QStringLiteral(" è troppo grande per l'archivio !\n"
                                          "La scadenza non è stata salvata."),
                       rt::PRG_TIT);
        return false;
    }
    return true;
}

// The label width given to each SAYGET of the dialog. It also places the second description line,
// once converted to form columns.
constexpr int kScheduleLabel = 136;

// Adds a field directly, with its own row, column and `when`, where SAYGET's label is not wanted.
// It is used for the read-only name beside the party code and for the second description line.
int bareScheduleField(rt::Form& form, const QString& name, double row, double col, int width,
                      rt::Binding var, std::function<bool()> when, int length) {
    rt::FormField f;
    f.label = name;
    f.row = lists::sayGetFieldRow(row);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = std::move(var);
    f.when = std::move(when);
    f.length = length;
    return form.addField(std::move(f));
}

void scheduleFields(rt::Form& form, const ScheduleSide& side, ScheduleEntry& e,
                    lists::RecordMode mode) {
    const rt::FormParent root = form.root();
    // Whether a field takes input follows the mode through lists::edits. The name field instead
    // gets a `when` that is always false, so only the party pick changes it.
    auto editable = [mode] { return lists::edits(mode); };
    // Sets a field's maximum input length from the index SAYGET returns. For example, the party
    // code takes 6 characters while it is drawn 60 pixels wide.
    auto sized = [&form](int field, int length) {
        form.fields[static_cast<std::size_t>(field)].length = length;
    };
    const ScheduleSide* s = &side;
    sized(lists::SAYGET(0.5, side.partyLabel, kScheduleLabel, rt::bind(e.ASEARCH), 60, root,
                        QStringLiteral("@!"), editable,
                        [s, &e, &form] {
                            parties::PartyRow chosen;
                            const bool ok = s->supplier
                                                ? MFOR_SEL(e.ASEARCH, chosen)
                                                : MCLI_SEL(e.ASEARCH, chosen, form.leavingDown);
                            if (!ok) return false;
                            e.ACODE = chosen.code;
                            e.ANAME = rt::padRight(chosen.name, 50);
                            e.ASEARCH = partySearchText(chosen.code);
                            form.refresh();
                            return true;
                        }),
          6);
    bareScheduleField(
        form, QStringLiteral("NOMINATIVO"), 0.5, 24, 400, rt::bind(e.ANAME), [] { return false; },
        50);
    lists::SAYGET(1.6, QStringLiteral("IMPORTO "), kScheduleLabel, rt::bind(e.AIMPORTO), 120, root,
                  rt::PC_IMP, editable);
    // The due date is the one required field: an empty date raises an alert and is refused.
    const int due = lists::SAYGET(
        2.7, QStringLiteral("SCADENZA"), kScheduleLabel, rt::bind(e.ASCADENZA), 80, root, {},
        editable, [&e] {
            if (!e.ASCADENZA.isEmpty()) return true;
            rt::ui().alert(QStringLiteral("Indicare la data di scadenza !"), rt::PRG_TIT);
            return false;
        });
    // validEveryLeave is set so the emptiness check is asked for each time the due date is left.
    form.fields[static_cast<std::size_t>(due)].validEveryLeave = true;
    sized(lists::SAYGET(3.8, QStringLiteral("DESCRIZIONE"), kScheduleLabel, rt::bind(e.ADES1), 400,
                        root, {}, editable),
          50);
    // Converts the label width into form columns so the second line lines up under the first
    // description's input.
    bareScheduleField(form, QStringLiteral("DESCRIZIONE 2"), 4.9,
                      kScheduleLabel / rt::kFormColumnPixels + 0.5, 400, rt::bind(e.ADES2),
                      editable, 50);
    // Type, number, letter and date of the reference share one row. The type is limited to 1
    // character and the letter to 2.
    const double ref = 6.0;
    sized(lists::SAYGET(ref, QStringLiteral("RIFERIMENTO"), kScheduleLabel, rt::bind(e.ADOCTIP), 16,
                        root, QStringLiteral("@!"), editable),
          1);
    lists::SAYGET(ref, QStringLiteral("N."), -33, rt::bind(e.ADOCNUM), 90, root,
                  QStringLiteral("@ZE 999999999"), editable);
    sized(lists::SAYGET(ref, QStringLiteral("/"), -38, rt::bind(e.ADOCLET), 24, root,
                        QStringLiteral("@!"), editable),
          2);
    lists::SAYGET(ref, QStringLiteral("del"), -51, rt::bind(e.ADOCDEL), 80, root, {}, editable);
    lists::SAYGET(7.1, QStringLiteral("DATA PAGAMENTO"), kScheduleLabel, rt::bind(e.ADATAPAG), 80,
                  root, {}, editable);
}

// The list's bar: the record and print buttons speak of the singular and the plural, and the
// filter takes the search button's place (the keys still search).
void scheduleButtons(const ScheduleSide& side, const lists::BrwContext& c,
                     std::vector<lists::ListButton>& buttons) {
    for (lists::ListButton& b : buttons) {
        // Keeps the tooltip up to and including its first ']' and adds the caption and the
        // singular, so "[F3] x" with caption C becomes "[F3] C Scadenzario Cliente". With no ']',
        // indexOf gives -1, left(0) is empty, and only the caption and singular remain.
        if (b.number >= 1 && b.number <= 4)
            b.tooltip = b.tooltip.left(b.tooltip.indexOf(QLatin1Char(']')) + 1) + QLatin1Char(' ') +
                        b.caption + QLatin1Char(' ') + side.singular;
        else if (b.number == 5)
            b.tooltip = QStringLiteral("[F5] Anteprima Stampa Elenco ") + side.plural;
        else if (b.number == 6)
            b.tooltip = QStringLiteral("[F6] Stampa Elenco ") + side.plural;
    }
    // Any existing button 7 is removed first, so the appended filter is the only button numbered
    // 7.
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [](const lists::ListButton& b) { return b.number == 7; }),
                  buttons.end());
    lists::ListButton filter;
    filter.number = 7;
    filter.caption = QStringLiteral("Filtro");
    filter.tooltip = QStringLiteral("Filtro Nominativo");
    filter.barBitmap = QStringLiteral("XBFLT_BAR");
    filter.menuBitmap = QStringLiteral("XBFLT_MEN");
    // The context is captured by value, so the button can run after this call has returned.
    filter.run = [c] { SCAD_FIL(c); };
    buttons.push_back(std::move(filter));
}

// ---- the reminder -------------------------------------------------------------------------

void showReminder(const ScheduleSide& side, std::vector<QStringList> rows) {
    rt::Form form;
    form.title = side.reminder;
    form.icon = side.reminderIcon;
    form.font = rt::FormFont{QStringLiteral("Arial"), 20, false};
    form.desktopWidth = 0.96;
    form.desktopHeight = 0.6;
    // The width of 1340 pixels is converted to form columns, with a height of 30 rows.
    form.width = 1340 / rt::kFormColumnPixels;
    form.height = 30;
    std::vector<rt::ListColumn> columns = {
        {QStringLiteral("Scadenza")},   {QStringLiteral("Importo"), 0, rt::CellAlign::Right},
        {QStringLiteral("Nominativo")}, {QStringLiteral("Descrizione")},
        {QStringLiteral("Pagato il")},  {QStringLiteral("Riferimento")}};
    // The rows are the few of a week: no column is narrower than its widest text, and a grid
    // wider than the window scrolls sideways (Left, Right) instead of cutting the reference.
    rt::Font measure;
    measure.face = QStringLiteral("Arial");
    measure.height = -20;
    for (QStringList& row : rows)
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // The trailing space gives each column one space of margin. row.value returns an empty
            // string for a missing cell, so short rows are measured as well.
            const QString text = row.value(static_cast<int>(c)) + QLatin1Char(' ');
            if (rt::approxTextWidth(text, measure) >
                rt::approxTextWidth(columns[c].sample, measure))
                columns[c].sample = text;
            // The grid draws '&' as an accelerator mark unless it is doubled ("DOMENICO & FIGLI").
            if (static_cast<int>(c) < row.size())
                row[c].replace(QLatin1Char('&'), QStringLiteral("&&"));
        }
    rt::FormGrid grid;
    // The rows are moved into the model only after measuring and escaping, so the grid shows the
    // escaped text.
    grid.grid =
        std::make_shared<rt::Grid>(std::make_shared<rt::ArrayListModel>(std::move(rows), columns));
    grid.row = 0.5;
    grid.col = 1;
    grid.fill = true;
    grid.fontPixels = 20;
    // Widths in the proportions of 100, 120, 325, 325, 110 and 340 pixels, in characters of
    // the font, so that the reference keeps its room on a screen of 1280 pixels.
    grid.columnChars = {9, 10, 27, 27, 9, 0};
    // Return or Enter closes the window with code 0. Every other key returns false and is left to
    // the grid.
    grid.onKey = [&form](int key, const QString&) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        form.close(0);
        return true;
    };
    form.addGrid(std::move(grid));
    rt::showForm(form);
}

}  // namespace

// Only "F", after trimming, selects suppliers; anything else, including an empty code, selects
// customers. spec.extra carries the flag that sideOf reads back later.
bool SCAD_BRW(const QString& sideCode) {
    const ScheduleSide& side = scheduleSide(rt::alltrim(sideCode) == QLatin1String("F"));
    lists::BrwSpec spec;
    spec.table = side.table;
    spec.tag = 1;
    spec.title = side.plural.toUpper();
    spec.icon = QStringLiteral("SCAD_ICO");
    spec.columns = scheduleColumns(side);
    spec.prefix = QStringLiteral("SCAD_");
    spec.printFunction = QStringLiteral("SCAD_STA");
    spec.searchFunction = QStringLiteral("SCAD_SRC");
    spec.firstLabel = side.plural;
    spec.secondLabel = side.singular;
    spec.extra = side.supplier;
    spec.rowColor = [](const rt::WorkArea& r) -> std::optional<rt::Rgb> {
        return r.get(QStringLiteral("DATAPAG")).date().isEmpty() ? kOpen : kPaid;
    };
    // s points at a static description, so the buttons lambda may keep it for as long as the list
    // lives.
    const ScheduleSide* s = &side;
    spec.buttons = [s](const lists::BrwContext& c, std::vector<lists::ListButton>& b) {
        scheduleButtons(*s, c, b);
    };
    return lists::openBrowseWindow(spec);
}

// The size check is skipped for Delete because nothing is written then. BRW_REG runs the list's
// save protocol and calls back with the row and whether it was appended.
bool SCAD_REG(lists::RecordMode mode, const lists::Context& context, ScheduleEntry& entry) {
    const ScheduleSide* side = sideOf(context);
    if (!side) return false;
    if (mode != lists::RecordMode::Delete && !scheduleFits(*side, entry)) return false;
    return lists::BRW_REG(mode, context, [side, &entry](rt::WorkArea& row, bool appended) {
        writeSchedule(*side, row, entry, appended);
    });
}

// New needs no current row and starts blank. Every other mode needs the area positioned on a row,
// so eof refuses.
bool SCAD_GET(lists::RecordMode mode, const lists::Context& context) {
    const ScheduleSide* side = sideOf(context);
    rt::WorkArea* area = context ? rt::area(context->alias) : nullptr;
    if (!side || !area) return false;
    if (mode != lists::RecordMode::New && area->eof()) return false;
    // The entry is shared: the form fields bind to *entry and the save lambda holds the pointer,
    // so it outlives this call.
    auto entry = std::make_shared<ScheduleEntry>(
        loadSchedule(*side, mode == lists::RecordMode::New ? nullptr : area));
    const QString title = lists::GET_DES(mode) + QLatin1Char(' ') + side->plural;
    // The title is built from the mode as given. The mode from OPE_LIVE is what the save and the
    // fields receive.
    mode = shell::OPE_LIVE(mode);
    auto save = [mode, context, entry] { return SCAD_REG(mode, context, *entry); };
    // The same save closure is given for all three save slots of DIALOG.
    lists::DialogFrame frame = lists::DIALOG(76, 11.8, title, context->icon, side->picture, {},
                                             mode, context, save, save, save);
    scheduleFields(frame.form(), *side, *entry, mode);
    rt::showForm(frame.form());
    return true;
}

// Builds a SCADENZA period filter on tag 1, adds a name test when a name is given, applies both to
// the alias, retitles the list and redraws it from the top. For example: "SCADENZARIO CLIENTI",
// then the period suffix, then " - ROSSI".
void applyScheduleFilter(const lists::Context& context, const ScheduleFilter& f) {
    const ScheduleSide* side = sideOf(context);
    if (!side) return;
    // The list's first tag, DTOS(SCADENZA) joined to the name, holds the period's rows together.
    lists::RowFilter filter = lists::periodRowFilter(f.period, QStringLiteral("SCADENZA"), 1);
    QString title = side->plural.toUpper() + lists::periodSuffix(f.period);
    const QString name = rt::alltrim(f.name);
    if (!name.isEmpty()) {
        // The name is a value the rows are compared with, never part of a condition's text.
        filter.tests.push_back({side->nameField, lists::FieldTest::Kind::Contains, name});
        title += QStringLiteral(" - ") + name;
    }
    lists::applyFilter(context->alias, filter);
    // The window is held weakly, so a window already closed is skipped, and only a ListScreen is
    // retitled.
    if (auto window = context->window.lock())
        if (auto* screen = dynamic_cast<lists::ListScreen*>(window.get()))
            screen->setWindowTitle(title);
    // goTop runs before refresh so the list shows the first row that passes the new filter.
    if (context->grid) {
        context->grid->goTop();
        context->grid->refresh();
    }
}

// The dialog opens on today as both ends of the period, with a name of 30 blanks for a
// 30-character field. If the dialog is cancelled, it returns false and the list is left as it was.
bool SCAD_FIL(const lists::Context& context) {
    const ScheduleSide* side = sideOf(context);
    if (!side) return false;
    ScheduleFilter f;
    f.period = lists::RegisterPeriod::current();
    f.period.from = f.period.to = rt::Date::today();
    f.name = QString(30, QLatin1Char(' '));
    lists::FilterGroup name;
    name.title = QStringLiteral("Nominativo");
    name.rows = 2.6;
    name.fields = [&f](rt::Form& form, double first, double) {
        const int text = lists::SAYGET(first, QStringLiteral("Nominativo"), 90, rt::bind(f.name),
                                       300, form.root(), QStringLiteral("@!"));
        form.fields[static_cast<std::size_t>(text)].length = 30;
        // The group's builder returns -1 from this field callback.
        return -1;
    };
    if (!lists::registerFilterDialog(QStringLiteral("Filtro Scadenzario"),
                                     side->picture + QStringLiteral("_ICO"), side->picture,
                                     f.period, name, QStringLiteral("&FILTRA")))
        return false;
    applyScheduleFilter(context, f);
    return true;
}

// Searches by "Nominativo" on tag 3, using the side's picture with "_GET" as the prompt's picture.
// key is passed on unchanged.
void SCAD_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    const ScheduleSide* side = sideOf(context);
    if (!side) return;
    lists::brwSearchOnTag(context, QStringLiteral("Nominativo"),
                          side->picture + QStringLiteral("_GET"), 3, key);
}

// Prints five of the list's columns, without the reference. The amount uses the picture "@E
// 999,999.99".
void SCAD_STA(const lists::BrwContext& context, bool preview) {
    lists::printGridColumns(
        context, preview,
        {{QStringLiteral("Scadenza"), 8},
         {QStringLiteral("Importo "), 10, true, true, QStringLiteral("@E 999,999.99")},
         {QStringLiteral("Nominativo"), 43},
         {QStringLiteral("Descrizione"), 43},
         {QStringLiteral("Pagato il"), 8}});
}

std::vector<QStringList> dueInstalments(bool supplier, const rt::Date& today) {
    const ScheduleSide& side = scheduleSide(supplier);
    std::vector<QStringList> rows;
    // A missing table or a failed open gives an empty list, so CHK_SCA shows nothing for that
    // side.
    if (!data::tableExists(side.table)) return rows;
    data::Table t(side.table);
    if (!t) return rows;
    // Tag 1 orders the dated rows by due date, but a row without a due date has the name
    // alone in its key (the key join moves the date's blanks to its end), so it sorts among
    // the dates by its name ("123 PETROLI" before them all, "ROSSI" after): the walk goes on
    // past it and stops only at the first dated row due after the week. An empty date is
    // earlier than every date, so an unpaid row without one is listed too: nobody else
    // reminds of it.
    const long last = today.addDays(7).jdn();
    const int due = t->fieldIndex(QStringLiteral("SCADENZA"));
    const int paid = t->fieldIndex(QStringLiteral("DATAPAG"));
    // The underlying xbase table is read directly, giving raw day numbers where 0 is an empty
    // date.
    const xbase::Table& row = t->table();
    t->selectTag(1);
    for (t->goTop(); !t->eof(); t->skip()) {
        const long when = row.fieldDate(due);
        if (when > last) break;
        // Paid rows inside the range are walked past but not listed.
        if (row.fieldDate(paid) == 0) rows.push_back(reminderRow(*t, side));
    }
    // The undated rows whose names sort after the dates.
    for (; !t->eof(); t->skip())
        if (row.fieldDate(due) == 0 && row.fieldDate(paid) == 0)
            rows.push_back(reminderRow(*t, side));
    return rows;
}

// Today is read once, so both sides use the same date. Suppliers come first, and a side's window
// appears only when it has rows.
void CHK_SCA() {
    const rt::Date today = rt::Date::today();
    for (bool supplier : {true, false}) {
        std::vector<QStringList> rows = dueInstalments(supplier, today);
        if (!rows.empty()) showReminder(scheduleSide(supplier), std::move(rows));
    }
}

// The print and search functions are registered under the same names that SCAD_BRW puts in its
// spec. SCAD_BRW takes its first argument as the side code, and a call without arguments opens the
// customer list. CHK_SCA always answers true.
void registerSchedules() {
    lists::registerModule(
        {.prefix = QStringLiteral("SCAD_"),
         .get = [](const lists::GetRequest& r) { return SCAD_GET(r.mode, r.context); }});
    lists::registerBrwPrint(QStringLiteral("SCAD_STA"), SCAD_STA);
    lists::registerBrwSearch(QStringLiteral("SCAD_SRC"), SCAD_SRC);
    rt::registerFunction(QStringLiteral("SCAD_BRW"), [](const rt::Args& a) {
        return rt::Value(SCAD_BRW(a.empty() ? QString() : a[0].text()));
    });
    rt::registerFunction(QStringLiteral("CHK_SCA"), [](const rt::Args&) {
        CHK_SCA();
        return rt::Value(true);
    });
}

}  // namespace accounts
