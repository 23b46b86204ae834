/*
 * Runs the "SCARICO MAGAZZINO" dialog from start to save. MSCA_MAG checks the operator's rights,
 * lets the user pick a customer, and fills the header with that customer and today's date. It adds
 * blank rows and shows the form that issueDocumentForm builds. IssueDialog lays out the address
 * block, the number, letter and date fields, the line grid with five totals, and three buttons.
 * &SCARICA recomputes the lines, turns them into posting rows and passes them to the save
 * function. The default save copies the header into an IssueHeader and calls BAN_REG.
 */
#include "sales/invoices/IssueDocument.h"

#include "config/Settings.h"
#include "lists/Dialogs.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Ui.h"
#include "sales/invoices/LineEditor.h"
#include "sales/invoices/VatRates.h"
#include "shell/Operators.h"
#include "warehouse/IssueSave.h"

namespace sales {

namespace {

constexpr rt::Rgb kIssueNavy{0, 0, 128};
const rt::FormFont kIssueAddressFont{QStringLiteral("Lucida Console"), 20, false};

// One posting row per document row, in the same order; each field is copied as it stands, and
// IMPORTO goes into IMP.
std::vector<warehouse::PostingRow> issuePostingRows(const MOV_X& rows) {
    std::vector<warehouse::PostingRow> out;
    out.reserve(rows.size());
    for (const DocumentRow& r : rows) {
        warehouse::PostingRow p;
        p.CODART = r.CODART;
        p.DESART = r.DESART;
        p.QT = r.QT;
        p.PU = r.PU;
        p.IMP = r.IMPORTO;
        p.QTKG = r.QTKG;
        p.QTLT15 = r.QTLT15;
        p.DENS15 = r.DENS15;
        p.DENSAM = r.DENSAM;
        p.UM = r.UM;
        p.CODIVA = r.CODIVA;
        out.push_back(p);
    }
    return out;
}

// The label goes on the given row and the field one row below it, in the same column. The returned
// handle lets the line grid refresh the field whenever the totals change.
int issueTotalField(rt::Form& form, double row, double col, const QString& label, rt::Decimal& var,
                    const QString& picture, bool editable) {
    rt::FormLabel l;
    l.page = -1;
    l.text = label;
    l.row = lists::SAY_R(row);
    l.col = col;
    form.addLabel(l);
    rt::FormField f;
    f.label = label;
    f.row = lists::sayGetFieldRow(row + 1);
    f.col = col;
    f.width = 150;
    f.height = rt::GET_H;
    f.value = rt::bind(var);
    f.picture = picture;
    f.align = rt::Align::Right;
    f.readOnly = !editable;
    return form.addField(f);
}

class IssueDialog {
  public:
    IssueDialog(rt::Form& form, IssueDocument& doc, IssueSave save)
        : form_(form), doc_(doc), save_(std::move(save)) {}

    void build() {
        form_.title = QStringLiteral("SCARICO MAGAZZINO");
        form_.icon = QStringLiteral("BAN_ICO");
        form_.width = 116;
        form_.height = 37;
        addressBlock();
        documentFields();
        form_.pages = {QStringLiteral(" Articoli ")};
        form_.folder = {7.2, 1, 29.5, 115};
        // Whatever string the editor reports through this callback is stored in doc_.b.ADASENE.
        lines_ = std::make_shared<LineEditor>(doc_.rows, doc_.b,
                                              [this](const QString& nc) { doc_.b.ADASENE = nc; });
        const int taxable = issueTotalField(form_, 30, 2, QStringLiteral("IMPONIBILE"),
                                            doc_.b.ATOTIMP, rt::PC_IMP, false);
        const int vat = issueTotalField(form_, 30, 24, QStringLiteral("IMPOSTA"), doc_.b.ATOTIVA,
                                        rt::PC_IMP, false);
        const int total = issueTotalField(form_, 30, 46, QStringLiteral("TOTALE SCARICO"),
                                          doc_.b.ATOTFAT, rt::PC_IMP, false);
        const int kilograms = issueTotalField(form_, 30, 70, QStringLiteral("TOTALE PESO KG"),
                                              doc_.b.ATOTKG, QStringLiteral("999999.99"), false);
        // Of the five totals, only the package count can be edited by hand.
        const int packages = issueTotalField(form_, 30, 92, QStringLiteral("TOTALE COLLI"),
                                             doc_.b.ATOTCOL, QStringLiteral("999999"), true);
        // The five handles are passed in this order: taxable, VAT, total, weight, packages.
        attachLineGrid(
            form_,
            {.page = 0, .row = 0.5, .col = 0.5, .width = 905, .height = 330, .fontPixels = 16},
            lines_, {taxable, vat, total, kilograms, packages});
        buttons();
    }

  private:
    void addressBlock() {
        for (int i = 0; i < 5; ++i) {
            rt::FormField f;
            // The five address lines sit 1.15 rows apart: 0.4, 1.55, 2.7, 3.85, 5.0.
            f.row = 0.4 + i * 1.15;
            f.col = 2;
            f.width = 560;
            f.height = 20;
            f.value = rt::bind(doc_.customer.NCL[static_cast<std::size_t>(i)]);
            f.readOnly = true;
            f.border = false;
            f.color = kIssueNavy;
            f.font = kIssueAddressFont;
            form_.addField(f);
        }
    }

    void documentFields() {
        rt::FormParent root = form_.root();
        // The condition passed here requires AFATNUM to be above 0.
        lists::SAYGET(1, QStringLiteral("DOC. N."), -100, rt::bind(doc_.b.AFATNUM), 70, root,
                      rt::PC_COD, {}, [this] { return doc_.b.AFATNUM > 0; });
        lists::SAYGET(1, QStringLiteral("/"), -108, rt::bind(doc_.b.AFATLET), 30, root,
                      QStringLiteral("@!"));
        lists::SAYGET(2.5, QStringLiteral("DEL"), -108, rt::bind(doc_.b.AFATDEL), 96, root);
    }

    void buttons() {
        rt::FormButton issue;
        issue.caption = QStringLiteral("&SCARICA");
        issue.row = 33.6;
        issue.col = 62;
        issue.width = 110;
        issue.height = 26;
        // Fields are validated before saving; the customer and exit buttons, copied from this one,
        // turn validation off.
        issue.validatesFields = true;
        issue.action = [this] { saveDocument(); };
        form_.addButton(issue);
        rt::FormButton customer = issue;
        customer.caption = QStringLiteral("&CLIENTE");
        customer.col = 78;
        customer.validatesFields = false;
        // After a new customer is chosen, only its code and name are copied into the buffer; the
        // form is then redrawn.
        customer.action = [this] {
            parties::CLI_CHG(doc_.customer, &form_);
            doc_.b.ACODCLI = doc_.customer.ACODCLI;
            doc_.b.ADESCLI = doc_.customer.ADESCLI;
            form_.refresh();
        };
        form_.addButton(customer);
        rt::FormButton exit = customer;
        exit.caption = QStringLiteral("&ESCI");
        exit.col = 94;
        exit.cancel = true;
        exit.action = [this] { leave(); };
        form_.addButton(exit);
    }

    void saveDocument() {
        // Recomputing first makes the posting rows carry the grid's current amounts.
        lines_->recompute();
        std::vector<warehouse::PostingRow> lines = issuePostingRows(doc_.rows);
        // An empty save function counts as a failed save.
        const bool saved = save_ && save_(doc_, lines);
        // Rows already written stay written: the dialog closes so they are not written twice.
        bool written = saved;
        // Example: the save returns false after rows got IDREG 41 and 42; written turns true and
        // the dialog still closes.
        for (const warehouse::PostingRow& l : lines) written = written || l.IDREG > 0;
        if (!written) return;
        // With NOK at 2, leave closes without asking.
        doc_.NOK = 2;
        form_.close(1);
    }

    void leave() {
        // Only an unsaved document (NOK 1) asks before closing; a "no" keeps the dialog open.
        if (doc_.NOK == 1 &&
            !rt::ui().yesNo(QStringLiteral("Uscire dallo Scarico Magazzino ?"), {}, false))
            return;
        form_.close(0);
    }

    rt::Form& form_;
    IssueDocument& doc_;
    IssueSave save_;
    std::shared_ptr<LineEditor> lines_;
};

bool saveIssueDocument(const IssueDocument& doc, std::vector<warehouse::PostingRow>& lines) {
    warehouse::IssueHeader h;
    h.ACODCLI = doc.b.ACODCLI;
    h.ADESCLI = doc.b.ADESCLI;
    h.AFATDEL = doc.b.AFATDEL;
    h.AFATNUM = doc.b.AFATNUM;
    h.AFATLET = doc.b.AFATLET;
    return warehouse::BAN_REG(h, lines);
}

}  // namespace

std::unique_ptr<rt::Form> issueDocumentForm(IssueDocument& doc, IssueSave save) {
    auto form = std::make_unique<rt::Form>();
    auto dialog = std::make_shared<IssueDialog>(*form, doc, std::move(save));
    dialog->build();
    // The form keeps the dialog alive through userData, since the buttons' callbacks capture the
    // dialog's this. The dialog holds references to the form and to doc, so doc must outlive the
    // form.
    form->userData = dialog;
    return form;
}

void MSCA_MAG() {
    if (!shell::OPE_ALLOWED()) return;
    IssueDocument doc;
    // If no customer is picked, nothing is opened.
    if (!parties::CLI_SEL(QString(), doc.customer)) return;
    doc.b.ACODCLI = doc.customer.ACODCLI;
    doc.b.ADESCLI = doc.customer.ADESCLI;
    doc.b.AFATDEL = rt::Date::today();
    appendBlankRows(doc.rows);
    std::unique_ptr<rt::Form> form = issueDocumentForm(doc, saveIssueDocument);
    rt::showForm(*form);
}

void registerIssueDocument() {
    // Exposed by name; the call always reports true, whatever the dialog ends with.
    rt::registerFunction(QStringLiteral("MSCA_MAG"), [](const rt::Args&) {
        MSCA_MAG();
        return rt::Value(true);
    });
}

}  // namespace sales
