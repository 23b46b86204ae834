/*
 * Shows one invoice in a dialog with five pages, in the mode the request asks for. FAT_GET fills
 * an OpenInvoice. For a new invoice it takes a picked customer, the settings' defaults and a
 * proposed number; otherwise FAT_RIE reads the stored invoice. It then adds 40 blank rows and
 * builds the frame. InvoiceDialogBuilder lays out the header, the totals and the pages and wires
 * the buttons. Its lambdas capture the builder and the OpenInvoice, which are both locals of
 * FAT_GET. A save recomputes the totals with FAT_TOT, writes with FAT_REG and closes the form only
 * when the write succeeded.
 */
#include "config/Settings.h"
#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/DocumentList.h"
#include "sales/invoices/InvoiceForm.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/invoices/LineEditor.h"
#include "sales/invoices/VatRates.h"
#include "shell/Operators.h"
#include "tables/Transport.h"

namespace sales {

namespace {

constexpr double kInvoiceFolderTop = 9.2;

// The open invoice: its buffer and rows, the mode it is open in and what it read when it
// opened.
struct OpenInvoice {
    InvoiceBuffer b;
    // The invoice's stored lines, or none for a new one, followed by the 40 blank rows FAT_GET
    // appends.
    MOV_X rows;
    // Set by FAT_GET from shell::OPE_LIVE(request.mode) after the buffer is loaded, so it can
    // differ from the request's mode; header() and FAT_NUM read this value.
    lists::RecordMode mode = lists::RecordMode::View;
    // Read once from the dialog's settings and handed to FAT_NUM after every key in the line grid.
    bool byItemKind = false;  // C_PRINT
    // Read once by FAT_GET through invoiceSettings(); FAT_TOT reads this copy on every save.
    config::Settings settings;
};

// FAT_REG in the dialog's mode; true when the invoice was written.
bool saveInvoice(lists::RecordMode mode, OpenInvoice& f) {
    // modeNumber turns the mode into the number FAT_REG takes; only whether FAT_REG returned a
    // value matters here.
    return FAT_REG(f.b, lists::modeNumber(mode), f.rows).has_value();
}

// Recomputes the buffer's totals from the rows with the VAT list's rates, so every save writes
// totals that match the lines as they are now.
void computeInvoiceTotals(OpenInvoice& f) {
    FAT_TOT(f.rows, f.b, vatListRates(), f.settings);
}

// Binds every control it adds to f_.b. The kind, payment, destination, transport and DAS controls
// come from InvoiceFormBuilder.
class InvoiceDialogBuilder : public InvoiceFormBuilder {
  public:
    InvoiceDialogBuilder(lists::DialogFrame& frame, OpenInvoice& f)
        : InvoiceFormBuilder(frame.form(), f.b, f.mode), frame_(frame), f_(f) {}

    void build() {
        // totals() must run before linesPage(): it fills totalFields_ through the pointers it
        // gives totalsRow, and linesPage() hands totalFields_ to attachLineGrid.
        header();
        totals();
        linesPage();
        notesPage();
        destinationPage();
        transportPage();
        dasPage();
        buttons();
    }

  private:
    void header() {
        rt::FormParent top = form().root();
        InvoiceBuffer& b = f_.b;
        addressBlock(top, b.NCL);
        const double right = 62;
        label(top, QStringLiteral("FATTURA"), 0, right, bigLabelFont());
        // The index field() returns is what the double-click handler and the tooltip below are set
        // on.
        const int number =
            field(top, QStringLiteral("FATTURA"), 0, right + 12, 90, rt::bind(b.AFATNUM),
                  documentCodePicture(), never(), {}, nullptr, bigFieldFont());
        // Only a new invoice takes a number from a series picked by hand.
        if (f_.mode == lists::RecordMode::New)
            form().fields[static_cast<std::size_t>(number)].onDoubleClick = [this] {
                FAT_CAMBIO(f_.b);
            };
        // The tooltip is set in every mode, while the double-click action exists only in New mode.
        form().fields[static_cast<std::size_t>(number)].tooltip =
            QStringLiteral("Doppio clic: scelta della numerazione");
        label(top, QStringLiteral("/"), 0, right + 24, bigLabelFont());
        field(top, QStringLiteral("/"), 0, right + 25.5, 36, rt::bind(b.AFATLET), {}, never(), {},
              "FATLET", bigFieldFont());
        label(top, QStringLiteral("DEL"), 1.6, right, bigLabelFont());
        field(top, QStringLiteral("DEL"), 1.6, right + 12, 130, rt::bind(b.AFATDEL), {}, {}, {},
              nullptr, bigFieldFont());
        label(top, QStringLiteral("TIPO FATTURA"), 3.4, right);
        kindCombo(top, 4.4, right);
        paymentField(top, 6.4, 1, 24);
    }

    // The rows in the line grid: every key goes to the line editor, then the proposed number
    // follows the first row and every page shows the buffer as it is now.
    void linesPage() {
        // The editor reports an N.C. code, which is stored padded to the DASENE field's length so
        // the DAS page's field shows it whole.
        auto editor = std::make_shared<LineEditor>(f_.rows, f_.b, [this](const QString& nc) {
            f_.b.ADASENE = rt::padRight(nc, invoiceModule().length("DASENE"));
        });
        LineGridPlace place;
        place.page = frame_.parent(0).page;
        place.row = 0.3;
        place.col = 0.5;
        place.width = 850;
        place.height = 235;
        place.fontPixels = 17;
        const int g = attachLineGrid(form(), place, editor, totalFields_);
        // The lambda holds the shared_ptr, which keeps the editor alive after linesPage() returns.
        // FAT_NUM runs after every key, whether or not the editor used it.
        form().grids[static_cast<std::size_t>(g)].onKey = [this, editor](int key,
                                                                         const QString& text) {
            const bool used = editor->FAT_KEY(key, text);
            FAT_NUM(f_.mode, f_.rows, f_.b, f_.byItemKind);
            if (form().isOpen()) REF_TAB(form());
            return used;
        };
    }

    void notesPage() { freeTextPage(frame_.parent(1), f_.b.ANOTEFAT, 820, 260); }

    void destinationPage() {
        rt::FormParent p = frame_.parent(2);
        InvoiceBuffer& b = f_.b;
        destinationLines(p, 0.5);
        label(p, QStringLiteral("Annotazioni"), 5.5, 2);
        field(p, QStringLiteral("Annotazioni"), 6.5, 2, 420, rt::bind(b.ANOTE1), {}, whenEditable(),
              {}, "NOTE1");
        field(p, QStringLiteral("ANOTE2"), 7.5, 2, 420, rt::bind(b.ANOTE2), {}, whenEditable(), {},
              "NOTE2");
    }

    void transportPage() { transportFields(frame_.parent(3), 0.5); }

    void dasPage() { dasFields(frame_.parent(4)); }

    // The five totals across the root at columns 1, 23, 45, 67 and 89. Each entry pairs a buffer
    // field with its picture and the slot in totalFields_ that receives the field.
    void totals() {
        InvoiceBuffer& b = f_.b;
        const QString amount = documentAmountPicture();
        LineTotalFields& to = totalFields_;
        totalsRow(form().root(),
                  {{"IMPONIBILE", &b.ATOTIMP, amount, 1, &to.taxable},
                   {"IMPOSTA", &b.ATOTIVA, amount, 23, &to.vat},
                   {"TOTALE FATTURA", &b.ATOTFAT, amount, 45, &to.total},
                   {"TOTALE PESO KG", &b.ATOTKG, QStringLiteral("999999.999"), 67, &to.kilograms},
                   {"TOTALE COLLI", &b.ATOTCOL, QStringLiteral("999999"), 89, &to.packages}});
    }

    // A refused write keeps the form open and refreshed so it shows the totals just computed. On
    // success NOK goes from FAT_GET's 1 to 2 before the form closes with 1; leaveAsking reads the
    // same NOK.
    void save(lists::RecordMode mode) {
        computeInvoiceTotals(f_);
        if (!saveInvoice(mode, f_)) {
            form().refresh();
            return;
        }
        f_.b.NOK = 2;
        form().close(1);
    }

    // The buttons by mode. A save checks only the field being edited: a field the user never
    // entered keeps what the invoice opened with (a blank means of transport included).
    void buttons() {
        modeButtons([this](lists::RecordMode m) { save(m); },
                    [this] { leaveAsking(f_.b.NOK, QStringLiteral("Uscire dalla Fattura ?")); },
                    [this] { changeCustomer(); });
    }

    // A cancelled CLI_CHG leaves the invoice untouched. takeInvoiceCustomer also rebuilds the
    // address lines NCL, so the refresh shows the new address.
    void changeCustomer() {
        parties::CustomerBlock block;
        if (!parties::CLI_CHG(block)) return;
        takeInvoiceCustomer(f_.b, block);
        form().refresh();
    }

    lists::DialogFrame& frame_;
    // A reference to FAT_GET's local OpenInvoice, as is frame_ to its frame.
    OpenInvoice& f_;
    // Filled by totals() and read by attachLineGrid in linesPage().
    LineTotalFields totalFields_;
};

}  // namespace

// Returns false when a new invoice's customer pick is cancelled, or when a stored invoice has no
// context or FAT_RIE fails; otherwise true once showForm has returned.
bool FAT_GET(const lists::GetRequest& request) {
    OpenInvoice f;
    f.settings = invoiceSettings();
    f.byItemKind = f.settings.logical(QStringLiteral("C_PRINT"));
    const lists::Context& context = request.context;
    const QString title = documentTitle(request, kInvoiceSingular);
    InvoiceBuffer& b = f.b;
    // Starts from the module's blank record. The defaults below hold for both modes, and FAT_RIE
    // may overwrite them for a stored invoice.
    b = invoiceModule().blank();
    b.ARITIMP = f.settings.number(QStringLiteral("C_RITIMP"));
    b.ATIPOFAT = kAccompanyingInvoice;
    b.ADESTIPO = kAccompanyingLabel;
    b.AEMIREC = 0;
    b.NOK = 1;
    if (request.mode == lists::RecordMode::New) {
        parties::CustomerBlock customer;
        if (!parties::CLI_SEL(QString(), customer)) return false;
        // The customer comes first, then the settings' defaults, then the proposed number. The
        // transport date starts equal to today's invoice date.
        takeInvoiceCustomer(b, customer);
        invoiceSettingsDefaults(b);
        proposeInvoiceNumber(b);
        b.AFATDEL = rt::Date::today();
        b.ARITDEL = b.AFATDEL;
    } else {
        if (!context || !FAT_RIE(context->alias, b, f.rows)) return false;
        // The kind label is rebuilt from the stored ATIPOFAT and replaces the accompanying label
        // set above.
        b.ADESTIPO = invoiceKindLabel(b.ATIPOFAT);
    }
    // This rebuilds NCL for a stored invoice too; a new one has already had it built once inside
    // takeInvoiceCustomer.
    invoiceAddressLines(b);
    appendBlankRows(f.rows, 40);
    f.mode = shell::OPE_LIVE(request.mode);

    lists::DialogFrame frame =
        documentFrame(title, QStringLiteral("FAT_ICO"), QStringLiteral("FAT"),
                      {QStringLiteral(" Articoli "), QStringLiteral(" Descrizione Libera "),
                       QStringLiteral(" Luogo Destinazione "), QStringLiteral(" Dati Trasporto "),
                       QStringLiteral(" Dati DAS ")},
                      kInvoiceFolderTop, f.mode);
    // The controls' actions call the builder: it lives while the dialog is shown.
    InvoiceDialogBuilder builder(frame, f);
    builder.build();
    rt::showForm(frame.form());
    // The calling list's grid is refreshed once showForm returns, so a saved invoice appears in
    // it.
    if (context) context->refreshGrid();
    return true;
}

}  // namespace sales
