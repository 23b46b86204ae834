#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "sales/invoices/DocumentForm.h"
#include "sales/invoices/DocumentList.h"
#include "sales/invoices/LineEditor.h"
#include "sales/notes/CreditNoteGrid.h"
#include "sales/notes/CreditNoteSave.h"
#include "sales/notes/CreditNoteScreens.h"
#include "shell/Operators.h"
#include "tables/Series.h"

namespace sales {

namespace {

constexpr double kNoteFolderTop = 7.4;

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

class CreditNoteDialogBuilder : public DocumentFormBuilder {
  public:
    CreditNoteDialogBuilder(lists::DialogFrame& frame, OpenCreditNote& f)
        : DocumentFormBuilder(frame.form(), f.mode,
                              [](const char* name) { return creditNoteModule().length(name); }),
          frame_(frame),
          f_(f) {}

    void build() {
        header();
        totals();
        linesPage();
        notesPage();
        buttons();
    }

  private:
    void header() {
        rt::FormParent top = form().root();
        CreditNoteBuffer& b = f_.b;
        addressBlock(top, b.NCL);
        const double right = 62;
        label(top, QStringLiteral("NOTA CRED."), 0, right, bigLabelFont());
        field(top, QStringLiteral("NOTA CRED."), 0, right + 16, 90, rt::bind(b.ANOTNUM),
              documentCodePicture(), never(), {}, nullptr, bigFieldFont());
        label(top, QStringLiteral("/"), 0, right + 28, bigLabelFont());
        field(top, QStringLiteral("/"), 0, right + 29.5, 36, rt::bind(b.ANOTLET), {}, never(), {},
              "NOTLET", bigFieldFont());
        label(top, QStringLiteral("DEL"), 1.6, right, bigLabelFont());
        field(top, QStringLiteral("DEL"), 1.6, right + 16, 130, rt::bind(b.ANOTDEL), {}, {}, {},
              nullptr, bigFieldFont());
        label(top, QStringLiteral("Pagamento"), 5.4, 1);
        field(top, QStringLiteral("Pagamento"), 5.4, 14, 56, rt::bind(b.ASRCPAG),
              QStringLiteral("@!"), whenEditable(),
              [this] { return pickPayment(f_.b.ASRCPAG, f_.b.ADESPAG, f_.b.ACODPAG); });
        form().fields.back().length = 5;
        field(top, QStringLiteral("ADESPAG"), 5.4, 22, 420, rt::bind(b.ADESPAG), {}, never());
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
        // As wide as the invoice's grid, so that it ends inside the folder page.
        g.width = 850;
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

    void notesPage() { freeTextPage(frame_.parent(1), f_.b.ANOTENOT, 820, 260); }

    // The totals as loaded; the first key in the grid computes them anew.
    void totals() {
        CreditNoteBuffer& b = f_.b;
        const QString amount = documentAmountPicture();
        totalsRow(form().root(), {{"IMPONIBILE", &b.ATOTIMP, amount, 1},
                                  {"IMPOSTA", &b.ATOTIVA, amount, 23},
                                  {"TOTALE NOTA CRED.", &b.ATOTNOT, amount, 45}});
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
        modeButtons(
            [this](lists::RecordMode m) { save(m); },
            [this] { leaveAsking(f_.b.NOK, QStringLiteral("Uscire dalla Nota Credito ?")); },
            [this] { changeCustomer(); });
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
    const QString title = documentTitle(request, kCreditNoteSingular);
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
        documentFrame(title, QStringLiteral("NOT_ICO"), QStringLiteral("NOT"),
                      {QStringLiteral(" Articoli "), QStringLiteral(" Descrizione Libera ")},
                      kNoteFolderTop, f.mode);
    // The controls' actions call the builder: it lives while the dialog is shown.
    CreditNoteDialogBuilder builder(frame, f);
    builder.build();
    rt::showForm(frame.form());
    if (context) context->refreshGrid();
    return true;
}

}  // namespace sales
