/*
 * Drives the goods-receipt dialog. LoadDialog lays out the header fields, the line grid of a
 * LoadLineEditor, four read-only totals and four buttons over one LoadDocument, which it
 * references but does not own. The header's valid handlers carry the flow: the supplier search
 * runs MCAR_FOR, the document number runs MCAR_CHK_NUMBER to fill the stored key, and leaving the
 * document date runs MCAR_CHK_DATE, which replaces header and lines with the stored receipt. The
 * supplier list button reaches the same load through MCAR_RCH. Saving maps every grid row back to
 * warehouse lines for MCAR_SALVA, and loadDocumentForm keeps the dialog alive as the form's user
 * data.
 */
#include "sales/invoices/LoadDocument.h"

#include <algorithm>
#include <map>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "parties/Suppliers.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "shell/Operators.h"
#include "warehouse/OpeningStock.h"

namespace sales {

namespace {

// The large font of the TOTALE CARICO field; the other totals keep the form's font.
const rt::FormFont kLoadTotalFont{QStringLiteral("Lucida Console"), 22, false};

// The stored receipt's lines into the grid, 20 blank lines after them.
void takeStoredLines(LoadDocument& doc, const std::vector<warehouse::LoadLine>& lines) {
    // The grid is replaced, not merged: every line being edited is dropped before the stored ones
    // are copied in, and the IMP of a stored line becomes the IMPORTO of its row.
    doc.rows.clear();
    for (const warehouse::LoadLine& l : lines) {
        LoadGridRow r;
        r.CODART = l.CODART;
        r.DESART = l.DESART;
        r.QT = l.QT;
        r.PU = l.PU;
        r.SCO = l.SCO;
        r.IMPORTO = l.IMP;
        r.CODIVA = l.CODIVA;
        r.UM = l.UM;
        r.QTKG = l.QTKG;
        r.QTLT15 = l.QTLT15;
        r.DENS15 = l.DENS15;
        r.DENSAM = l.DENSAM;
        doc.rows.push_back(r);
    }
    // The blank rows after the stored lines leave room to add lines to a reopened receipt.
    appendBlankLoadRows(doc.rows, 20);
}

// Loads the receipt of the document's supplier with this date and number.
bool loadReceipt(LoadDocument& doc, const rt::Date& date, const QString& number) {
    warehouse::LoadHeader h;
    std::vector<warehouse::LoadLine> lines;
    // Returns false before touching doc when nothing is stored for this supplier, date and number,
    // so a failed lookup leaves the lines being edited as they are.
    if (!warehouse::loadStoredReceipt(doc.h.ACODFOR, date, number, h, lines)) return false;
    // The stored header replaces the whole header; the supplier name already shown is kept only
    // when the stored one is blank.
    const QString shown = doc.h.ADESFOR;
    doc.h = h;
    if (rt::isBlank(doc.h.ADESFOR)) doc.h.ADESFOR = shown;
    takeStoredLines(doc, lines);
    return true;
}

// The reverse of takeStoredLines: every grid row, blank rows included, becomes a warehouse line,
// with IMPORTO written as IMP.
std::vector<warehouse::LoadLine> postingLines(const LoadRows& rows) {
    std::vector<warehouse::LoadLine> out;
    out.reserve(rows.size());
    for (const LoadGridRow& r : rows) {
        warehouse::LoadLine l;
        l.CODART = r.CODART;
        l.DESART = r.DESART;
        l.QT = r.QT;
        l.PU = r.PU;
        l.SCO = r.SCO;
        l.IMP = r.IMPORTO;
        l.CODIVA = r.CODIVA;
        l.UM = r.UM;
        l.QTKG = r.QTKG;
        l.QTLT15 = r.QTLT15;
        l.DENS15 = r.DENS15;
        l.DENSAM = r.DENSAM;
        out.push_back(l);
    }
    return out;
}

// The header names the stored receipt already loaded: its fields checked again (a save checks
// the fields filled in from the list) must not load it over the lines being edited.
bool showsLoadedReceipt(const LoadDocument& doc) {
    // True only when AMODO is 2 and the supplier, document date and trimmed number all equal the O
    // fields, the key MCAR_CHK_NUMBER records; trimming lets a padded "12   " match "12".
    const warehouse::LoadHeader& h = doc.h;
    return h.AMODO == 2 && h.OCODFOR == h.ACODFOR && h.OCARDEL == h.ACARDEL &&
           rt::alltrim(h.OCARNUM) == rt::alltrim(h.ACARNUM);
}

// Places a caption on the given row and a read-only, right-aligned field bound to var on the row
// below, and returns the field's index so the caller can restyle it.
int loadTotalField(rt::Form& form, double row, double col, const QString& label, rt::Decimal& var,
                   const QString& picture, int width) {
    rt::FormLabel l;
    l.text = label;
    l.row = lists::SAY_R(row);
    l.col = col;
    form.addLabel(l);
    rt::FormField f;
    f.label = label;
    f.row = lists::sayGetFieldRow(row + 1);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = rt::bind(var);
    f.picture = picture;
    f.align = rt::Align::Right;
    f.readOnly = true;
    return form.addField(f);
}

class LoadDialog {
  public:
    // The line editor is shared: the grid's key handler holds its own copy of the pointer, so the
    // editor lives as long as either holder.
    LoadDialog(rt::Form& form, LoadDocument& doc, LoadSaveAction save, LineServices services)
        : form_(form), doc_(doc), save_(std::move(save)) {
        lines_ = std::make_shared<LoadLineEditor>(doc_.rows, doc_.totals, std::move(services));
    }

    // Builds in screen order: header, grid (whose index grid_ the date field and list button later
    // focus), totals bound to doc_.totals, then buttons. The final recompute fills the totals
    // before the form is shown.
    void build() {
        form_.title = QStringLiteral("CARICO MAGAZZINO");
        form_.icon = QStringLiteral("CAR_ICO");
        form_.width = 116;
        form_.height = 37;
        headerFields();
        grid_ = addGrid();
        const int kg = loadTotalField(form_, 30, 2, QStringLiteral("TOTALE PESO KG"),
                                      doc_.totals.ATOTKG, QStringLiteral("99999.999"), 120);
        loadTotalField(form_, 30, 30, QStringLiteral("IMPONIBILE"), doc_.totals.ATOTIMP, rt::PC_IMP,
                       170);
        loadTotalField(form_, 30, 58, QStringLiteral("IMPOSTA"), doc_.totals.ATOTIVA, rt::PC_IMP,
                       170);
        const int total = loadTotalField(form_, 30, 86, QStringLiteral("TOTALE CARICO"),
                                         doc_.totals.ATOTFAT, rt::PC_IMP, 200);
        // Only the grand total gets the large font and a taller box, reached through the index
        // loadTotalField returned.
        form_.fields[static_cast<std::size_t>(total)].font = kLoadTotalFont;
        form_.fields[static_cast<std::size_t>(total)].height = 26;
        (void)kg;
        buttons();
        form_.firstFocusField = 0;
        // Refreshes the form only while it is open, since recompute also runs inside build, before
        // the form is shown.
        lines_->setRefresh([this] {
            if (form_.isOpen()) form_.refresh();
        });
        lines_->recompute();
    }

  private:
    void headerFields() {
        rt::FormParent root = form_.root();
        const int date = lists::SAYGET(
            0.5, QStringLiteral("DATA CARICO"), 100, rt::bind(doc_.h.ADATACAR), 90, root, {}, {},
            [this] {
                // The load date is required; validEveryLeave below runs this check at every leave,
                // so an empty date blocks moving on each time.
                if (!doc_.h.ADATACAR.isEmpty()) return true;
                rt::ui().alert(QStringLiteral("Indicare la data di carico !"), rt::PRG_TIT);
                return false;
            });
        form_.fields[static_cast<std::size_t>(date)].validEveryLeave = true;
        const int search =
            lists::SAYGET(0.5, QStringLiteral("FORNITORE"), -50, rt::bind(doc_.ASRCFOR), 70, root,
                          QStringLiteral("@!"), {}, [this] {
                              // The text may be a code or a name of up to 6 characters; a supplier
                              // found or picked rewrites it to its code, and the refresh shows the
                              // new name.
                              const bool found = MCAR_FOR(doc_);
                              form_.refresh();
                              return found;
                          });
        form_.fields[static_cast<std::size_t>(search)].length = 6;
        rt::FormField name;
        name.label = QStringLiteral("Ragione Sociale");
        name.row = lists::sayGetFieldRow(0.5);
        name.col = 51;
        name.width = 420;
        name.height = rt::GET_H;
        name.value = rt::bind(doc_.h.ADESFOR);
        name.readOnly = true;
        form_.addField(name);

        const int number =
            lists::SAYGET(2.2, QStringLiteral("NUM. DOC."), 100, rt::bind(doc_.h.ACARNUM), 120,
                          root, QStringLiteral("@K!"), {}, [this] {
                              // While the number still names the receipt already loaded, it is not
                              // looked up again, so its O key stays. Otherwise MCAR_CHK_NUMBER
                              // fills the dates and invoice of the first stored receipt with that
                              // number, or clears the document date. A blank number cannot be
                              // left.
                              if (!showsLoadedReceipt(doc_)) MCAR_CHK_NUMBER(doc_);
                              form_.refresh();
                              return !rt::isBlank(doc_.h.ACARNUM);
                          });
        form_.fields[static_cast<std::size_t>(number)].length = 15;
        const int docDate = lists::SAYGET(2.2, QStringLiteral("DATA DOC."), -50,
                                          rt::bind(doc_.h.ACARDEL), 90, root, {}, {}, [this] {
                                              // An empty date, as MCAR_CHK_NUMBER leaves when no
                                              // receipt has the number, keeps the cursor here. A
                                              // stored receipt with this date and number is loaded
                                              // over the grid, and the editor restarts at the
                                              // first row; focus then moves to the grid either
                                              // way.
                                              if (doc_.h.ACARDEL.isEmpty()) return false;
                                              if (!showsLoadedReceipt(doc_) && MCAR_CHK_DATE(doc_))
                                                  lines_->reset();
                                              form_.refresh();
                                              form_.focusGrid(grid_);
                                              return true;
                                          });
        // Checked at every leave: the date the number filled in is left as it is, and leaving
        // it must load that receipt. A receipt already loaded is not loaded again over the
        // lines being edited (showsLoadedReceipt).
        form_.fields[static_cast<std::size_t>(docDate)].validEveryLeave = true;
        const int invoice =
            lists::SAYGET(2.2, QStringLiteral("NUM. FATT."), -80, rt::bind(doc_.h.AFATNUM), 130,
                          root, QStringLiteral("@K!"));
        form_.fields[static_cast<std::size_t>(invoice)].length = 15;
        lists::SAYGET(2.2, QStringLiteral("DATA FATT."), -105, rt::bind(doc_.h.AFATDEL), 90, root);
    }

    int addGrid() {
        rt::FormGrid g;
        g.grid = lines_->grid();
        g.row = 4.4;
        g.col = 0.5;
        g.width = 905;
        g.height = 330;
        g.fontPixels = 17;
        // Widths come in characters and are rounded half up: 23.5 gives 24, 3.1 gives 3.
        for (const LineGridColumn& c : loadGridColumns())
            g.columnChars.push_back(static_cast<int>(c.width + 0.5));
        auto editor = lines_;
        // The handler captures its own shared pointer to the editor, not the dialog, so it stays
        // callable as long as the grid holds it.
        g.onKey = [editor](int key, const QString& text) { return editor->MCAR_KEY(key, text); };
        return form_.addGrid(std::move(g));
    }

    void buttons() {
        rt::FormButton save;
        save.caption = QStringLiteral("&REGISTRA CARICO MAGAZZINO");
        save.row = 33.8;
        save.col = 2;
        save.width = 230;
        save.height = 26;
        save.validatesFields = true;
        save.action = [this] { saveDocument(); };
        form_.addButton(save);
        // The other buttons are copies of save with caption, column, width and action changed, so
        // they share its row and height; only save validates the fields first, and exit is marked
        // as the cancel button.
        rt::FormButton labels = save;
        labels.caption = QStringLiteral("&STAMPA ETICHETTE");
        labels.col = 34;
        labels.width = 160;
        labels.validatesFields = false;
        labels.action = [this] { printLabels(); };
        form_.addButton(labels);
        rt::FormButton list = labels;
        list.caption = QStringLiteral("Lista Carichi Fornitore");
        list.col = 57;
        list.width = 180;
        list.action = [this] {
            // A receipt chosen from the list replaces the grid, so the editor restarts at the top
            // before the form is redrawn and the grid focused; no choice leaves everything as it
            // was.
            if (MCAR_RCH(doc_)) {
                lines_->reset();
                form_.refresh();
                form_.focusGrid(grid_);
            }
        };
        form_.addButton(list);
        rt::FormButton exit = list;
        exit.caption = QStringLiteral("&ESCI");
        exit.col = 100;
        exit.width = 110;
        exit.cancel = true;
        exit.action = [this] { leave(); };
        form_.addButton(exit);
    }

    void saveDocument() {
        // Totals are recomputed first so the ATOTFAT the save receives matches the lines. A
        // missing or failing save keeps the dialog open; success marks the document saved and
        // closes with 1, where exit closes with 0.
        lines_->recompute();
        if (!save_ || !save_(doc_)) return;
        doc_.saved = true;
        form_.close(1);
    }

    // The labels of the lines with an item, printed by the stock views when they are there:
    // five values a line (code, description, quantity, unit, kilograms).
    void printLabels() {
        const QString name = QStringLiteral("STA_ETI");
        // Without a registered STA_ETI the user is told and nothing is printed.
        if (!rt::hasFunction(name)) {
            rt::ui().alert(QString::fromUtf8("La stampa delle etichette non è disponibile."),
                           rt::PRG_TIT);
            return;
        }
        rt::Args a;
        // Values go out in grid order, five per row, so the callee reads them in groups of five.
        for (const LoadGridRow& r : doc_.rows) {
            a.push_back(rt::Value(r.CODART));
            a.push_back(rt::Value(r.DESART));
            a.push_back(rt::Value(r.QT));
            a.push_back(rt::Value(r.UM));
            a.push_back(rt::Value(r.QTKG));
        }
        rt::callFunction(name, a);
    }

    void leave() {
        if (!rt::ui().yesNo(QStringLiteral("Uscire da Carico Magazzino ?"), rt::PRG_TIT, false))
            return;
        form_.close(0);
    }

    // Form and document are held by reference and must outlive the dialog; loadDocumentForm ties
    // the dialog's life to the form through its user data.
    rt::Form& form_;
    LoadDocument& doc_;
    LoadSaveAction save_;
    std::shared_ptr<LoadLineEditor> lines_;
    // Index of the line grid in the form, -1 until addGrid runs.
    int grid_ = -1;
};

// The supplier with this code (tag 1) or the first whose name begins with the text (tag 2).
bool supplierByCodeOrName(const QString& text, int& code, QString& name) {
    // An empty text or a missing supplier table finds nothing, which sends MCAR_FOR to the pick
    // list.
    if (text.isEmpty() || !data::tableExists(parties::kSupplierTable)) return false;
    data::Table t(parties::kSupplierTable);
    if (!t) return false;
    const long long number = rt::Decimal::parseOrZero(text.toStdString()).toInt();
    const QString upper = text.toUpper();
    // A text whose value is not 0 is taken as a code: "42" seeks code 42 on tag 1 and must land
    // exactly on it. Otherwise the text in capitals is sought on the name tag, and the landing row
    // must begin with it, so "ros" finds a name beginning "ROS".
    if (number != 0) {
        t->selectTag(1);
        t->seek(rt::Value(number), false);
        if (t->eof() || t->get(QStringLiteral("CODFOR")).number().toInt() != number) return false;
    } else {
        t->selectTag(2);
        t->seek(rt::Value(upper), true);
        if (t->eof() || !t->get(QStringLiteral("DESFOR")).text().startsWith(upper)) return false;
    }
    code = static_cast<int>(t->get(QStringLiteral("CODFOR")).number().toInt());
    // The name is right-trimmed for display.
    name = rt::rtrim(t->get(QStringLiteral("DESFOR")).text());
    return true;
}

// The distinct receipts of a supplier with what their first row says.
struct ReceiptEntry {
    QString number;
    rt::Date date, invoiceDate, registration;
    QString invoice;
};

std::vector<ReceiptEntry> supplierReceipts(int supplier) {
    // Keyed by the document date's dtos text and the trimmed number, so each receipt appears once
    // however many rows it has, with the values of its first row on the tag. Numbers order as
    // text: on one date "10" comes before "9".
    std::map<std::pair<QString, QString>, ReceiptEntry> found;
    if (!data::tableExists(warehouse::kLoadTable)) return {};
    data::Table t(warehouse::kLoadTable);
    if (!t) return {};
    t->selectTag(warehouse::kLoadDocumentTag);
    // The code is right-justified to 6 places for the seek, and the loop stops at the first row of
    // another supplier.
    t->seek(rt::Value(QString::number(supplier).rightJustified(6, QLatin1Char(' '))), true);
    for (; !t->eof() && t->get(warehouse::loadf::CODFOR).number().toInt() == supplier; t->skip()) {
        ReceiptEntry e;
        e.number = rt::alltrim(t->get(warehouse::loadf::CARNUM).text());
        e.date = t->get(warehouse::loadf::CARDEL).date();
        const std::pair<QString, QString> key{QString::fromStdString(e.date.dtos()), e.number};
        if (found.count(key)) continue;
        e.invoice = rt::alltrim(t->get(warehouse::loadf::FATNUM).text());
        e.invoiceDate = t->get(warehouse::loadf::FATDEL).date();
        e.registration = t->get(warehouse::loadf::DATAREG).date();
        found.emplace(key, e);
    }
    std::vector<ReceiptEntry> out;
    for (auto& [key, e] : found) out.push_back(e);
    return out;  // by document date, then number
}

}  // namespace

bool MCAR_FOR(LoadDocument& doc) {
    // The text is trimmed first; when the direct lookup fails the supplier pick list opens, and a
    // pick that returns false leaves the header unchanged.
    const QString text = rt::alltrim(doc.ASRCFOR);
    int code = 0;
    QString name;
    if (!supplierByCodeOrName(text, code, name)) {
        parties::SupplierPick pick;
        if (!parties::FOR_SEL(text, pick)) return false;
        code = pick.ACODFOR;
        name = rt::rtrim(pick.ADESFOR);
    }
    doc.h.ACODFOR = code;
    doc.h.ADESFOR = name;
    // The search text becomes the code left-aligned in 6 characters: code 42 shows as "42    ".
    doc.ASRCFOR = rt::padRight(QString::number(code), 6);
    return true;
}

void MCAR_CHK_NUMBER(LoadDocument& doc) {
    const QString wanted = rt::alltrim(doc.h.ACARNUM);
    // Receipts come in date order, so when one number is stored under several dates the earliest
    // wins. A match copies its stored values and records supplier, date and number as the O key
    // that showsLoadedReceipt compares.
    for (const ReceiptEntry& e : supplierReceipts(doc.h.ACODFOR)) {
        if (e.number != wanted) continue;
        doc.h.ACARDEL = e.date;
        doc.h.AFATNUM = e.invoice;
        doc.h.AFATDEL = e.invoiceDate;
        doc.h.ADATACAR = e.registration;
        doc.h.OCODFOR = doc.h.ACODFOR;
        doc.h.OCARDEL = e.date;
        doc.h.OCARNUM = e.number;
        return;
    }
    // No match clears the document date, so the document-date field cannot be left until a date is
    // typed.
    doc.h.ACARDEL = rt::Date();
}

bool MCAR_CHK_DATE(LoadDocument& doc) {
    return loadReceipt(doc, doc.h.ACARDEL, doc.h.ACARNUM);
}

bool MCAR_RCH(LoadDocument& doc) {
    // A supplier code of 0 means none has been chosen yet.
    if (doc.h.ACODFOR == 0) {
        rt::ui().alert(QStringLiteral("NESSUN FORNITORE SELEZIONATO !"), rt::PRG_TIT);
        return false;
    }
    const std::vector<ReceiptEntry> receipts = supplierReceipts(doc.h.ACODFOR);
    if (receipts.empty()) {
        rt::ui().alert(QStringLiteral("NESSUN CARICO MAGAZZINO TROVATO !"), rt::PRG_TIT);
        return false;
    }
    std::vector<QStringList> rows;
    // One list row per receipt, the supplier name repeated on each.
    for (const ReceiptEntry& e : receipts)
        rows.push_back({rt::rtrim(doc.h.ADESFOR), e.number, e.date.toDisplay(), e.invoice,
                        e.invoiceDate.toDisplay()});
    const int chosen = lists::XARR_SEL(
        rows,
        {{QStringLiteral("Fornitore"), 36},
         {QStringLiteral("Doc. N."), 16},
         {QStringLiteral("Doc. Del"), 16},
         {QStringLiteral("Fatt. N."), 16},
         {QStringLiteral("Fatt. Del"), 16}},
        std::nullopt, QStringLiteral("Elenco Carichi - ") + rt::rtrim(doc.h.ADESFOR));
    // The selection is 1-based; any value outside 1..count, such as 0, loads nothing.
    if (chosen < 1 || chosen > static_cast<int>(receipts.size())) return false;
    const ReceiptEntry& e = receipts[static_cast<std::size_t>(chosen - 1)];
    return loadReceipt(doc, e.date, e.number);
}

std::unique_ptr<rt::Form> loadDocumentForm(LoadDocument& doc, LoadSaveAction save,
                                           LineServices services) {
    auto form = std::make_unique<rt::Form>();
    // The dialog's handlers capture its this pointer, so it is kept in the form's user data after
    // build and stays alive with the form.
    auto dialog = std::make_shared<LoadDialog>(*form, doc, std::move(save), std::move(services));
    dialog->build();
    form->userData = dialog;
    return form;
}

bool saveLoadDocument(LoadDocument& doc) {
    // Every grid row is posted, and ATOTFAT is taken as it stands, so the totals must be current;
    // the dialog recomputes them just before calling this.
    std::vector<warehouse::LoadLine> lines = postingLines(doc.rows);
    return warehouse::MCAR_SALVA(doc.h, lines, doc.totals.ATOTFAT);
}

void MCAR_MAG() {
    // Without the operator's rights nothing opens.
    if (!shell::OPE_ALLOWED()) return;
    LoadDocument doc;
    // A new receipt starts dated today with 40 blank lines, while a reopened one gets 20 after its
    // own.
    doc.h.ADATACAR = rt::Date::today();
    appendBlankLoadRows(doc.rows, 40);
    // doc is local and the form's dialog holds a reference to it, so both live only within this
    // call.
    std::unique_ptr<rt::Form> form = loadDocumentForm(doc, saveLoadDocument);
    rt::showForm(*form);
}

void registerLoadDocument() {
    // Arguments are ignored and the call always reports true, whatever happened in the dialog.
    rt::registerFunction(QStringLiteral("MCAR_MAG"), [](const rt::Args&) {
        MCAR_MAG();
        return rt::Value(true);
    });
}

}  // namespace sales
