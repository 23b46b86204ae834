#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "sales/invoices/LineEditor.h"
#include "sales/notes/CreditNoteGrid.h"
#include "sales/notes/CreditNoteSave.h"
#include "sales/notes/CreditNoteScreens.h"
#include "shell/Operators.h"
#include "tables/Series.h"

namespace sales {

namespace {

constexpr double kNoteDialogWidth = 110;
constexpr double kNoteDialogHeight = 38;
constexpr double kNoteFolderTop = 7.4;
constexpr double kNoteTotalsRow = 30.2;
constexpr double kNoteButtonRow = 35.2;

// The fonts of the invoice dialog.
const rt::FormFont kNoteLabelFont{QStringLiteral("Arial"), 18, true};
const rt::FormFont kNoteFieldFont{QStringLiteral("Lucida Console"), 18, false};
const rt::FormFont kNoteBigLabelFont{QStringLiteral("Arial"), 22, true};
const rt::FormFont kNoteBigFieldFont{QStringLiteral("Lucida Console"), 22, false};
const rt::FormFont kNoteAddressFont{QStringLiteral("Lucida Console"), 20, false};
constexpr rt::Rgb kNoteNavy{0, 0, 128};

QString notePicture(const QString& picture, const char* fallback) {
    return picture.isEmpty() ? QString::fromLatin1(fallback) : picture;
}

// The open note: its buffer and rows and the mode it is open in.
struct OpenCreditNote {
    CreditNoteBuffer b;
    MOV_X rows;
    lists::RecordMode mode = lists::RecordMode::View;
};

void noteAddressLines(CreditNoteBuffer& b) {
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
    const parties::AddressLines lines = parties::CLI_DATI(c);
    for (std::size_t i = 0; i < lines.size(); ++i) b.NCL[i + 1] = lines[i];
}

// The chosen customer's fields, payment terms included, into the note.
void takeNoteCustomer(CreditNoteBuffer& b, const parties::CustomerBlock& c) {
    const lists::TableModule<CreditNoteBuffer>& m = creditNoteModule();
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
    fit(b.ADESPAG, c.ADESPAG, "DESPAG");
    b.ACODPAG = c.ACODPAG;
    b.ASRCPAG = rt::transform(rt::Value(c.ACODPAG), QStringLiteral("99999"));
    noteAddressLines(b);
}

class CreditNoteDialogBuilder {
  public:
    CreditNoteDialogBuilder(lists::DialogFrame& frame, OpenCreditNote& f) : frame_(frame), f_(f) {}

    void build() {
        header();
        totals();
        linesPage();
        notesPage();
        buttons();
    }

  private:
    rt::Form& form() { return frame_.form(); }
    std::function<bool()> whenEditable() const {
        return [m = f_.mode] { return lists::edits(m); };
    }
    static std::function<bool()> never() {
        return [] { return false; };
    }

    void label(rt::FormParent p, const QString& text, double row, double col,
               const rt::FormFont& font = kNoteLabelFont) {
        rt::FormLabel l;
        l.page = p.page;
        l.text = text;
        l.row = lists::SAY_R(row);
        l.col = col;
        l.font = font;
        l.color = kNoteNavy;
        form().addLabel(l);
    }
    int field(rt::FormParent p, const QString& name, double row, double col, int px,
              rt::Binding value, const QString& picture = {}, std::function<bool()> when = {},
              std::function<bool()> valid = {}, const char* dbField = nullptr,
              const rt::FormFont& font = kNoteFieldFont) {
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
        if (dbField) fd.length = creditNoteModule().length(dbField);
        return form().addField(std::move(fd));
    }

    void header() {
        rt::FormParent top = form().root();
        CreditNoteBuffer& b = f_.b;
        for (int i = 1; i <= 5; ++i) {
            const int n = field(top, QStringLiteral("NCL%1").arg(i), i - 1, 1, 420,
                                rt::bind(b.NCL[static_cast<std::size_t>(i)]), {}, never(), {},
                                nullptr, kNoteAddressFont);
            form().fields[static_cast<std::size_t>(n)].border = false;
            form().fields[static_cast<std::size_t>(n)].readOnly = true;
        }
        const double right = 62;
        label(top, QStringLiteral("NOTA CRED."), 0, right, kNoteBigLabelFont);
        field(top, QStringLiteral("NOTA CRED."), 0, right + 16, 90, rt::bind(b.ANOTNUM),
              notePicture(rt::PC_COD, "@E 999,999"), never(), {}, nullptr, kNoteBigFieldFont);
        label(top, QStringLiteral("/"), 0, right + 28, kNoteBigLabelFont);
        field(top, QStringLiteral("/"), 0, right + 29.5, 36, rt::bind(b.ANOTLET), {}, never(), {},
              "NOTLET", kNoteBigFieldFont);
        label(top, QStringLiteral("DEL"), 1.6, right, kNoteBigLabelFont);
        field(top, QStringLiteral("DEL"), 1.6, right + 16, 130, rt::bind(b.ANOTDEL), {}, {}, {},
              nullptr, kNoteBigFieldFont);
        label(top, QStringLiteral("Pagamento"), 5.4, 1);
        field(top, QStringLiteral("Pagamento"), 5.4, 14, 56, rt::bind(b.ASRCPAG),
              QStringLiteral("@!"), whenEditable(), [this] { return pickPayment(); });
        form().fields.back().length = 5;
        field(top, QStringLiteral("ADESPAG"), 5.4, 22, 420, rt::bind(b.ADESPAG), {}, never());
    }

    bool pickPayment() {
        CreditNoteBuffer& b = f_.b;
        if (lists::val(b.ASRCPAG) == 0) {
            b.ACODPAG = 0;
            b.ADESPAG = rt::padRight(QString(), creditNoteModule().length("DESPAG"));
            return true;
        }
        rt::Args fields{rt::Value(b.ASRCPAG), rt::Value(b.ADESPAG)};
        // Without the payment terms in this build the code is taken as typed.
        if (!rt::callFunctionOn(QStringLiteral("PAG_SEL"), fields, rt::Value(true)).logical())
            return false;
        if (fields.size() >= 1) b.ASRCPAG = fields[0].text();
        if (fields.size() >= 2)
            b.ADESPAG = rt::padRight(fields[1].text(), creditNoteModule().length("DESPAG"));
        b.ACODPAG = static_cast<int>(lists::val(b.ASRCPAG));
        form().refresh();
        return true;
    }

    // The six-column grid: every key goes to NOT_KEY, then every control shows the buffer as
    // it is now.
    void linesPage() {
        auto editor = std::make_shared<NoteLineEditor>(f_.rows, f_.b);
        rt::FormGrid g;
        g.page = frame_.parent(0).page;
        g.grid = editor->grid();
        g.row = 0.3;
        g.col = 0.5;
        g.width = 920;
        g.height = 280;
        g.fontPixels = 17;
        // The description takes the room the other columns leave.
        g.columnChars = {11, 0, 4, 13, 12, 13};
        editor->setReadOnly(!lists::edits(f_.mode));
        // The editor lives as long as the form keeps its key handler.
        g.onKey = [this, editor](int key, const QString& text) {
            // Only modes 1 and 2 edit the rows; the others only move over them.
            if (!lists::edits(f_.mode)) return false;
            return editor->NOT_KEY(key, text);
        };
        editor->setRefresh([this] {
            if (form().isOpen()) REF_TAB(form());
        });
        form().addGrid(std::move(g));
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
        memo.value = rt::bind(f_.b.ANOTENOT);
        memo.when = whenEditable();
        memo.font = kNoteFieldFont;
        form().addField(std::move(memo));
    }

    // The totals as loaded; the first key in the grid computes them anew.
    void totals() {
        rt::FormParent top = form().root();
        CreditNoteBuffer& b = f_.b;
        const QString amount = notePicture(rt::PC_IMP, "@E 99,999,999.99");
        const struct {
            const char* text;
            rt::Decimal* value;
            double col;
        } all[] = {{"IMPONIBILE", &b.ATOTIMP, 1},
                   {"IMPOSTA", &b.ATOTIVA, 23},
                   {"TOTALE NOTA CRED.", &b.ATOTNOT, 45}};
        for (const auto& t : all) {
            const QString text = QString::fromLatin1(t.text);
            label(top, text, kNoteTotalsRow, t.col);
            const int i = field(top, text, kNoteTotalsRow + 1.2, t.col, 160, rt::bind(*t.value),
                                amount, never(), {}, nullptr, kNoteBigFieldFont);
            form().fields[static_cast<std::size_t>(i)].align = rt::Align::Right;
        }
    }

    void save(lists::RecordMode mode) {
        // The totals stand as loaded or as the grid last computed them: a note saved again
        // untouched keeps its stored totals.
        if (!NOT_REG(f_.b, lists::modeNumber(mode), f_.rows)) {
            form().refresh();
            return;
        }
        f_.b.NOK = 2;
        form().close(1);
    }

    void buttons() {
        const lists::RecordMode mode = f_.mode;
        double col = 1;
        auto add = [&](const char* caption, std::function<void()> action, bool cancel = false) {
            rt::FormButton b;
            b.caption = QString::fromLatin1(caption);
            b.row = kNoteButtonRow;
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
            !rt::ui().yesNo(QStringLiteral("Uscire dalla Nota Credito ?"), QString(), false))
            return;
        form().close(0);
    }

    void changeCustomer() {
        parties::CustomerBlock block;
        if (!parties::CLI_CHG(block)) return;
        takeNoteCustomer(f_.b, block);
        form().refresh();
    }

    lists::DialogFrame& frame_;
    OpenCreditNote& f_;
};

}  // namespace

bool NOT_GET(const lists::GetRequest& request) {
    OpenCreditNote f;
    const lists::Context& context = request.context;
    const QString title =
        lists::GET_DES(request.mode) + QLatin1Char(' ') +
        (context && !context->singular.isEmpty() ? context->singular : kCreditNoteSingular);
    CreditNoteBuffer& b = f.b;
    b = creditNoteModule().blank();
    b.NOK = 1;
    if (request.mode == lists::RecordMode::New) {
        parties::CustomerBlock customer;
        if (!parties::CLI_SEL(QString(), customer)) return false;
        takeNoteCustomer(b, customer);
        // Only a proposal: the save takes the number anew from the series.
        const tables::SeriesNumber n = tables::EMI_PRG(QStringLiteral("N")).proposal();
        b.ANOTNUM = static_cast<int>(n.number);
        b.ANOTLET = rt::padRight(n.letter, 2);
        b.ANOTDEL = rt::Date::today();
        b.AFATDEL = b.ANOTDEL;
    } else {
        if (!context || !NOT_RIE(context->alias, b, f.rows)) return false;
    }
    noteAddressLines(b);
    appendBlankRows(f.rows, 40);
    f.mode = shell::OPE_LIVE(request.mode);

    lists::DialogFrame frame =
        lists::DIALOG(kNoteDialogWidth, kNoteDialogHeight, title, QStringLiteral("NOT_ICO"),
                      QStringLiteral("NOT"),
                      {QStringLiteral(" Articoli "), QStringLiteral(" Descrizione Libera ")},
                      lists::RecordMode::None);
    rt::Form& form = frame.form();
    form.folder = {kNoteFolderTop, 0.5, kNoteTotalsRow - 0.3, kNoteDialogWidth - 0.5};
    form.openValuesAccepted = f.mode != lists::RecordMode::New;
    CreditNoteDialogBuilder(frame, f).build();
    rt::showForm(form);
    if (context) context->refreshGrid();
    return true;
}

}  // namespace sales
