/*
 * Lists the telematic register files already generated, shows one file's records in a grid, and
 * builds and sends a correction for a chosen record. DBSTO_TRACK opens the list. Enter or a double
 * click goes through DBSTO_SHOW to the record view. A right click there calls TRACK_MOD, whose
 * dialog edits a TrackCorrection buffer. TRACK2_MOD then writes the correction file, hands it to
 * the signing program and opens the real upload page. Both list models keep a cursor row that the
 * grid moves through skip, goTo and goBottom. The form callbacks hold the models through shared
 * pointers, and the dialog fields hold the buffer by reference, so the buffer must outlive the
 * dialog.
 */
#include "excise/telematic/HistoryWindow.h"

#include <QDir>
#include <QLocale>
#include <algorithm>

#include "config/Settings.h"
#include "data/Table.h"
#include "data/TableAccess.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Lookups.h"
#include "excise/telematic/Handover.h"
#include "excise/telematic/RegisterFile.h"
#include "excise/telematic/RegisterRun.h"
#include "excise/telematic/TrackFiles.h"
#include "excise/telematic/TransmissionNumber.h"
#include "lists/Dialogs.h"
#include "runtime/Form.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

// The line break used between the lines of the success message that TRACK2_MOD shows.
const QChar kCr = QLatin1Char('\n');

// Italian grouping puts dots between thousands, so a size of 1234567 shows as 1.234.567.
QString sizeText(qint64 size) {
    return QLocale(QLocale::Italian, QLocale::Italy).toString(size);
}

// Built once and shared by every list model; the order here is the order of the cases in
// TrackFileListModel::cell.
const std::vector<rt::ListColumn>& fileColumns() {
    static const std::vector<rt::ListColumn> columns = {
        {QStringLiteral("nome file tracciato registro"), 0, rt::CellAlign::Left, 0, {}},
        {QStringLiteral("  dimensione"), 0, rt::CellAlign::Right, 0, {}},
        {QStringLiteral("    data file"), 0, rt::CellAlign::Left, 0, {}},
        {QStringLiteral("    orario"), 0, rt::CellAlign::Left, 0, {}}};
    return columns;
}

}  // namespace

// ---- the file list --------------------------------------------------------------------

TrackFileListModel::TrackFileListModel(std::vector<TrackFileEntry> entries)
    : entries_(std::move(entries)) {}

// The cursor goes back to the first row, so it cannot point past the end of a shorter new listing.
void TrackFileListModel::setEntries(std::vector<TrackFileEntry> entries) {
    entries_ = std::move(entries);
    row_ = 0;
}

// Past the end, or on an empty list, this is a static default entry. Its empty path makes
// DBSTO_SHOW refuse it instead of reading a file.
const TrackFileEntry& TrackFileListModel::current() const {
    static const TrackFileEntry none;
    return row_ < entries_.size() ? entries_[row_] : none;
}

// at() throws std::out_of_range for any column outside 0..3.
rt::ListColumn TrackFileListModel::column(int c) const {
    return fileColumns().at(static_cast<std::size_t>(c));
}

QString TrackFileListModel::cell(int c) const {
    if (atEnd()) return QString();
    const TrackFileEntry& e = entries_[row_];
    if (e.name.isEmpty()) return QString();  // the blank entry of an empty listing
    switch (c) {
        case 0:
            return e.name;
        case 1:
            return sizeText(e.size);
        case 2:
            return e.date.toDisplay();
        case 3:
            return e.time;
    }
    return QString();
}

// Moves at most to the first or the last row and returns the rows actually moved, negative when
// moving back. With 5 entries, row 3 and n = 4, the target 7 is clamped to 4 and 1 is returned. A
// cursor already past the end counts as being on the last row.
long TrackFileListModel::skip(long n) {
    if (entries_.empty()) return 0;
    const long last = static_cast<long>(entries_.size()) - 1;
    const long from = std::min(static_cast<long>(row_), last);
    const long to = std::clamp(from + n, 0L, last);
    row_ = static_cast<std::size_t>(to);
    return to - from;
}

// A bookmark beyond the list leaves the cursor on the last row and reports false.
bool TrackFileListModel::goTo(Bookmark b) {
    if (b >= entries_.size()) {
        goBottom();
        return false;
    }
    row_ = static_cast<std::size_t>(b);
    return true;
}

// The grid and both lambdas share the files model. After a delete the same model is refilled, so
// the grid needs no new model.
std::unique_ptr<rt::Form> historyWindow(const std::shared_ptr<TrackFileListModel>& files) {
    auto form = std::make_unique<rt::Form>();
    rt::Form& f = *form;
    f.title = QStringLiteral("Storico dei Tracciati IDOC");
    if (config::configExists())
        f.title += QStringLiteral(" - Codice Utente: ") +
                   rt::alltrim(config::setting(QStringLiteral("C_CODUTE"), QString()).text());
    f.icon = QStringLiteral("STO_ICO");
    // The pixel width becomes form columns; the height 524 / 17.0 is about 30.8, the value the
    // button row below is measured from.
    f.width = 920 / rt::kFormColumnPixels;
    f.height = 524 / 17.0;

    auto grid = std::make_shared<rt::Grid>(files);
    auto show = [files] { DBSTO_SHOW(files->current()); };
    // After a delete the folder is listed again and the list goes to its top.
    auto remove = [files, grid] {
        // When the delete does not happen, the listing and the cursor stay as they were.
        if (!DBSTO_DELE(files->current())) return;
        files->setEntries(DBSTO_DIR());
        grid->goTop();
    };

    rt::FormGrid list;
    list.grid = grid;
    list.row = 0.5;
    list.col = 1;
    list.width = 900;
    list.height = 380;
    list.fontPixels = 16;
    list.columnChars = {48, 20, 20, 0};
    list.onDoubleClick = show;
    // True tells the grid the key was used; any other key returns false and is left to the grid.
    list.onKey = [show, remove](int key, const QString&) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            show();
            return true;
        }
        if (key == Qt::Key_Delete) {
            remove();
            return true;
        }
        return false;
    };
    f.addGrid(std::move(list));

    // About 28.6 with the height above: the three buttons share this row, and the picture sits 1.4
    // rows above it.
    const double buttonRow = f.height - 2.2;
    rt::FormButton view;
    view.caption = QStringLiteral("&Mostra Tracciato");
    view.row = buttonRow;
    view.col = 1;
    view.width = 150;
    view.action = show;
    f.addButton(view);
    rt::FormButton del;
    del.caption = QStringLiteral("&Cancella Tracciato");
    del.row = buttonRow;
    del.col = 22;
    del.width = 150;
    del.action = remove;
    f.addButton(del);
    rt::FormButton exit = rt::exitButton(f, buttonRow, 43);
    exit.width = 80;
    f.addButton(exit);

    rt::FormImage picture;
    picture.resource = QStringLiteral("STO_GET");
    picture.row = buttonRow - 1.4;
    // Seven columns in from the window's right edge, above the buttons.
    picture.col = f.width - 7;
    picture.width = picture.height = 48;
    f.addImage(picture);
    return form;
}

// The notice only explains an empty list; the window still opens with whatever DBSTO_DIR returns.
void DBSTO_TRACK() {
    // Without a user code the list is empty whatever the folder holds: the user is told why.
    const QString missing = missingUserCodeText();
    if (!missing.isEmpty()) rt::ui().info(missing, QStringLiteral("Storico dei Tracciati IDOC"));
    auto files = std::make_shared<TrackFileListModel>(DBSTO_DIR());
    std::unique_ptr<rt::Form> form = historyWindow(files);
    rt::showForm(*form);
}

// ---- the record view --------------------------------------------------------------------

QString trackCellText(const TrackRecord& record, int k) {
    // Column 0 is the record's position; every other column k reads field k of the record.
    if (k == 0) return QString::number(record.position);
    const rt::Value v = record.field(k);
    // An empty date shows as a blank cell instead of a formatted empty date.
    if (v.isDate()) return v.date().isEmpty() ? QString() : v.date().toDisplay();
    if (v.isNumber()) {
        // Column 15 gets 4 decimals, column 28 gets 2, and every other number gets 3. A value of
        // 1.5 reads 1.5000, 1.50 and 1.500 respectively.
        const int decimals = k == 15 ? 4 : k == 28 ? 2 : 3;
        return QString::fromStdString(v.number().toFixed(decimals));
    }
    return v.text();
}

// The columns are derived once from the file's layout, so they stay fixed for the life of the
// model.
TrackViewModel::TrackViewModel(std::shared_ptr<const TrackView> view)
    : view_(std::move(view)), columns_(trackViewColumns(view_->layout)) {}

rt::ListColumn TrackViewModel::column(int c) const {
    const TrackColumn& t = columns_.at(static_cast<std::size_t>(c));
    rt::ListColumn l;
    l.header = t.header;
    l.align = t.right ? rt::CellAlign::Right : rt::CellAlign::Left;
    l.footer = t.footer;
    return l;
}

QString TrackViewModel::cell(int c) const {
    if (atEnd()) return QString();
    const TrackRecord& r = view_->records[row_];
    if (c == 38) return QString();  // the piece after the last TAB, always empty
    return trackCellText(r, c);
}

// An empty file leaves the cursor at 0, the same value the empty-list checks in skip and goTo work
// with.
void TrackViewModel::goBottom() {
    row_ = view_->records.empty() ? 0 : view_->records.size() - 1;
}

// Same clamping as the file list: the move stops at the first or last record and returns the rows
// actually moved.
long TrackViewModel::skip(long n) {
    if (view_->records.empty()) return 0;
    const long last = static_cast<long>(view_->records.size()) - 1;
    const long from = std::min(static_cast<long>(row_), last);
    const long to = std::clamp(from + n, 0L, last);
    row_ = static_cast<std::size_t>(to);
    return to - from;
}

bool TrackViewModel::goTo(Bookmark b) {
    if (b >= view_->records.size()) {
        goBottom();
        return false;
    }
    row_ = static_cast<std::size_t>(b);
    return true;
}

// A fraction from 0 to 1 of the way down the records. With 5 records on row 2 it is 2 / 4 = 0.5;
// with fewer than two records it is 0.
std::optional<double> TrackViewModel::position() const {
    if (view_->records.size() < 2) return 0.0;
    return static_cast<double>(row_) / static_cast<double>(view_->records.size() - 1);
}

std::unique_ptr<rt::Form> recordView(const QString& path,
                                     const std::shared_ptr<TrackViewModel>& model) {
    auto form = std::make_unique<rt::Form>();
    rt::Form& f = *form;
    f.title = QStringLiteral("Mostra") + QStringLiteral(" Tracciato IDOC - ") +
              QDir::toNativeSeparators(path);
    f.icon = QStringLiteral("STO_ICO");
    f.desktopWidth = 0.95;
    f.desktopHeight = 0.80;

    // Only header and A records have raw text to show; a record of any other kind does nothing.
    auto raw = [model] {
        if (model->atEnd()) return;
        const TrackRecord& r = model->view().records[model->row()];
        if (r.kind == TrackRecord::Kind::Header)
            rt::ui().info(r.raw(), QStringLiteral("Record di testa"));
        else if (r.kind == TrackRecord::Kind::A)
            rt::ui().info(r.raw(), QStringLiteral("Record A"));
    };
    // The correction works on the record under the cursor, read from the shared view; at the end
    // of the list nothing is opened.
    auto correct = [model] {
        if (!model->atEnd()) TRACK_MOD(model->view(), model->row());
    };
    rt::FormGrid grid;
    grid.grid = std::make_shared<rt::Grid>(model);
    grid.row = 0.3;
    grid.col = 0.5;
    grid.fill = true;
    grid.fontPixels = 14;
    // The widths come from the same layout that gave the model its columns, so the two lists line
    // up column by column.
    for (const TrackColumn& c : trackViewColumns(model->view().layout))
        grid.columnChars.push_back(c.width);
    // Keeps column 0, the record position, in view while the grid scrolls sideways.
    grid.frozenColumns = 1;
    grid.onDoubleClick = raw;
    grid.onRightClick = correct;
    grid.onKey = [raw](int key, const QString&) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        raw();
        return true;
    };
    f.addGrid(std::move(grid));
    return form;
}

bool DBSTO_SHOW(const TrackFileEntry& entry) {
    // The blank row of an empty history holds no file.
    if (entry.path.isEmpty()) {
        const QString missing = missingUserCodeText();
        rt::ui().info(missing.isEmpty() ? QStringLiteral("Nessun Tracciato IDOC da mostrare !")
                                        : missing);
        return false;
    }
    // No view is returned when the file cannot be read; the user is told, and no window opens.
    std::optional<TrackView> view = readTrackFile(entry.path);
    if (!view) {
        rt::ui().alert(QStringLiteral("Impossibile leggere il Tracciato IDOC\n") +
                       QDir::toNativeSeparators(entry.path) + QStringLiteral(" !"));
        return false;
    }
    // The view becomes const and shared, so the grid and TRACK_MOD read the same records and never
    // change them.
    auto model =
        std::make_shared<TrackViewModel>(std::make_shared<const TrackView>(std::move(*view)));
    std::unique_ptr<rt::Form> form = recordView(entry.path, model);
    rt::showForm(*form);
    return true;
}

// ---- the correction ---------------------------------------------------------------------

namespace {

// Any kind other than C or S is named GIACENZA.
QString kindWord(const QString& kind) {
    if (kind == QLatin1String("C")) return QStringLiteral("CARICO");
    if (kind == QLatin1String("S")) return QStringLiteral("SCARICO");
    return QStringLiteral("GIACENZA");
}

// The supplier (load) or customer (unload) of a table of the parties, when it is there.
struct Party {
    int code = 0;
    QString name, identifier;
};

// Walks the parties' table for the first row the test accepts.
std::optional<Party> findParty(const QString& kind,
                               const std::function<bool(rt::WorkArea&)>& accept) {
    // Kind C searches the suppliers' table; every other kind searches the customers' table.
    const bool load = kind == QLatin1String("C");
    const QString table = load ? QStringLiteral("FORNITO") : QStringLiteral("CLIENTI");
    // A missing table, one that cannot be opened, or one without its code and name fields gives no
    // party, without an error.
    if (!data::tableExists(table)) return std::nullopt;
    data::Table t(table);
    if (!t) return std::nullopt;
    const QString codeField = load ? QStringLiteral("CODFOR") : QStringLiteral("CODCLI");
    const QString nameField = load ? QStringLiteral("DESFOR") : QStringLiteral("DESCLI");
    if (t->fieldIndex(codeField) < 0 || t->fieldIndex(nameField) < 0) return std::nullopt;
    // The first tag is selected before the walk, so "first row" means first in that tag's order.
    t->selectTag(0);
    for (t->goTop(); !t->eof(); t->skip(1)) {
        if (!accept(*t)) continue;
        Party p;
        p.code = static_cast<int>(t->get(codeField).number().toInt());
        p.name = rt::alltrim(t->get(nameField).text());
        auto text = [&t](const char* field) {
            return t->fieldIndex(QString::fromLatin1(field)) >= 0
                       ? rt::alltrim(t->get(QString::fromLatin1(field)).text())
                       : QString();
        };
        // A supplier is identified by ACCISA, a customer by PIVA, or by CODFISC when PIVA is
        // blank. A field the table lacks reads as empty.
        p.identifier =
            load ? text("ACCISA") : (!text("PIVA").isEmpty() ? text("PIVA") : text("CODFISC"));
        return p;
    }
    return std::nullopt;
}

bool hasField(rt::WorkArea& a, const char* field) {
    return a.fieldIndex(QString::fromLatin1(field)) >= 0;
}

// A field the table lacks never matches; the stored value is trimmed before it is compared.
bool fieldIs(rt::WorkArea& a, const char* field, const QString& value) {
    return hasField(a, field) && rt::alltrim(a.get(QString::fromLatin1(field)).text()) == value;
}

// The counterpart's fields as the parties' pickers take them by name: code, name and the
// identifier the files carry.
rt::Args counterpartFields(const TrackCorrection& b) {
    // The pickers and takeCounterpartFields depend on this order: code, name, identifier.
    return {rt::Value(b.ACODNOM), rt::Value(b.ADESNOM), rt::Value(b.ACLIFOR)};
}

// The text fields come back trimmed; the code is cut to an int.
void takeCounterpartFields(TrackCorrection& b, const rt::Args& a) {
    b.ACODNOM = static_cast<int>(a[0].number().toInt());
    b.ADESNOM = rt::alltrim(a[1].text());
    b.ACLIFOR = rt::alltrim(a[2].text());
}

// The counterpart code typed in the dialog, validated by the supplier or customer picker.
bool takeCounterpart(TrackCorrection& b) {
    rt::Args a = counterpartFields(b);
    // The movement kind goes first, so SELE_NOM gets four arguments and knows which table to
    // check.
    a.insert(a.begin(), rt::Value(rt::alltrim(b.AMOV)));
    // A false result rejects the typed code and keeps the user in the field.
    if (!rt::callFunctionOn(QStringLiteral("SELE_NOM"), a, rt::Value(true)).logical()) return false;
    // The kind is skipped when copying back; values are taken only when four arguments are still
    // there.
    if (a.size() == 4) takeCounterpartFields(b, rt::Args(a.begin() + 1, a.end()));
    return true;
}

// The button beside it: the supplier or customer pick dialog.
void pickCounterpart(TrackCorrection& b, bool load) {
    rt::Args a = counterpartFields(b);
    rt::callFunctionOn(load ? QStringLiteral("SELE_FOR") : QStringLiteral("SELE_CLI"), a);
    // The picker's answer is not checked: values are copied whenever three arguments come back.
    if (a.size() == 3) takeCounterpartFields(b, a);
}

// Every label here is 150 pixels wide, so all these fields start in the same column.
int labelled(rt::Form& form, rt::FormParent page, double row, const char* label, rt::Binding var,
             int width, const QString& picture = {}, std::function<bool()> when = {},
             std::function<bool()> valid = {}) {
    return lists::SAYGET(row, QString::fromUtf8(label), 150, std::move(var), width, page, picture,
                         std::move(when), std::move(valid));
}

void besideText(rt::Form& form, rt::FormParent page, double row, double col, int width,
                std::function<QString()> text, const QString& label) {
    rt::FormField f;
    f.page = page.page;
    f.label = label;
    f.row = lists::sayGetFieldRow(row);
    f.col = col;
    f.width = width;
    f.readOnly = true;
    f.border = false;
    // The getter calls text() on each refresh, so the description follows the shared string that
    // the field's check updates. Typing is discarded, and the field never takes focus.
    f.value.get = [text] { return rt::Value(text()); };
    f.value.set = [](const rt::Value&) {};
    f.when = [] { return false; };
    form.addField(std::move(f));
}

}  // namespace

// Fills in the counterpart's code and name from the identifier the file carries. The identifier
// itself is left as it is, and no match leaves the buffer unchanged.
void findCounterpart(TrackCorrection& b) {
    const QString id = rt::alltrim(b.ACLIFOR);
    if (id.isEmpty()) return;
    const QString kind = rt::alltrim(b.AMOV);
    std::optional<Party> party;
    if (kind == QLatin1String("C")) {
        party = findParty(kind, [&](rt::WorkArea& a) { return fieldIs(a, "ACCISA", id); });
    } else if (kind == QLatin1String("S")) {
        // A customer is looked for by VAT number first, and by tax code only when no row matches.
        party = findParty(kind, [&](rt::WorkArea& a) { return fieldIs(a, "PIVA", id); });
        if (!party)
            party = findParty(kind, [&](rt::WorkArea& a) { return fieldIs(a, "CODFISC", id); });
    }
    if (!party) return;
    b.ACODNOM = party->code;
    b.ADESNOM = party->name;
}

std::unique_ptr<rt::Form> correctionDialog(TrackCorrection& b) {
    const QString kind = rt::alltrim(b.AMOV);
    const QString word = kindWord(kind);
    const double width = 92, height = 25;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, QStringLiteral("Ritrasmissione Movimento di ") + word,
                      QStringLiteral("STO_ICO"), QStringLiteral("STO"),
                      {QStringLiteral("RETTIFICA ") + QLatin1Char(' ') + word + QLatin1Char(' ')},
                      lists::RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent page = frame.parent(0);
    auto never = [] { return false; };

    // The record as it was sent: not edited.
    labelled(form, page, 0.4, "DATA REG.", rt::bind(b.ADATAREG), 90, {}, never);
    labelled(form, page, 1.6, "PROGRESSIVO RECORD N.", rt::bind(b.ARECORD), 80,
             QStringLiteral("@KE 9999999"), never);
    lists::SAYGET(0.4, QStringLiteral("PROTOCOLLO N."), -68, rt::bind(b.AIDPROT), 100, page, {},
                  never);
    lists::SAYGET(1.6, QStringLiteral("ANNO Protocollo"), -68, rt::bind(b.AIDANNO), 50, page,
                  QStringLiteral("9999"), never);
    lists::SAYGET(2.8, QStringLiteral("TIPO REGISTRO"), -68, rt::bind(b.AIDREG), 20, page, {},
                  never);

    // The movement: what the correction sends again.
    auto product = std::make_shared<QString>(SRC_ENE(b.ACODENE1));
    auto unit = std::make_shared<QString>();
    labelled(form, page, 4.2, "PRODOTTO", rt::bind(b.ACODENE1), 150, QStringLiteral("@!"), {},
             [&b, product, unit] { return SELE_ENE(b.ACODENE1, *product, *unit); });
    besideText(
        form, page, 4.2, 40, 330, [product] { return *product; }, QStringLiteral("DESENE"));
    double row = 5.4;
    // The equivalent product adds a row, so every field below moves down 1.2 rows.
    if (b.LENE2) {
        auto equivalent = std::make_shared<QString>(SRC_ENE(b.ACODENE2));
        labelled(form, page, row, "Prod.Equivalente", rt::bind(b.ACODENE2), 150,
                 QStringLiteral("@!"), {},
                 [&b, equivalent, unit] { return SELE_ENE(b.ACODENE2, *equivalent, *unit, true); });
        besideText(
            form, page, row, 40, 330, [equivalent] { return *equivalent; },
            QStringLiteral("DESENE2"));
        row += 1.2;
    }
    // Only loads and unloads have a reason and a counterpart; a stock record skips these rows.
    if (kind == QLatin1String("C") || kind == QLatin1String("S")) {
        auto reason = std::make_shared<QString>(SRC_CAU(kind, b.ACODCAU));
        const bool load = kind == QLatin1String("C");
        labelled(form, page, row, load ? "Causale CARICO" : "Causale SCARICO", rt::bind(b.ACODCAU),
                 50, QStringLiteral("999"), {},
                 [&b, kind, reason] { return SELE_CAU(kind, b.ACODCAU, *reason); });
        besideText(
            form, page, row, 33, 380, [reason] { return *reason; }, QStringLiteral("DESCAU"));
        row += 1.2;
        labelled(form, page, row, load ? "Fornitore" : "CLIENTE", rt::bind(b.ACODNOM), 60,
                 QStringLiteral("@E 999,999"), {}, [&b] { return takeCounterpart(b); });
        // The button stands where the field's label would: it opens the pick dialog.
        rt::FormButton party;
        party.page = page.page;
        party.caption = load ? QStringLiteral("Fornitore") : QStringLiteral("CLIENTE");
        // The button takes the row of the label just added for the counterpart field, and that
        // label is then removed, so the button stands in its place.
        party.row = form.labels.back().row;
        party.width = 90;
        // Puts the 90-pixel button so that its right edge is 0.6 columns to the left of where the
        // 150-pixel label area ends.
        party.col = 150 / rt::kFormColumnPixels - party.width / rt::kFormColumnPixels - 0.6;
        form.labels.pop_back();
        // The refresh redraws the bound fields and the name beside them after the picker changed
        // the buffer.
        party.action = [&b, &form, load] {
            pickCounterpart(b, load);
            form.refresh();
        };
        form.addButton(party);
        besideText(
            form, page, row, 33, 380, [&b] { return b.ADESNOM; }, QStringLiteral("DESNOM"));
        row += 1.2;
        besideText(
            form, page, row, 19, 300, [&b] { return b.ACLIFOR; }, QStringLiteral("CLIFOR"));
        row += 1.2;
    }
    auto document = std::make_shared<QString>(SRC_TDC(b.ACODTDC));
    labelled(form, page, row, "Tipo Documento", rt::bind(b.ACODTDC), 40, QStringLiteral("@!"), {},
             [&b, document] { return SELE_TDC(b.ACODTDC, *document, true); });
    besideText(
        form, page, row, 30, 380, [document] { return *document; }, QStringLiteral("DESTDC"));
    row += 1.2;
    labelled(form, page, row, "DATA DOC.", rt::bind(b.ADOCDEL), 90);
    lists::SAYGET(row, QStringLiteral("DOCUMENTO NR."), -80, rt::bind(b.ADOCNUM), 200, page,
                  QStringLiteral("@K"));
    row += 1.4;
    // The same check runs after each of the three fields and gets all three values together:
    // kilograms, litres and density.
    auto complete = [&b] { return CALC_KGLT(b.AQTAKG, b.AQTALT, b.ADENSITA, true); };
    labelled(form, page, row, "Quantità in KG.", rt::bind(b.AQTAKG), 110,
             QStringLiteral("9999999.999"), {}, complete);
    row += 1.2;
    labelled(form, page, row, "Quantità in LT. 15°", rt::bind(b.AQTALT), 110,
             QStringLiteral("9999999.999"), {}, complete);
    row += 1.2;
    labelled(form, page, row, "Densità Quantità in LT. 15°", rt::bind(b.ADENSITA), 60,
             QStringLiteral("9.9999"), {}, complete);
    row += 1.4;
    labelled(form, page, row, "NOTE", rt::bind(b.ANOTE), 400);
    row += 1.6;

    // Both boxes share one row, at columns 2 and 32, and each is bound to its flag in the buffer.
    rt::FormField del;
    del.kind = rt::FormField::Kind::Check;
    del.page = page.page;
    del.label = del.caption = QStringLiteral("Inviare la cancellazione");
    del.row = lists::sayGetFieldRow(row);
    del.col = 2;
    del.width = 220;
    del.value = rt::bind(b.ANODEL);
    form.addField(std::move(del));
    rt::FormField ins;
    ins.kind = rt::FormField::Kind::Check;
    ins.page = page.page;
    ins.label = ins.caption = QStringLiteral("Inviare l'inserimento");
    ins.row = lists::sayGetFieldRow(row);
    ins.col = 32;
    ins.width = 220;
    ins.value = rt::bind(b.ANOINS);
    form.addField(std::move(ins));

    // With a height of 25 this is row 23.2.
    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton create;
    create.caption = QStringLiteral("&CREA TRACCIATO DI RETTIFICA");
    create.validatesFields = true;
    create.row = buttonRow;
    create.col = 1;
    create.width = 220;
    // Closing with 1 is the result TRACK_MOD takes as "create the correction". The exit button is
    // any other result.
    create.action = [&form] { form.close(1); };
    form.addButton(create);
    form.addButton(rt::exitButton(form, buttonRow, 30));
    form.openValuesAccepted = true;
    return std::move(frame.dialog);
}

// The buffer is local and the dialog's fields refer to it, so both must live until TRACK2_MOD has
// read it.
bool TRACK_MOD(const TrackView& view, std::size_t index) {
    if (index >= view.records.size()) return false;
    const TrackRecord& record = view.records[index];
    // A refused record stops here with a fixed message, before any buffer or dialog is made.
    if (!correctionRefusal(record).isEmpty()) {
        rt::ui().stop(kCorrectionRefused);
        return false;
    }
    TrackCorrection buffer = correctionBuffer(record);
    // Runs before the dialog opens, so the counterpart's code and name are already shown when it
    // appears.
    findCounterpart(buffer);
    std::unique_ptr<rt::Form> dialog = correctionDialog(buffer);
    if (rt::showForm(*dialog) != 1) return false;
    return TRACK2_MOD(record, buffer);
}

bool TRACK2_MOD(const TrackRecord& record, const TrackCorrection& buffer) {
    const int parts = correctionParts(buffer);
    // With no part to send, no folder is made and no transmission number is taken.
    if (parts == 0) {
        rt::ui().alert(kNoCorrectionParts);
        return false;
    }
    const QString title = QStringLiteral("Tracciato E.D.I. Accise ");
    const QString folder = makeTrackFolder(kTrackFolder);
    if (folder.isEmpty()) {
        rt::ui().alert(QStringLiteral("Impossibile creare la cartella ") +
                       QDir::toNativeSeparators(trackFolder(kTrackFolder)) + QStringLiteral(" !"));
        return false;
    }
    const int proposed = proposedTransmission();
    // The proposed number is passed as both arguments; with no number taken, the function returns
    // false without a message of its own.
    const std::optional<Transmission> number = takeTransmission(proposed, proposed);
    if (!number) return false;
    const config::Settings settings = config::Settings::read();
    const rt::Date today = rt::Date::today();
    const QString fileName = TRK_FILE(settings, today, number->number);
    const QString path = folder + fileName;
    // Open, write and finish run in turn, and the first error skips the steps after it.
    PendingTrackFile file(path);
    QString error = file.open();
    if (error.isEmpty()) error = file.write(correctionFile(record, buffer, fileName, settings));
    if (error.isEmpty()) error = file.finish();
    if (!error.isEmpty()) {
        // On any error the partial file is discarded and the number is given back, so a failed
        // write does not use up a transmission number.
        file.discard();
        giveBackTransmission(*number);
        rt::ui().alert(error, title);
        return false;
    }
    // Field 2 is the register code and field 9 goes trimmed into the check titles; today's date
    // serves as both dates.
    const QString code = record.field(2).text();
    const TrackCheckTitles titles{code, rt::alltrim(record.field(9).text()), path, today, today};
    // A rejected file returns false here, before the success message and before the hand-over.
    if (!acceptTrackFile(file, titles,
                         QStringLiteral("ATTENZIONE: DATI OBBLIGATORI MANCANTI NELLA GENERAZIONE "
                                        "DEL TRACCIATO DI CORREZIONE !"),
                         title, *number))
        return false;
    rt::ui().info(QStringLiteral("TRACCIATO TELEMATICO DI CORREZIONE MOVIMENTO") + kCr +
                      QStringLiteral("DEL REGISTRO ") + rt::alltrim(code) +
                      QStringLiteral(" GENERATO CON SUCCESSO.") + kCr + kCr +
                      QStringLiteral("Il file del tracciato è stato creato in ") +
                      QDir::toNativeSeparators(path) + kCr + kCr +
                      QStringLiteral("IL TRACCIATO CONTIENE ") + QString::number(parts) +
                      QStringLiteral(" RECORDS") + kCr,
                  title);
    // Copies the new file into the signing program's folder and starts that program; OPEN_FIRMA
    // always returns true, so its result is not used.
    OPEN_FIRMA(path);
    // Environment 2 opens the upload page of the real telematic service, where the user sends the
    // signed file.
    OPEN_EDI(2);
    return true;
}

}  // namespace excise
