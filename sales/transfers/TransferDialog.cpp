/*
 * Opens the dialog of a DAS transfer for viewing, editing or entry, reusing the invoice form
 * pieces on the transfer's declaration. DTA_GET fills an OpenTransfer. For a new transfer it
 * chooses the customer, applies the defaults and proposes a number; otherwise it loads the
 * transfer through DTA_RIE. It then builds the frame and lets TransferDialogBuilder lay out the
 * header, the totals, the four pages and the mode buttons. The builder holds references to the
 * frame and to the OpenTransfer, and its control actions capture it, so all three must outlive the
 * shown form. A save totals the rows with FAT_TOT before handing the buffer and the rows to
 * DTA_REG.
 */
#include "config/Settings.h"
#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "sales/invoices/DocumentList.h"
#include "sales/invoices/InvoiceForm.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/invoices/LineEditor.h"
#include "sales/invoices/VatRates.h"
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"
#include "shell/Operators.h"
#include "tables/Series.h"

namespace sales {

namespace {

// The top of the tab folder, passed to documentFrame.
constexpr double kTransferFolderTop = 7.2;

// The open transfer: its buffer and rows, and the mode it is open in.
struct OpenTransfer {
    InvoiceBuffer b;
    MOV_X rows;
    lists::RecordMode mode = lists::RecordMode::View;
    // The invoice settings, read once when the dialog opens. They supply the default withholding
    // and are passed to FAT_TOT at every save.
    config::Settings settings;
};

class TransferDialogBuilder : public InvoiceFormBuilder {
  public:
    TransferDialogBuilder(lists::DialogFrame& frame, OpenTransfer& t)
        : InvoiceFormBuilder(frame.form(), t.b, t.mode, transferModule()), frame_(frame), t_(t) {}

    // totals() must run before linesPage(): it fills totalFields_, which attachLineGrid receives
    // so that the grid can update the total fields.
    void build() {
        header();
        totals();
        linesPage();
        notesPage();
        destinationPage();
        dasPage();
        buttons();
    }

  private:
    void header() {
        rt::FormParent top = form().root();
        InvoiceBuffer& b = t_.b;
        addressBlock(top, b.NCL);
        const double right = 62;
        label(top, QStringLiteral("DAS N."), 0, right, bigLabelFont());
        // The shown number is bound to AFATNUM alone. PFATNUM keeps the proposed number, so
        // DTA_REG can tell a typed number from the proposal.
        field(top, QStringLiteral("DAS N."), 0, right + 12, 90, rt::bind(b.AFATNUM),
              documentCodePicture(), {}, {}, nullptr, bigFieldFont());
        label(top, QStringLiteral("/"), 0, right + 24, bigLabelFont());
        field(top, QStringLiteral("/"), 0, right + 25.5, 36, rt::bind(b.AFATLET),
              QStringLiteral("@!"), {}, {}, "FATLET", bigFieldFont());
        label(top, QStringLiteral("DEL"), 1.6, right, bigLabelFont());
        field(top, QStringLiteral("DEL"), 1.6, right + 12, 130, rt::bind(b.AFATDEL), {}, {}, {},
              nullptr, bigFieldFont());
    }

    void linesPage() {
        // The callback stores an NC code padded to the length of DASENE, so the field keeps its
        // declared width. It captures this, which ties it to the builder's lifetime.
        auto editor = std::make_shared<LineEditor>(t_.rows, t_.b, [this](const QString& nc) {
            t_.b.ADASENE = rt::padRight(nc, transferModule().length("DASENE"));
        });
        LineGridPlace place;
        // Page 0 is the " Articoli " tab.
        place.page = frame_.parent(0).page;
        place.row = 0.3;
        place.col = 0.5;
        place.width = 850;
        place.height = 270;
        place.fontPixels = 17;
        attachLineGrid(form(), place, editor, totalFields_);
    }

    // Page 1, " Descrizione Libera ", edits ANOTEFAT.
    void notesPage() { freeTextPage(frame_.parent(1), t_.b.ANOTEFAT, 820, 290); }

    // Page 2, " Luogo Consegna ".
    void destinationPage() { destinationLines(frame_.parent(2), 0.5); }

    // The DAS data: editable whatever the mode, since they describe the delivery. Unlike an
    // invoice's DAS page the number stands in the header and the haulier has no picker.
    void dasPage() {
        // Page 3, " Dati Trasporto DAS ".
        rt::FormParent p = frame_.parent(3);
        InvoiceBuffer& b = t_.b;
        label(p, QStringLiteral("Trasportatore / Mezzo"), 0.5, 2);
        field(p, QStringLiteral("Trasportatore / Mezzo"), 1.5, 2, 420, rt::bind(b.ADASATB1), {}, {},
              {}, "DASATB1");
        field(p, QStringLiteral("ADASATB2"), 2.5, 2, 420, rt::bind(b.ADASATB2), {}, {}, {},
              "DASATB2");
        label(p, QStringLiteral("Impresa e n. di telefono del firmatario"), 4, 2);
        field(p, QStringLiteral("Impresa e n. di telefono del firmatario"), 5, 2, 420,
              rt::bind(b.AIMPRE1), {}, {}, {}, "IMPRE1");
        field(p, QStringLiteral("AIMPRE2"), 6, 2, 420, rt::bind(b.AIMPRE2), {}, {}, {}, "IMPRE2");
        field(p, QStringLiteral("AIMPRE3"), 7, 2, 420, rt::bind(b.AIMPRE3), {}, {}, {}, "IMPRE3");
        label(p, QStringLiteral("Nome del Firmatario"), 8.5, 2);
        field(p, QStringLiteral("Nome del Firmatario"), 8.5, 26, 420, rt::bind(b.AFIRMA), {}, {},
              {}, "FIRMA");
        label(p, QStringLiteral("CODICE N.C."), 10, 2);
        field(p, QStringLiteral("CODICE N.C."), 10, 26, 170, rt::bind(b.ADASENE),
              QStringLiteral("@!"), {}, {}, "DASENE");
    }

    void totals() {
        InvoiceBuffer& b = t_.b;
        const QString amount = documentAmountPicture();
        LineTotalFields& to = totalFields_;
        // Each entry gives a caption, the buffer total, a picture and a column. It also receives
        // the address in totalFields_ where the created field is recorded.
        totalsRow(form().root(),
                  {{"IMPONIBILE", &b.ATOTIMP, amount, 1, &to.taxable},
                   {"IMPOSTA", &b.ATOTIVA, amount, 23, &to.vat},
                   {"VALORE MERCE", &b.ATOTFAT, amount, 45, &to.total},
                   {"TOTALE PESO KG", &b.ATOTKG, QStringLiteral("999999.99"), 67, &to.kilograms},
                   {"TOTALE COLLI", &b.ATOTCOL, QStringLiteral("999999"), 89, &to.packages}});
    }

    void save(lists::RecordMode mode) {
        // The totals are recomputed from the rows first, so the stored totals match the lines
        // being saved.
        FAT_TOT(t_.rows, t_.b, vatListRates(), t_.settings);
        // DTA_REG yields nullopt when it writes nothing and has told the user why. The dialog then
        // stays open and is refreshed, because the save may have proposed another number.
        if (!DTA_REG(t_.b, lists::modeNumber(mode), t_.rows)) {
            form().refresh();
            return;
        }
        // NOK, set to 1 when the dialog opens, becomes 2 once the transfer is saved, just before
        // the form closes with result 1.
        t_.b.NOK = 2;
        form().close(1);
    }

    void buttons() {
        modeButtons(
            [this](lists::RecordMode m) { save(m); },
            [this] { leaveAsking(t_.b.NOK, QStringLiteral("Uscire dal DAS Trasferimento ?")); },
            [this] { changeCustomer(); });
    }

    void changeCustomer() {
        parties::CustomerBlock block;
        // When the choice is cancelled, the buffer is left untouched.
        if (!parties::CLI_CHG(block)) return;
        takeInvoiceCustomer(t_.b, block);
        form().refresh();
    }

    lists::DialogFrame& frame_;
    OpenTransfer& t_;
    LineTotalFields totalFields_;
};

// The number a new transfer shows: the next of the first DAS series, read without taking it;
// the save takes it (or the number typed over it).
void proposeTransferNumber(InvoiceBuffer& b) {
    // The proposal reads the series without taking a number. AEMIREC records the series row, and
    // PFATNUM and PFATLET keep a copy of the proposal. For example, a proposal of 7 with letter
    // "D" sets AFATNUM and PFATNUM to 7, and AFATLET and PFATLET to "D ".
    const tables::SeriesNumber n = tables::EMI_PRG(QStringLiteral("S")).proposal();
    b.AEMIREC = n.row;
    b.AFATNUM = b.PFATNUM = static_cast<int>(n.number);
    b.AFATLET = b.PFATLET = rt::padRight(n.letter, 2);
}

}  // namespace

// Returns false when the customer choice for a new transfer is cancelled, or when there is no
// context or the load fails. Returns true once the form has been shown.
bool DTA_GET(const lists::GetRequest& request) {
    OpenTransfer t;
    t.settings = invoiceSettings();
    const lists::Context& context = request.context;
    const QString title = documentTitle(request, kTransferSingular);
    InvoiceBuffer& b = t.b;
    b = transferModule().blank();
    b.ATIPOFAT = QString(1, QLatin1Char(' '));
    b.ADESTIPO.clear();
    b.ARITIMP = t.settings.number(QStringLiteral("C_RITIMP"));
    // AEMIREC stays 0 unless the proposal below sets it. Per the header, a 0 with no number makes
    // the save take the series' number.
    b.AEMIREC = 0;
    b.NOK = 1;
    // Only a new transfer picks its customer here; other modes need the list's context so that
    // they can load the current row.
    if (request.mode == lists::RecordMode::New) {
        parties::CustomerBlock customer;
        if (!parties::CLI_SEL(QString(), customer)) return false;
        takeInvoiceCustomer(b, customer);
        invoiceSettingsDefaults(b);
        proposeTransferNumber(b);
        b.AFATDEL = rt::Date::today();
        b.ARITDEL = b.AFATDEL;
    } else if (!context || !DTA_RIE(context->alias, b, t.rows)) {
        return false;
    }
    invoiceAddressLines(b);
    // Forty blank rows are appended, to be filled in the line grid.
    appendBlankRows(t.rows, 40);
    // The dialog runs in the mode returned by OPE_LIVE, which may differ from the requested mode.
    t.mode = shell::OPE_LIVE(request.mode);

    lists::DialogFrame frame =
        documentFrame(title, QStringLiteral("DTA_ICO"), kTransferPrefix,
                      {QStringLiteral(" Articoli "), QStringLiteral(" Descrizione Libera "),
                       QStringLiteral(" Luogo Consegna "), QStringLiteral(" Dati Trasporto DAS ")},
                      kTransferFolderTop, t.mode);
    // The controls' actions call the builder: it lives while the dialog is shown.
    TransferDialogBuilder builder(frame, t);
    builder.build();
    rt::showForm(frame.form());
    // After showForm returns, the list grid is refreshed so it shows any save.
    if (context) context->refreshGrid();
    return true;
}

}  // namespace sales
