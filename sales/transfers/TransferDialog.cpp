#include "config/Settings.h"
#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/invoices/LineEditor.h"
#include "sales/invoices/VatRates.h"
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"
#include "shell/Operators.h"
#include "tables/Series.h"

namespace sales {

namespace {

constexpr double kTransferDialogWidth = 110;
constexpr double kTransferDialogHeight = 38;
constexpr double kTransferFolderTop = 7.2;
constexpr double kTransferTotalsRow = 30.2;
constexpr double kTransferButtonRow = 35.2;

const rt::FormFont kTransferLabelFont{QStringLiteral("Arial"), 18, true};
const rt::FormFont kTransferFieldFont{QStringLiteral("Lucida Console"), 18, false};
const rt::FormFont kTransferBigLabelFont{QStringLiteral("Arial"), 22, true};
const rt::FormFont kTransferBigFieldFont{QStringLiteral("Lucida Console"), 22, false};
const rt::FormFont kTransferAddressFont{QStringLiteral("Lucida Console"), 20, false};
constexpr rt::Rgb kTransferNavy{0, 0, 128};

// The open transfer: its buffer and rows, and the mode it is open in.
struct OpenTransfer {
    InvoiceBuffer b;
    MOV_X rows;
    lists::RecordMode mode = lists::RecordMode::View;
    config::Settings settings;
};

class TransferDialogBuilder {
  public:
    TransferDialogBuilder(lists::DialogFrame& frame, OpenTransfer& t) : frame_(frame), t_(t) {}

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
    rt::Form& form() { return frame_.form(); }
    std::function<bool()> whenEditable() const {
        return [m = t_.mode] { return lists::edits(m); };
    }
    static std::function<bool()> never() {
        return [] { return false; };
    }

    void label(rt::FormParent p, const QString& text, double row, double col,
               const rt::FormFont& font = kTransferLabelFont) {
        rt::FormLabel l;
        l.page = p.page;
        l.text = text;
        l.row = lists::SAY_R(row);
        l.col = col;
        l.font = font;
        l.color = kTransferNavy;
        form().addLabel(l);
    }
    int field(rt::FormParent p, const QString& name, double row, double col, int px,
              rt::Binding value, const QString& picture = {}, std::function<bool()> when = {},
              const char* dbField = nullptr, const rt::FormFont& font = kTransferFieldFont) {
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
        fd.font = font;
        if (dbField) fd.length = transferModule().length(dbField);
        return form().addField(std::move(fd));
    }

    void header() {
        rt::FormParent top = form().root();
        InvoiceBuffer& b = t_.b;
        for (int i = 1; i <= 5; ++i) {
            const int n = field(top, QStringLiteral("NCL%1").arg(i), i - 1, 1, 420,
                                rt::bind(b.NCL[static_cast<std::size_t>(i)]), {}, never(), nullptr,
                                kTransferAddressFont);
            form().fields[static_cast<std::size_t>(n)].border = false;
            form().fields[static_cast<std::size_t>(n)].readOnly = true;
        }
        const double right = 62;
        const QString code = rt::PC_COD.isEmpty() ? QStringLiteral("@E 999,999") : rt::PC_COD;
        label(top, QStringLiteral("DAS N."), 0, right, kTransferBigLabelFont);
        field(top, QStringLiteral("DAS N."), 0, right + 12, 90, rt::bind(b.AFATNUM), code, {},
              nullptr, kTransferBigFieldFont);
        label(top, QStringLiteral("/"), 0, right + 24, kTransferBigLabelFont);
        field(top, QStringLiteral("/"), 0, right + 25.5, 36, rt::bind(b.AFATLET),
              QStringLiteral("@!"), {}, "FATLET", kTransferBigFieldFont);
        label(top, QStringLiteral("DEL"), 1.6, right, kTransferBigLabelFont);
        field(top, QStringLiteral("DEL"), 1.6, right + 12, 130, rt::bind(b.AFATDEL), {}, {},
              nullptr, kTransferBigFieldFont);
    }

    void linesPage() {
        auto editor = std::make_shared<LineEditor>(t_.rows, t_.b, [this](const QString& nc) {
            t_.b.ADASENE = rt::padRight(nc, transferModule().length("DASENE"));
        });
        LineGridPlace place;
        place.page = frame_.parent(0).page;
        place.row = 0.3;
        place.col = 0.5;
        place.width = 850;
        place.height = 270;
        place.fontPixels = 17;
        attachLineGrid(form(), place, editor, totalFields_);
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
        memo.height = 290;
        memo.value = rt::bind(t_.b.ANOTEFAT);
        memo.when = whenEditable();
        memo.font = kTransferFieldFont;
        form().addField(std::move(memo));
    }

    void destinationPage() {
        rt::FormParent p = frame_.parent(2);
        InvoiceBuffer& b = t_.b;
        label(p, QStringLiteral("Luogo di Destinazione"), 0.5, 2);
        field(p, QStringLiteral("Luogo di Destinazione"), 1.5, 2, 420, rt::bind(b.ADES1), {},
              whenEditable(), "DES1");
        field(p, QStringLiteral("ADES2"), 2.5, 2, 420, rt::bind(b.ADES2), {}, whenEditable(),
              "DES2");
        field(p, QStringLiteral("ADES3"), 3.5, 2, 420, rt::bind(b.ADES3), {}, whenEditable(),
              "DES3");
    }

    // The DAS data: editable whatever the mode, since they describe the delivery.
    void dasPage() {
        rt::FormParent p = frame_.parent(3);
        InvoiceBuffer& b = t_.b;
        label(p, QStringLiteral("Trasportatore / Mezzo"), 0.5, 2);
        field(p, QStringLiteral("Trasportatore / Mezzo"), 1.5, 2, 420, rt::bind(b.ADASATB1), {}, {},
              "DASATB1");
        field(p, QStringLiteral("ADASATB2"), 2.5, 2, 420, rt::bind(b.ADASATB2), {}, {}, "DASATB2");
        label(p, QStringLiteral("Impresa e n. di telefono del firmatario"), 4, 2);
        field(p, QStringLiteral("Impresa e n. di telefono del firmatario"), 5, 2, 420,
              rt::bind(b.AIMPRE1), {}, {}, "IMPRE1");
        field(p, QStringLiteral("AIMPRE2"), 6, 2, 420, rt::bind(b.AIMPRE2), {}, {}, "IMPRE2");
        field(p, QStringLiteral("AIMPRE3"), 7, 2, 420, rt::bind(b.AIMPRE3), {}, {}, "IMPRE3");
        label(p, QStringLiteral("Nome del Firmatario"), 8.5, 2);
        field(p, QStringLiteral("Nome del Firmatario"), 8.5, 26, 420, rt::bind(b.AFIRMA), {}, {},
              "FIRMA");
        label(p, QStringLiteral("CODICE N.C."), 10, 2);
        field(p, QStringLiteral("CODICE N.C."), 10, 26, 170, rt::bind(b.ADASENE),
              QStringLiteral("@!"), {}, "DASENE");
    }

    void totals() {
        rt::FormParent top = form().root();
        InvoiceBuffer& b = t_.b;
        const QString amount =
            rt::PC_IMP.isEmpty() ? QStringLiteral("@E 99,999,999.99") : rt::PC_IMP;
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
            {"VALORE MERCE", &b.ATOTFAT, amount, 45, &to.total},
            {"TOTALE PESO KG", &b.ATOTKG, QStringLiteral("999999.99"), 67, &to.kilograms},
            {"TOTALE COLLI", &b.ATOTCOL, QStringLiteral("999999"), 89, &to.packages}};
        for (const Total& x : all) {
            const QString text = QString::fromLatin1(x.text);
            label(top, text, kTransferTotalsRow, x.col);
            const int i = field(top, text, kTransferTotalsRow + 1.2, x.col, 160, rt::bind(*x.value),
                                x.picture, never(), nullptr, kTransferBigFieldFont);
            form().fields[static_cast<std::size_t>(i)].align = rt::Align::Right;
            *x.index = i;
        }
    }

    void save(lists::RecordMode mode) {
        FAT_TOT(t_.rows, t_.b, vatListRates(), t_.settings);
        if (!DTA_REG(t_.b, lists::modeNumber(mode), t_.rows)) {
            form().refresh();
            return;
        }
        t_.b.NOK = 2;
        form().close(1);
    }

    void buttons() {
        const lists::RecordMode mode = t_.mode;
        double col = 1;
        auto add = [&](const char* caption, std::function<void()> action, bool cancel = false) {
            rt::FormButton b;
            b.caption = QString::fromLatin1(caption);
            b.row = kTransferButtonRow;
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
        if (t_.b.NOK == 1 &&
            !rt::ui().yesNo(QStringLiteral("Uscire dal DAS Trasferimento ?"), QString(), false))
            return;
        form().close(0);
    }

    void changeCustomer() {
        parties::CustomerBlock block;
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
    const tables::SeriesNumber n = tables::EMI_PRG(QStringLiteral("S")).proposal();
    b.AEMIREC = n.row;
    b.AFATNUM = b.PFATNUM = static_cast<int>(n.number);
    b.AFATLET = b.PFATLET = rt::padRight(n.letter, 2);
}

}  // namespace

bool DTA_GET(const lists::GetRequest& request) {
    OpenTransfer t;
    t.settings = invoiceSettings();
    const lists::Context& context = request.context;
    const QString title =
        lists::GET_DES(request.mode) + QLatin1Char(' ') +
        (context && !context->singular.isEmpty() ? context->singular : kTransferSingular);
    InvoiceBuffer& b = t.b;
    b = transferModule().blank();
    b.ATIPOFAT = QString(1, QLatin1Char(' '));
    b.ADESTIPO.clear();
    b.ARITIMP = t.settings.number(QStringLiteral("C_RITIMP"));
    b.AEMIREC = 0;
    b.NOK = 1;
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
    appendBlankRows(t.rows, 40);
    t.mode = shell::OPE_LIVE(request.mode);

    lists::DialogFrame frame =
        lists::DIALOG(kTransferDialogWidth, kTransferDialogHeight, title, QStringLiteral("DTA_ICO"),
                      kTransferPrefix,
                      {QStringLiteral(" Articoli "), QStringLiteral(" Descrizione Libera "),
                       QStringLiteral(" Luogo Consegna "), QStringLiteral(" Dati Trasporto DAS ")},
                      lists::RecordMode::None);
    rt::Form& form = frame.form();
    form.folder = {kTransferFolderTop, 0.5, kTransferTotalsRow - 0.3, kTransferDialogWidth - 0.5};
    form.openValuesAccepted = t.mode != lists::RecordMode::New;
    TransferDialogBuilder(frame, t).build();
    rt::showForm(form);
    if (context) context->refreshGrid();
    return true;
}

}  // namespace sales
