/*
 * Builds and runs the withdrawal dialog, the list of all withdrawals and one customer's withdrawal
 * card. MBUO_GET fills an OpenWithdrawal, either blank with defaults or loaded from the list's
 * current row. It then opens a six-page frame whose three save buttons call saveWithdrawal with
 * mode 1, 2 or 3, and has WithdrawalDialogBuilder lay the pages onto that frame. The builder's
 * validators for customer, product, quantity and price write straight into the shared buffer and
 * refresh the form, so the proposed number and the totals follow each edit. MBUO_SCA opens the
 * same dialog in new mode after checking the operator's rights.
 */
#include "config/Settings.h"
#include "data/Table.h"
#include "lists/Browse.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "parties/Customers.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceForm.h"
#include "sales/vouchers/VoucherScreens.h"
#include "sales/vouchers/Withdrawals.h"
#include "shell/Operators.h"

namespace sales {

namespace {

constexpr double kWithdrawalWidth = 104;
constexpr double kWithdrawalHeight = 30;
// Row of the invoice total on the form root. MBUO_GET ends the page folder 0.4 rows above it, at
// 23.2, so the total stays visible whichever page is open.
constexpr double kWithdrawalTotalRow = 23.6;
constexpr rt::Rgb kWithdrawalGreen{0, 128, 0};

// The open withdrawal: its buffer, what it loaded and the mode it is open in.
struct OpenWithdrawal {
    // Owned through a shared_ptr that the three save actions capture, so the buffer, stamp and
    // mode live as long as the dialog's buttons can fire.
    WithdrawalBuffer b;
    // What loadWithdrawal recorded of the stored row. MBUO_REG compares it with the row as read
    // under lock and refuses to save over another station's change.
    WithdrawalStamp stamp;
    lists::RecordMode mode = lists::RecordMode::View;
    QString customerCode;  // the customer's code as shown ("@E 999999")
};

// The invoice reference shown once the withdrawal has its invoice.
QString invoiceReference(const WithdrawalBuffer& b) {
    // With no invoice yet (a new withdrawal, or one whose invoice was not found on load) nothing
    // is shown. Otherwise number 12 with letter "A " gives "FA n. 12/A del " plus the date, and a
    // blank letter drops the slash.
    if (b.AFATNUM == 0) return {};
    const QString letter = rt::alltrim(b.AFATLET);
    return QStringLiteral("FA n. ") + QString::number(b.AFATNUM) +
           (letter.isEmpty() ? QString() : QLatin1Char('/') + letter) + QStringLiteral(" del ") +
           b.AFATDEL.toDisplay();
}

// Lays the withdrawal's pages onto the frame, reusing the invoice form's pieces (kind, payment,
// destination, transport, DAS) on the same buffer. It ties the product page's validators to
// MBUO_CLI, MBUO_ART, BUO_QT and MBUO_TOT.
class WithdrawalDialogBuilder : public InvoiceFormBuilder {
  public:
    WithdrawalDialogBuilder(lists::DialogFrame& frame, OpenWithdrawal& f)
        : InvoiceFormBuilder(frame.form(), f.b, f.mode), frame_(frame), f_(f) {}

    // The page order must match the tab titles passed to lists::DIALOG in MBUO_GET: parent(0) to
    // parent(5) are those tabs in turn.
    void build() {
        withdrawalPage();
        customerPage();
        notesPage();
        destinationPage();
        transportPage();
        dasPage();
        // The total goes on the form root rather than on a page, so it sits below the folder.
        label(form().root(), QStringLiteral("TOTALE FATTURA"), kWithdrawalTotalRow, 60);
        const int t =
            field(form().root(), QStringLiteral("TOTALE FATTURA"), kWithdrawalTotalRow, 78, 160,
                  rt::bind(f_.b.ATOTFAT),
                  rt::PC_IMP.isEmpty() ? QStringLiteral("@E 99,999,999.99") : rt::PC_IMP, never());
        form().fields[static_cast<std::size_t>(t)].align = rt::Align::Right;
    }

  private:
    // A field shown and never edited.
    int show(rt::FormParent p, const QString& name, double row, double col, int px, rt::Binding v,
             const QString& picture = {}) {
        const int i = field(p, name, row, col, px, std::move(v), picture, never());
        form().fields[static_cast<std::size_t>(i)].readOnly = true;
        return i;
    }

    void withdrawalPage() {
        rt::FormParent p = frame_.parent(0);
        WithdrawalBuffer& b = f_.b;
        label(p, QStringLiteral("CODICE DITTA"), 0.5, 2);
        field(p, QStringLiteral("CODICE DITTA"), 0.5, 20, 130, rt::bind(b.ACODITTA),
              QStringLiteral("@K!"), whenEditable(), [this] { return MBUO_CLI(); });
        // The field's length comes from the MOVBUO layout, so the typed code fits the stored
        // column.
        form().fields.back().length = withdrawalModule().length("CODITTA");
        label(p, QStringLiteral("PROTOCOLLO"), 1.7, 2);
        show(p, QStringLiteral("PROTOCOLLO"), 1.7, 20, 130, rt::bind(b.ACODPROT));
        label(p, QStringLiteral("CODICE CLIENTE"), 2.9, 2);
        show(p, QStringLiteral("CODICE CLIENTE"), 2.9, 20, 90, rt::bind(f_.customerCode));
        // Address lines NCL[1] to NCL[5] sit at rows 0.5 to 4.5 beside the codes, borderless so
        // they read as text.
        for (int i = 1; i <= 5; ++i) {
            const int n = show(p, QStringLiteral("NCL%1").arg(i), i - 0.5, 48, 420,
                               rt::bind(b.NCL[static_cast<std::size_t>(i)]));
            form().fields[static_cast<std::size_t>(n)].border = false;
            form().fields[static_cast<std::size_t>(n)].font = addressFont();
        }

        group(p, QStringLiteral("Prelievo"), 5.6, 9.4);
        label(p, QStringLiteral("DATA EMISSIONE"), 6.6, 4);
        field(p, QStringLiteral("DATA EMISSIONE"), 6.6, 24, 110, rt::bind(b.ABUODEL), {},
              whenEditable());
        label(p, QStringLiteral("PRELIEVO N."), 6.6, 44);
        // Unlike the date and product fields, the number is given no when-condition here. MBUO_CLI
        // fills it with the proposed number, and a different number typed in is handled by
        // MBUO_REG.
        field(p, QStringLiteral("PRELIEVO N."), 6.6, 60, 80, rt::bind(b.ABUONUM),
              rt::PC_COD.isEmpty() ? QStringLiteral("999999") : rt::PC_COD);
        // The reference is read once, while building. It shows the invoice known when the dialog
        // opened, not one this save makes.
        const QString reference = invoiceReference(b);
        if (!reference.isEmpty()) label(p, reference, 8, 4, labelFont(), kWithdrawalGreen);

        group(p, QStringLiteral("Prodotto"), 10, 19);
        label(p, QStringLiteral("ARTICOLO"), 11, 4);
        field(p, QStringLiteral("ARTICOLO"), 11, 24, 150, rt::bind(b.ACODART),
              QStringLiteral("@K!"), whenEditable(), [this] { return MBUO_ART(); });
        form().fields.back().length = withdrawalModule().length("CODART");
        show(p, QStringLiteral("ADESART"), 11, 44, 420, rt::bind(b.ADESART));
        const QString litres = QStringLiteral("@E 999,999.99");
        label(p, QStringLiteral("LT Disponibili"), 12.4, 4);
        const int available =
            show(p, QStringLiteral("LT Disponibili"), 12.4, 24, 130, rt::bind(b.AQTESI), litres);
        form().fields[static_cast<std::size_t>(available)].align = rt::Align::Right;
        label(p, QStringLiteral("QT. LITRI"), 13.8, 4);
        // checkQuantity refuses the value when the voucher lacks the product or the user declines
        // an over-draw. The totals are recomputed either way.
        const int qty = field(p, QStringLiteral("QT. LITRI"), 13.8, 24, 130, rt::bind(b.AQTART),
                              litres, whenEditable(), [this] { return checkQuantity(); });
        form().fields[static_cast<std::size_t>(qty)].align = rt::Align::Right;
        label(p, QStringLiteral("PREZZO"), 15.2, 4);
        // The price validator always accepts. It only recomputes the amount and the invoice totals
        // and redraws the form.
        const int price = field(p, QStringLiteral("PREZZO"), 15.2, 24, 130, rt::bind(b.APREZZO),
                                QStringLiteral("@E 99999.9999"), whenEditable(), [this] {
                                    MBUO_TOT(f_.b);
                                    form().refresh();
                                    return true;
                                });
        form().fields[static_cast<std::size_t>(price)].align = rt::Align::Right;
        label(p, QStringLiteral("IMPORTO"), 16.6, 4);
        // MBUO_TOT computes IMPORTO as quantity times price rounded to cents, so it is shown
        // read-only.
        const int amount = show(p, QStringLiteral("IMPORTO"), 16.6, 24, 130, rt::bind(b.AIMPORTO),
                                QStringLiteral("@E 9,999,999.99"));
        form().fields[static_cast<std::size_t>(amount)].align = rt::Align::Right;
    }

    void group(rt::FormParent p, const QString& title, double top, double bottom) {
        rt::FormGroup g;
        g.page = p.page;
        g.title = title;
        g.top = top;
        g.left = 1;
        g.bottom = bottom;
        // Each group spans the page from column 1 to 4 short of the dialog width, that is column
        // 100.
        g.right = kWithdrawalWidth - 4;
        form().addGroup(g);
    }

    void customerPage() {
        rt::FormParent p = frame_.parent(1);
        WithdrawalBuffer& b = f_.b;
        struct Line {
            const char* label;
            QString* value;
        };
        // Entries with an empty label are continuation rows (the second name line and the city).
        // Both get the field name "riga".
        const Line lines[] = {{"RAGIONE SOCIALE", &b.ADESCLI}, {"", &b.ADESAGG},
                              {"INDIRIZZO", &b.AVIA},          {"", &b.ACITTA},
                              {"PARTITA IVA", &b.APIVA},       {"CODICE FISCALE", &b.ACODFISC},
                              {"TELEFONO", &b.ATELEFONO},      {"FAX", &b.AFAX},
                              {"CELLULARE", &b.ACELL},         {"E-MAIL", &b.AEMAIL},
                              {"SITO WEB", &b.AWEB},           {"CODICE DITTA", &b.ACODITTA}};
        double row = 0.5;
        for (const Line& l : lines) {
            const QString text = QString::fromUtf8(l.label);
            if (!text.isEmpty()) label(p, text, row, 2);
            show(p, text.isEmpty() ? QStringLiteral("riga") : text, row, 24, 420,
                 rt::bind(*l.value));
            // Province and post code share the city's row, at columns 60 and 66.
            if (l.value == &b.ACITTA) {
                show(p, QStringLiteral("PROV"), row, 60, 40, rt::bind(b.APROV));
                show(p, QStringLiteral("CAP"), row, 66, 70, rt::bind(b.ACAP));
            }
            // Each entry steps 1.2 rows: the twelfth sits at 13.7, so the customer code falls at
            // 14.9.
            row += 1.2;
        }
        label(p, QStringLiteral("CODICE"), row, 2);
        show(p, QStringLiteral("CODICE"), row, 24, 90, rt::bind(b.ACODCLI),
             QStringLiteral("@E 999999"));
    }

    void notesPage() { freeTextPage(frame_.parent(2), f_.b.ANOTEFAT, 780, 280); }

    void destinationPage() {
        rt::FormParent p = frame_.parent(3);
        label(p, QStringLiteral("TIPO FATTURA"), 0.5, 2);
        kindCombo(p, 0.5, 24);
        paymentField(p, 2.2, 2, 24);
        destinationLines(p, 4);
    }

    void transportPage() {
        rt::FormParent p = frame_.parent(4);
        WithdrawalBuffer& b = f_.b;
        transportFields(p, 0.5);
        label(p, QStringLiteral("Note"), 9.5, 2);
        field(p, QStringLiteral("Note"), 9.5, 24, 420, rt::bind(b.ANOTE1), {}, whenEditable(), {},
              "NOTE1");
        field(p, QStringLiteral("ANOTE2"), 10.5, 24, 420, rt::bind(b.ANOTE2), {}, whenEditable(),
              {}, "NOTE2");
        label(p, QStringLiteral("TOTALE COLLI"), 12, 2);
        field(p, QStringLiteral("TOTALE COLLI"), 12, 24, 80, rt::bind(b.ATOTCOL),
              QStringLiteral("999999"), whenEditable());
    }

    void dasPage() { dasFields(frame_.parent(5)); }

    // MBUO_CLI: the customer looked up; while the withdrawal has no number, its voucher is
    // picked and the next number of the customer and protocol proposed.
    bool MBUO_CLI() {
        WithdrawalBuffer& b = f_.b;
        parties::CustomerBlock c;
        // A dismissed or failed lookup still returns true: the field is accepted and the buffer
        // left as it was.
        if (!parties::CLI_SEL(rt::alltrim(b.ACODITTA), c)) return true;
        // takeInvoiceCustomer fills the invoice-side customer fields. The withdrawal's own e-mail,
        // web and company code are then padded to MOVBUO's widths.
        takeInvoiceCustomer(b, c);
        const auto& m = withdrawalModule();
        b.AEMAIL = rt::padRight(rt::alltrim(c.AEMAIL), m.length("EMAIL"));
        b.AWEB = rt::padRight(rt::alltrim(c.AWEB), m.length("WEB"));
        b.ACODITTA = rt::padRight(rt::alltrim(c.ACODITTA), m.length("CODITTA"));
        f_.customerCode = rt::transform(rt::Value(b.ACODCLI), QStringLiteral("@E 999999"));
        // ARITDEL defaults to the withdrawal date only when empty, so a date already set is kept.
        if (b.ARITDEL.isEmpty()) b.ARITDEL = b.ABUODEL;
        // Only a withdrawal without a number picks a voucher, so changing the customer of a
        // numbered one keeps its protocol and number. If BUO_SEL yields nothing, the protocol
        // stays as it was and a number is still proposed for it. APROPOSTO records the proposal so
        // MBUO_REG can tell a proposed number (renumbered if taken) from a typed one.
        if (b.ABUONUM == 0) {
            if (const std::optional<VoucherChoice> v = BUO_SEL(b.ACODCLI))
                b.ACODPROT = rt::padRight(v->protocol, m.length("CODPROT"));
            b.ABUONUM = b.APROPOSTO = nextWithdrawalNumber(b.ACODCLI, b.ACODPROT);
        }
        form().refresh();
        return true;
    }

    // MBUO_ART: the products of the voucher to choose from.
    bool MBUO_ART() {
        WithdrawalBuffer& b = f_.b;
        // The products of the voucher's slots, with available = assigned − delivered. An empty
        // result (no voucher, or empty slots) refuses the field.
        const std::vector<VoucherProduct> products = voucherProducts(b.ACODCLI, b.ACODPROT);
        if (products.empty()) {
            rt::ui().alert(QStringLiteral("NESSUN PRODOTTO PRELEVABILE !"), rt::PRG_TIT);
            return false;
        }
        const QString litres = QStringLiteral("@E 999,999.99");
        std::vector<QStringList> rows;
        for (const VoucherProduct& v : products)
            rows.push_back({v.code, v.description, rt::transform(rt::Value(v.available), litres),
                            rt::transform(rt::Value(v.assigned), litres)});
        const int chosen = lists::XARR_SEL(rows,
                                           {{QStringLiteral("Codice"), 15, false},
                                            {QStringLiteral("Descrizione"), 50, false},
                                            {QStringLiteral("LT DISPONIBILI"), 15, true},
                                            {QStringLiteral("LT Assegnati"), 15, true}},
                                           std::nullopt, QStringLiteral("Seleziona Articolo"));
        // XARR_SEL counts from 1. A result below 1 means the choice was dismissed, and the field
        // is refused.
        if (chosen < 1) return false;
        takeVoucherProduct(b, products[static_cast<std::size_t>(chosen - 1)]);
        form().refresh();
        return true;
    }

    bool checkQuantity() {
        // The form is refreshed after the check because BUO_QT also recomputes the totals.
        const bool accepted = BUO_QT(f_.b);
        form().refresh();
        return accepted;
    }

    lists::DialogFrame& frame_;
    OpenWithdrawal& f_;
};

// The save actions of the dialog; true closes it.
bool saveWithdrawal(OpenWithdrawal& f, int mode) {
    // Mode 3 is the delete: it needs no product and no totals. Modes 1 and 2 (new, change) require
    // a product and refresh the totals before MBUO_REG writes them. Returning false keeps the
    // dialog open.
    if (mode != 3 && rt::alltrim(f.b.ACODART).isEmpty()) {
        rt::ui().alert(QStringLiteral("PRODOTTO NON SELEZIONATO !"), rt::PRG_TIT);
        return false;
    }
    if (mode != 3) MBUO_TOT(f.b);
    return MBUO_REG(f.b, mode, f.stamp);
}

void withdrawalDefaults(WithdrawalBuffer& b) {
    // C_RITIMP falls back to 100 when it is not set.
    const config::Settings s = config::Settings::read({{QStringLiteral("C_RITIMP"), 100}});
    b.ABUODEL = rt::Date::today();
    // A withdrawal's invoice starts as the accompanying-invoice kind.
    b.ATIPOFAT = kAccompanyingInvoice;
    b.ADESTIPO = kAccompanyingLabel;
    b.ARITIMP = s.number(QStringLiteral("C_RITIMP"));
    b.AEMIREC = 0;
    // NOK starts at 1; MBUO_REG sets it to 2 once a save goes through.
    b.NOK = 1;
    invoiceSettingsDefaults(b);
}

lists::Columns withdrawalColumns() {
    return {
        {QStringLiteral("Prel. del"), QStringLiteral("BUODEL"), 10, false, 1, {}},
        {QStringLiteral("Prel. N."), QStringLiteral("BUONUM"), 8, false, 7, {}},
        {QStringLiteral("Protocollo"), QStringLiteral("CODPROT"), 9, false, 5, {}},
        {QStringLiteral("Cod.Ditta"), QStringLiteral("CODITTA"), 10, false, 2, {}},
        {QStringLiteral("Nominativo"), QStringLiteral("DESCLI"), 30, false, 4, {}},
        {QStringLiteral("Prodotto"), QStringLiteral("CODART"), 7, false, 6, {}},
        {QString::fromUtf8("Quantità"), QStringLiteral("QTART"), 9, true, 0, rt::PC_QTA},
        {QStringLiteral("Indirizzo"), QStringLiteral("VIA"), 27, false, 10, {}},
        {QString::fromUtf8("Città"), QStringLiteral("CITTA"), 30, false, 11, {}},
    };
}

}  // namespace

// Browses the whole MOVBUO table with withdrawalColumns.
void MBUO_BRW() {
    lists::XBRW_DB(kWithdrawalTable, withdrawalColumns(), QStringLiteral("MBUO"),
                   QStringLiteral("Buoni Prelivo Cliente/i"), QStringLiteral("C2/C4"));
}

// Returns false with no context, no open area, at end of file or when the row cannot be loaded.
// Otherwise it returns true once the dialog has closed and the list's grid has been refreshed.
bool MBUO_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    auto f = std::make_shared<OpenWithdrawal>();
    WithdrawalBuffer& b = f->b;
    // Blank, then defaults, then the stored row: fields the row and its invoice do not fill keep
    // their defaults.
    b = withdrawalModule().blank();
    withdrawalDefaults(b);
    if (request.mode != lists::RecordMode::New) {
        if (area->eof() || !loadWithdrawal(context->alias, b, f->stamp)) return false;
        // The kind's label is rebuilt from the loaded ATIPOFAT.
        b.ADESTIPO = invoiceKindLabel(b.ATIPOFAT);
        f->customerCode = rt::transform(rt::Value(b.ACODCLI), QStringLiteral("@E 999999"));
        invoiceAddressLines(b);
    }
    // The operator's rights decide the mode actually used. MBUO_SCA relies on the same call to
    // refuse.
    f->mode = shell::OPE_LIVE(request.mode);
    const QString title = request.title.isEmpty()
                              ? lists::GET_DES(request.mode) + QLatin1Char(' ') + context->singular
                              : request.title;
    // Each save button gets its own closure over f and its mode (1 new, 2 change, 3 delete), the
    // modes MBUO_REG takes.
    auto action = [f](int mode) { return [f, mode] { return saveWithdrawal(*f, mode); }; };
    lists::DialogFrame frame = lists::DIALOG(
        kWithdrawalWidth, kWithdrawalHeight, title, context->icon, QStringLiteral("MBUO"),
        {QStringLiteral(" Buono Prelivo "), QStringLiteral(" Dati Cliente "),
         QStringLiteral(" Descrizione Libera "), QStringLiteral(" Destinazione "),
         QStringLiteral(" Dati Trasporto "), QStringLiteral(" Dati DAS ")},
        f->mode, context, action(1), action(2), action(3));
    rt::Form& form = frame.form();
    form.folder = {0.3, 0.5, kWithdrawalTotalRow - 0.4, kWithdrawalWidth - 0.5};
    form.openValuesAccepted = f->mode != lists::RecordMode::New;
    // As in the invoice dialog, a save checks only the field being edited: a page the user
    // never opened keeps its defaults (a blank means of transport included).
    for (rt::FormButton& button : form.buttons) button.validatesFields = false;
    // The controls' actions call the builder: it lives while the dialog is shown.
    WithdrawalDialogBuilder builder(frame, *f);
    builder.build();
    rt::showForm(form);
    context->refreshGrid();
    return true;
}

void MBUO_SCA() {
    // Asking for New and getting another mode back means the operator may not add withdrawals.
    if (shell::OPE_LIVE(lists::RecordMode::New) != lists::RecordMode::New) {
        rt::ui().alert(QStringLiteral("Non si dispone delle autorizzazioni necessarie a compiere "
                                      "questa operazione"),
                       rt::PRG_TIT);
        return;
    }
    // The table stays open for the whole dialog: the context's alias names it, and MBUO_GET reads
    // its area through that alias.
    data::Table rows(kWithdrawalTable);
    if (!rows) return;
    auto context = std::make_shared<lists::XBRW_CTX>();
    context->alias = rows.alias();
    context->prefix = QStringLiteral("MBUO");
    context->singular = QStringLiteral("Buono Prelievo Cliente");
    context->plural = QStringLiteral("Buono Prelievo Cliente");
    context->icon = QStringLiteral("MBUO_ICO");
    MBUO_GET({lists::RecordMode::New, QStringLiteral("Buono Prelievo Cliente"), context});
}

void SCH_BUO() {
    parties::CustomerBlock c;
    // An empty code opens the customer choice. A dismissed choice ends the card.
    if (!parties::CLI_SEL(QString(), c)) return;
    lists::Columns columns = {
        {QStringLiteral("Prel. del"), QStringLiteral("BUODEL"), 10, false, 1, {}},
        {QStringLiteral("Protocollo"), QStringLiteral("CODPROT"), 10, false, 5, {}},
        {QStringLiteral("Prel. N."), QStringLiteral("BUONUM"), 8, false, 7, {}},
        {QStringLiteral("Prodotto"), QStringLiteral("CODART"), 10, false, 6, {}},
        {QStringLiteral("Descrizione"), QStringLiteral("DESART"), 25, false, 0, {}},
        {QString::fromUtf8("Quantità"), QStringLiteral("QTART"), 10, true, 0, rt::PC_QTA},
        {QStringLiteral("Prezzo"), QStringLiteral("PREZZO"), 9, true, 0, rt::PC_PU},
        {QStringLiteral("Importo"), QStringLiteral("IMPORTO"), 11, true, 0, rt::PC_IMP},
    };
    // The card shows only the chosen customer's rows, matched on CODCLI as a number.
    lists::RowFilter filter;
    lists::FieldTest t;
    t.field = QStringLiteral("CODCLI");
    t.kind = lists::FieldTest::Kind::NumberEquals;
    t.number = rt::Decimal::fromInt(c.ACODCLI);
    filter.tests.push_back(t);
    const QString title = QStringLiteral("SCHEDA PRELIEVI: [") + QString::number(c.ACODCLI) +
                          QStringLiteral("] ") + rt::alltrim(c.ADESCLI) + QStringLiteral("   ");
    lists::XBRW_DB(kWithdrawalTable, columns, QStringLiteral("MBUO"), title,
                   QStringLiteral("C2/C4"), {}, true, {}, {}, {}, filter);
}

}  // namespace sales
