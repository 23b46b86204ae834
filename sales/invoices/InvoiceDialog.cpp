#include "config/Settings.h"
#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/invoices/LineEditor.h"
#include "sales/invoices/VatRates.h"
#include "shell/Operators.h"
#include "tables/Transport.h"

namespace sales {

namespace {

constexpr double kInvoiceDialogWidth = 110;
constexpr double kInvoiceDialogHeight = 38;
constexpr double kInvoiceFolderTop = 9.2;
constexpr double kInvoiceTotalsRow = 30.2;
constexpr double kInvoiceButtonRow = 35.2;

const rt::FormFont kInvoiceLabelFont{QStringLiteral("Arial"), 18, true};
const rt::FormFont kInvoiceFieldFont{QStringLiteral("Lucida Console"), 18, false};
const rt::FormFont kInvoiceBigLabelFont{QStringLiteral("Arial"), 22, true};
const rt::FormFont kInvoiceBigFieldFont{QStringLiteral("Lucida Console"), 22, false};
const rt::FormFont kInvoiceAddressFont{QStringLiteral("Lucida Console"), 20, false};
constexpr rt::Rgb kInvoiceNavy{0, 0, 128};

QString invoicePicture(const QString& picture, const char* fallback) {
    return picture.isEmpty() ? QString::fromLatin1(fallback) : picture;
}

// The open invoice: its buffer and rows, the mode it is open in and what it read when it
// opened.
struct OpenInvoice {
    InvoiceBuffer b;
    MOV_X rows;
    lists::RecordMode mode = lists::RecordMode::View;
    bool byItemKind = false;  // C_PRINT
    config::Settings settings;
    // The code fields of the carrier and haulier pickers.
    QString carrierCode, haulierCode;
};

}  // namespace

static parties::CustomerBuffer invoiceCustomer(const InvoiceBuffer& b) {
    parties::CustomerBuffer c;
    c.ACODCLI = b.ACODCLI;
    c.ADESCLI = b.ADESCLI;
    c.ADESAGG = b.ADESAGG;
    c.AVIA = b.AVIA;
    c.ACITTA = b.ACITTA;
    c.APROV = b.APROV;
    c.ACAP = b.ACAP;
    c.APIVA = b.APIVA;
    c.ACODFISC = b.ACODFISC;
    c.ATELEFONO = b.ATELEFONO;
    return c;
}

void invoiceAddressLines(InvoiceBuffer& b) {
    const parties::AddressLines lines = parties::CLI_DATI(invoiceCustomer(b));
    for (std::size_t i = 0; i < lines.size(); ++i) b.NCL[i + 1] = lines[i];
}

// The chosen customer's fields into the invoice.
void takeInvoiceCustomer(InvoiceBuffer& b, const parties::CustomerBlock& c) {
    const lists::TableModule<InvoiceBuffer>& m = invoiceModule();
    auto fit = [&m](QString& to, const QString& from, const char* field) {
        to = rt::padRight(rt::alltrim(from), m.length(field));
    };
    b.ACODCLI = c.ACODCLI;
    fit(b.ADESCLI, c.ADESCLI, "DESCLI");
    fit(b.ADESAGG, c.ADESAGG, "DESAGG");
    fit(b.AVIA, c.AVIA, "VIA");
    fit(b.ACITTA, c.ACITTA, "CITTA");
    fit(b.APROV, c.APROV, "PROV");
    fit(b.ACAP, c.ACAP, "CAP");
    fit(b.APIVA, c.APIVA, "PIVA");
    fit(b.ACODFISC, c.ACODFISC, "CODFISC");
    fit(b.ATELEFONO, c.ATELEFONO, "TELEFONO");
    fit(b.AFAX, c.AFAX, "FAX");
    fit(b.ACELL, c.ACELL, "CELL");
    fit(b.ADES1, c.ADES1, "DES1");
    fit(b.ADES2, c.ADES2, "DES2");
    fit(b.ADES3, c.ADES3, "DES3");
    fit(b.ADESPAG, c.ADESPAG, "DESPAG");
    b.ACODPAG = c.ACODPAG;
    b.ASRCPAG = rt::transform(rt::Value(c.ACODPAG), QStringLiteral("99999"));
    b.ACODITTA = c.ACODITTA;
    invoiceAddressLines(b);
}

// The defaults of a new invoice from the settings.
void invoiceSettingsDefaults(InvoiceBuffer& b) {
    const config::Settings s = config::Settings::read();
    const lists::TableModule<InvoiceBuffer>& m = invoiceModule();
    auto take = [&](QString& to, const char* setting, const char* field) {
        to = rt::padRight(rt::alltrim(s.text(QString::fromLatin1(setting))), m.length(field));
    };
    take(b.ADASATB1, "C_DASATB1", "DASATB1");
    take(b.ADASATB2, "C_DASATB2", "DASATB2");
    take(b.AIMPRE1, "C_IMPRE1", "IMPRE1");
    take(b.AIMPRE2, "C_IMPRE2", "IMPRE2");
    take(b.AIMPRE3, "C_IMPRE3", "IMPRE3");
    take(b.AFIRMA, "C_FIRMA", "FIRMA");
    take(b.ACAUTRA, "C_CAUTRA", "CAUTRA");
    take(b.AASPBENI, "C_ASPBENI", "ASPBENI");
    take(b.APORTO, "C_PORTO", "PORTO");
    take(b.AMEZZO, "C_MEZZO", "MEZZO");
    take(b.ADESVET1, "C_DESVET1", "DESVET1");
    take(b.ADESVET2, "C_DESVET2", "DESVET2");
    take(b.ANOTE1, "C_NOTE1", "NOTE1");
    take(b.ANOTE2, "C_NOTE2", "NOTE2");
}

namespace {

QString invoiceKindLabel(const QString& kind) {
    return rt::alltrim(kind) == kImmediateInvoice ? kImmediateLabel : kAccompanyingLabel;
}

// FAT_REG in the dialog's mode; true when the invoice was written.
bool saveInvoice(lists::RecordMode mode, OpenInvoice& f) {
    return FAT_REG(f.b, lists::modeNumber(mode), f.rows).has_value();
}

void computeInvoiceTotals(OpenInvoice& f) {
    FAT_TOT(f.rows, f.b, vatListRates(), f.settings);
}

class InvoiceDialogBuilder {
  public:
    InvoiceDialogBuilder(lists::DialogFrame& frame, OpenInvoice& f) : frame_(frame), f_(f) {}

    void build() {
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
    rt::Form& form() { return frame_.form(); }
    bool editable() const { return lists::edits(f_.mode); }
    std::function<bool()> whenEditable() const {
        return [m = f_.mode] { return lists::edits(m); };
    }
    static std::function<bool()> never() {
        return [] { return false; };
    }
    bool byCarrier() const { return rt::alltrim(f_.b.AMEZZO) == QLatin1String("V"); }

    void label(rt::FormParent p, const QString& text, double row, double col,
               const rt::FormFont& font = kInvoiceLabelFont,
               std::optional<rt::Rgb> color = kInvoiceNavy) {
        rt::FormLabel l;
        l.page = p.page;
        l.text = text;
        l.row = lists::SAY_R(row);
        l.col = col;
        l.font = font;
        l.color = color;
        form().addLabel(l);
    }
    // A field on text row `row` at column col, px wide, named by its label for the hosts.
    int field(rt::FormParent p, const QString& name, double row, double col, int px,
              rt::Binding value, const QString& picture = {}, std::function<bool()> when = {},
              std::function<bool()> valid = {}, const char* dbField = nullptr,
              const rt::FormFont& font = kInvoiceFieldFont) {
        rt::FormField fd;
        fd.page = p.page;
        fd.label = name;
        fd.row = lists::sayGetFieldRow(row);
        fd.col = col;
        fd.width = px;
        fd.height = rt::GET_H;
        fd.value = std::move(value);
        fd.picture = picture;
        fd.when = std::move(when);
        fd.valid = std::move(valid);
        fd.font = font;
        if (dbField) fd.length = invoiceModule().length(dbField);
        return form().addField(std::move(fd));
    }
    void button(rt::FormParent p, const QString& caption, double row, double col,
                std::function<void()> action, std::function<bool()> when = {}, int width = 52) {
        rt::FormButton b;
        b.page = p.page;
        b.caption = caption;
        b.row = row;
        b.col = col;
        b.width = width;
        b.action = std::move(action);
        b.when = std::move(when);
        form().addButton(std::move(b));
    }

    void header() {
        rt::FormParent top = form().root();
        InvoiceBuffer& b = f_.b;
        for (int i = 1; i <= 5; ++i) {
            const int n = field(top, QStringLiteral("NCL%1").arg(i), i - 1, 1, 420,
                                rt::bind(b.NCL[static_cast<std::size_t>(i)]), {}, never(), {},
                                nullptr, kInvoiceAddressFont);
            form().fields[static_cast<std::size_t>(n)].border = false;
            form().fields[static_cast<std::size_t>(n)].readOnly = true;
        }
        const double right = 62;
        label(top, QStringLiteral("FATTURA"), 0, right, kInvoiceBigLabelFont);
        const int number = field(top, QStringLiteral("FATTURA"), 0, right + 12, 90,
                                 rt::bind(b.AFATNUM), invoicePicture(rt::PC_COD, "@E 999,999"),
                                 never(), {}, nullptr, kInvoiceBigFieldFont);
        // Only a new invoice takes a number from a series picked by hand.
        if (f_.mode == lists::RecordMode::New)
            form().fields[static_cast<std::size_t>(number)].onDoubleClick = [this] {
                FAT_CAMBIO(f_.b);
            };
        form().fields[static_cast<std::size_t>(number)].tooltip =
            QStringLiteral("Doppio clic: scelta della numerazione");
        label(top, QStringLiteral("/"), 0, right + 24, kInvoiceBigLabelFont);
        field(top, QStringLiteral("/"), 0, right + 25.5, 36, rt::bind(b.AFATLET), {}, never(), {},
              "FATLET", kInvoiceBigFieldFont);
        label(top, QStringLiteral("DEL"), 1.6, right, kInvoiceBigLabelFont);
        field(top, QStringLiteral("DEL"), 1.6, right + 12, 130, rt::bind(b.AFATDEL), {}, {}, {},
              nullptr, kInvoiceBigFieldFont);
        label(top, QStringLiteral("TIPO FATTURA"), 3.4, right);
        {
            rt::FormField kind;
            kind.kind = rt::FormField::Kind::Combo;
            kind.label = QStringLiteral("TIPO FATTURA");
            kind.row = lists::sayGetFieldRow(4.4);
            kind.col = right;
            kind.width = 300;
            kind.height = rt::GET_H;
            kind.items = QStringList{kAccompanyingLabel, kImmediateLabel};
            kind.font = kInvoiceFieldFont;
            kind.value = {[&b] { return rt::Value(b.ADESTIPO); },
                          [&b](const rt::Value& v) {
                              const bool immediate = v.isNumber() ? v.number().toInt() == 2
                                                                  : v.text() == kImmediateLabel;
                              b.ATIPOFAT = immediate ? kImmediateInvoice : kAccompanyingInvoice;
                              b.ADESTIPO = invoiceKindLabel(b.ATIPOFAT);
                          }};
            form().addField(std::move(kind));
        }
        label(top, QStringLiteral("Modalità di Pagamento"), 6.4, 1);
        field(top, QStringLiteral("Modalità di Pagamento"), 6.4, 24, 56, rt::bind(b.ASRCPAG),
              QStringLiteral("@!"), whenEditable(), [this] { return pickPayment(); });
        form().fields.back().length = 5;
        field(top, QStringLiteral("ADESPAG"), 6.4, 32, 420, rt::bind(b.ADESPAG), {}, never());
    }

    bool pickPayment() {
        InvoiceBuffer& b = f_.b;
        if (lists::val(b.ASRCPAG) == 0) {
            b.ACODPAG = 0;
            b.ADESPAG = rt::padRight(QString(), invoiceModule().length("DESPAG"));
            return true;
        }
        rt::Args fields{rt::Value(b.ASRCPAG), rt::Value(b.ADESPAG)};
        // Without the payment terms in this build the code is taken as typed.
        if (!rt::callFunctionOn(QStringLiteral("PAG_SEL"), fields, rt::Value(true)).logical())
            return false;
        if (fields.size() >= 1) b.ASRCPAG = fields[0].text();
        if (fields.size() >= 2)
            b.ADESPAG = rt::padRight(fields[1].text(), invoiceModule().length("DESPAG"));
        b.ACODPAG = static_cast<int>(lists::val(b.ASRCPAG));
        form().refresh();
        return true;
    }

    // The rows in the line grid: every key goes to the line editor, then the proposed number
    // follows the first row and every page shows the buffer as it is now.
    void linesPage() {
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
        form().grids[static_cast<std::size_t>(g)].onKey = [this, editor](int key,
                                                                         const QString& text) {
            const bool used = editor->FAT_KEY(key, text);
            FAT_NUM(f_.mode, f_.rows, f_.b, f_.byItemKind);
            if (form().isOpen()) REF_TAB(form());
            return used;
        };
    }

    void notesPage() {
        rt::FormParent p = frame_.parent(1);
        rt::FormField memo;
        memo.kind = rt::FormField::Kind::Memo;
        memo.page = p.page;
        memo.label = QStringLiteral("Descrizione Libera");
        memo.row = 0.8;
        memo.col = 1;
        memo.width = 820;
        memo.height = 260;
        memo.value = rt::bind(f_.b.ANOTEFAT);
        memo.when = whenEditable();
        memo.font = kInvoiceFieldFont;
        form().addField(std::move(memo));
    }

    void destinationPage() {
        rt::FormParent p = frame_.parent(2);
        InvoiceBuffer& b = f_.b;
        label(p, QStringLiteral("Luogo di Destinazione"), 0.5, 2);
        field(p, QStringLiteral("Luogo di Destinazione"), 1.5, 2, 420, rt::bind(b.ADES1), {},
              whenEditable(), {}, "DES1");
        field(p, QStringLiteral("ADES2"), 2.5, 2, 420, rt::bind(b.ADES2), {}, whenEditable(), {},
              "DES2");
        field(p, QStringLiteral("ADES3"), 3.5, 2, 420, rt::bind(b.ADES3), {}, whenEditable(), {},
              "DES3");
        label(p, QStringLiteral("Annotazioni"), 5.5, 2);
        field(p, QStringLiteral("Annotazioni"), 6.5, 2, 420, rt::bind(b.ANOTE1), {}, whenEditable(),
              {}, "NOTE1");
        field(p, QStringLiteral("ANOTE2"), 7.5, 2, 420, rt::bind(b.ANOTE2), {}, whenEditable(), {},
              "NOTE2");
    }

    // A description field of the transport page with its picker and "..." list button.
    void transportField(rt::FormParent p, const QString& text, double row, QString& value,
                        const char* prefix, const char* dbField) {
        label(p, text, row, 2);
        const QString pre = QString::fromLatin1(prefix);
        const int i = field(
            p, text, row, 24, 260, rt::bind(value), QStringLiteral("@K"), whenEditable(),
            [&value, pre] { return tables::transportSel(pre, value); }, dbField);
        button(
            p, QStringLiteral("..."), lists::SAY_R(row), 58,
            [this, &value, pre, i] {
                if (tables::transportSel(pre, value, true)) {
                    form().refresh();
                    form().focusField(i);
                }
            },
            whenEditable(), 24);
    }

    void transportPage() {
        rt::FormParent p = frame_.parent(3);
        InvoiceBuffer& b = f_.b;
        transportField(p, QStringLiteral("Causale Trasporto"), 0.5, b.ACAUTRA, "CTR", "CAUTRA");
        transportField(p, QStringLiteral("Aspetto dei beni"), 1.7, b.AASPBENI, "ABN", "ASPBENI");
        transportField(p, QStringLiteral("Porto"), 2.9, b.APORTO, "PRT", "PORTO");
        label(p, QStringLiteral("Data Trasporto"), 4.1, 2);
        field(p, QStringLiteral("Data Trasporto"), 4.1, 24, 110, rt::bind(b.ARITDEL), {},
              whenEditable());
        label(p,
              QStringLiteral("Trasporto a mezzo: Mittente / Destinatario / Vettore ( M / D / V )"),
              5.5, 2);
        field(
            p, QStringLiteral("Trasporto a mezzo"), 5.5, 72, 20, rt::bind(b.AMEZZO),
            QStringLiteral("@!"), whenEditable(), [this] { return checkMeans(); }, "MEZZO");
        auto carrier = [this] { return byCarrier(); };
        auto carrierEditable = [this] { return byCarrier() && editable(); };
        label(p, QStringLiteral("Dati Vettore"), 7, 2);
        const int line1 = field(p, QStringLiteral("Dati Vettore"), 7, 24, 420, rt::bind(b.ADESVET1),
                                {}, carrierEditable, {}, "DESVET1");
        field(p, QStringLiteral("ADESVET2"), 8, 24, 420, rt::bind(b.ADESVET2), {}, carrierEditable,
              {}, "DESVET2");
        button(
            p, QStringLiteral("Vettore"), lists::SAY_R(7), 80,
            [this, line1] {
                InvoiceBuffer& b = f_.b;
                f_.carrierCode = rt::transform(rt::Value(b.ACODVET), QStringLiteral("99999"));
                if (!tables::VET_SEL(&f_.carrierCode, &b.ADESVET1, &b.ADESVET2)) return;
                b.ACODVET = static_cast<int>(lists::val(f_.carrierCode));
                form().refresh();
                form().focusField(line1);
            },
            carrier, 70);
    }

    bool checkMeans() {
        const QString m = rt::alltrim(f_.b.AMEZZO);
        if (m == QLatin1String("M") || m == QLatin1String("D") || m == QLatin1String("V")) {
            form().refresh();
            return true;
        }
        rt::ui().alert(
            QStringLiteral("Trasporto a mezzo: indicare M (Mittente), D "
                           "(Destinatario) o V (Vettore)."));
        return false;
    }

    void dasPage() {
        rt::FormParent p = frame_.parent(4);
        InvoiceBuffer& b = f_.b;
        label(p, QStringLiteral("Trasportatore / Mezzo"), 0.5, 2);
        const int line1 = field(p, QStringLiteral("Trasportatore / Mezzo"), 1.5, 2, 420,
                                rt::bind(b.ADASATB1), {}, {}, {}, "DASATB1");
        field(p, QStringLiteral("ADASATB2"), 2.5, 2, 420, rt::bind(b.ADASATB2), {}, {}, {},
              "DASATB2");
        button(
            p, QStringLiteral("Trasportatore"), lists::SAY_R(1.5), 58,
            [this, line1] {
                InvoiceBuffer& b = f_.b;
                if (!tables::CND_SEL(&f_.haulierCode, &b.ADASATB1, &b.ADASATB2)) return;
                form().refresh();
                form().focusField(line1);
            },
            {}, 100);
        label(p, QStringLiteral("Impresa e n. di telefono del firmatario"), 4, 2);
        field(p, QStringLiteral("Impresa e n. di telefono del firmatario"), 5, 2, 420,
              rt::bind(b.AIMPRE1), {}, {}, {}, "IMPRE1");
        field(p, QStringLiteral("AIMPRE2"), 6, 2, 420, rt::bind(b.AIMPRE2), {}, {}, {}, "IMPRE2");
        field(p, QStringLiteral("AIMPRE3"), 7, 2, 420, rt::bind(b.AIMPRE3), {}, {}, {}, "IMPRE3");
        label(p, QStringLiteral("Nome del Firmatario"), 8.5, 2);
        field(p, QStringLiteral("Nome del Firmatario"), 8.5, 26, 420, rt::bind(b.AFIRMA), {}, {},
              {}, "FIRMA");
        label(p, QStringLiteral("DAS N."), 10, 2);
        field(p, QStringLiteral("DAS N."), 10, 26, 100, rt::bind(b.ADASNUM), QStringLiteral("@!"),
              {}, {}, "DASNUM");
        label(p, QStringLiteral("CODICE N.C."), 11.2, 2);
        field(p, QStringLiteral("CODICE N.C."), 11.2, 26, 170, rt::bind(b.ADASENE),
              QStringLiteral("@!"), {}, {}, "DASENE");
    }

    void totals() {
        rt::FormParent top = form().root();
        InvoiceBuffer& b = f_.b;
        const QString amount = invoicePicture(rt::PC_IMP, "@E 99,999,999.99");
        struct Total {
            const char* text;
            rt::Decimal* value;
            QString picture;
            double col;
            int* index;
        };
        LineTotalFields& to = totalFields_;
        const Total all[] = {
            {"IMPONIBILE", &b.ATOTIMP, amount, 1, &to.taxable},
            {"IMPOSTA", &b.ATOTIVA, amount, 23, &to.vat},
            {"TOTALE FATTURA", &b.ATOTFAT, amount, 45, &to.total},
            {"TOTALE PESO KG", &b.ATOTKG, QStringLiteral("999999.999"), 67, &to.kilograms},
            {"TOTALE COLLI", &b.ATOTCOL, QStringLiteral("999999"), 89, &to.packages}};
        for (const Total& t : all) {
            const QString text = QString::fromLatin1(t.text);
            label(top, text, kInvoiceTotalsRow, t.col, kInvoiceLabelFont);
            const int i = field(top, text, kInvoiceTotalsRow + 1.2, t.col, 160, rt::bind(*t.value),
                                t.picture, never(), {}, nullptr, kInvoiceBigFieldFont);
            form().fields[static_cast<std::size_t>(i)].align = rt::Align::Right;
            *t.index = i;
        }
    }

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
        const lists::RecordMode mode = f_.mode;
        double col = 1;
        auto add = [&](const char* caption, std::function<void()> action, bool cancel = false) {
            rt::FormButton b;
            b.caption = QString::fromLatin1(caption);
            b.row = kInvoiceButtonRow;
            b.col = col;
            b.width = 80;
            b.action = std::move(action);
            b.cancel = cancel;
            form().addButton(std::move(b));
            col += 13;
        };
        switch (mode) {
            case lists::RecordMode::New:
                add("&SALVA", [this] { save(lists::RecordMode::New); });
                break;
            case lists::RecordMode::Modify:
                add("&AGGIORNA", [this] { save(lists::RecordMode::Modify); });
                break;
            case lists::RecordMode::Delete:
                add("&CANCELLA", [this] { save(lists::RecordMode::Delete); });
                break;
            default:
                break;
        }
        add(
            "&ESCI", [this] { leave(); }, true);
        if (mode == lists::RecordMode::New || mode == lists::RecordMode::Modify)
            add("&CLIENTE", [this] { changeCustomer(); });
    }

    void leave() {
        if (f_.b.NOK == 1 &&
            !rt::ui().yesNo(QStringLiteral("Uscire dalla Fattura ?"), QString(), false))
            return;
        form().close(0);
    }

    void changeCustomer() {
        parties::CustomerBlock block;
        if (!parties::CLI_CHG(block)) return;
        takeInvoiceCustomer(f_.b, block);
        form().refresh();
    }

    lists::DialogFrame& frame_;
    OpenInvoice& f_;
    LineTotalFields totalFields_;
};

}  // namespace

bool FAT_GET(const lists::GetRequest& request) {
    OpenInvoice f;
    f.settings = invoiceSettings();
    f.byItemKind = f.settings.logical(QStringLiteral("C_PRINT"));
    const lists::Context& context = request.context;
    const QString title =
        lists::GET_DES(request.mode) + QLatin1Char(' ') +
        (context && !context->singular.isEmpty() ? context->singular : kInvoiceSingular);
    InvoiceBuffer& b = f.b;
    b = invoiceModule().blank();
    b.ARITIMP = f.settings.number(QStringLiteral("C_RITIMP"));
    b.ATIPOFAT = kAccompanyingInvoice;
    b.ADESTIPO = kAccompanyingLabel;
    b.AEMIREC = 0;
    b.NOK = 1;
    if (request.mode == lists::RecordMode::New) {
        parties::CustomerBlock customer;
        if (!parties::CLI_SEL(QString(), customer)) return false;
        takeInvoiceCustomer(b, customer);
        invoiceSettingsDefaults(b);
        proposeInvoiceNumber(b);
        b.AFATDEL = rt::Date::today();
        b.ARITDEL = b.AFATDEL;
    } else {
        if (!context || !FAT_RIE(context->alias, b, f.rows)) return false;
        b.ADESTIPO = invoiceKindLabel(b.ATIPOFAT);
    }
    invoiceAddressLines(b);
    appendBlankRows(f.rows, 40);
    f.mode = shell::OPE_LIVE(request.mode);

    lists::DialogFrame frame =
        lists::DIALOG(kInvoiceDialogWidth, kInvoiceDialogHeight, title, QStringLiteral("FAT_ICO"),
                      QStringLiteral("FAT"),
                      {QStringLiteral(" Articoli "), QStringLiteral(" Descrizione Libera "),
                       QStringLiteral(" Luogo Destinazione "), QStringLiteral(" Dati Trasporto "),
                       QStringLiteral(" Dati DAS ")},
                      lists::RecordMode::None);
    rt::Form& form = frame.form();
    form.folder = {kInvoiceFolderTop, 0.5, kInvoiceTotalsRow - 0.3, kInvoiceDialogWidth - 0.5};
    form.openValuesAccepted = f.mode != lists::RecordMode::New;
    InvoiceDialogBuilder(frame, f).build();
    rt::showForm(form);
    if (context) context->refreshGrid();
    return true;
}

}  // namespace sales
