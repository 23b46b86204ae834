/*
 * Builds and shows the record dialog of one report of receipt. RAP_GET fills a ReceiptBuffer: a
 * new report from newReceipt, or the current row through loadReceipt. It then lets the operator's
 * rights and the already-sent question lower the mode, and opens a frame whose save step is
 * writeReceipt. ReceiptPage lays out the groups, the editable fields and the read-only values, all
 * bound by reference to that one buffer. Validators such as the consignee lookups fill the
 * neighbouring buffer fields that the read-only values show.
 */
#include "config/Helpers.h"
#include "excise/movements/Entry.h"
#include "excise/telematic/Consignees.h"
#include "excise/telematic/Receipts.h"
#include "lists/Dialogs.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

// The record dialog of a report of receipt: the DAA and the receiving register, the consignee,
// the place of delivery, the customs office, the arrival, the outcome and the notes.
namespace excise {

namespace {

// This is the default label width in pixels for the fields of the page.
constexpr int kReceiptLabelWidth = 120;

// Any mode other than New, Modify or Delete is titled "Mostra".
QString receiptTitleWord(lists::RecordMode mode) {
    switch (mode) {
        case lists::RecordMode::New:
            return QStringLiteral("Nuovo");
        case lists::RecordMode::Modify:
            return QStringLiteral("Modifica");
        case lists::RecordMode::Delete:
            return QStringLiteral("Cancella");
        default:
            return QStringLiteral("Mostra");
    }
}

// The dialog's fields, editable in modes 1 and 2.
class ReceiptPage {
  public:
    // The page keeps a reference to the frame, so it must not outlive it. Whether its fields can
    // be edited is fixed once, from the mode.
    ReceiptPage(lists::DialogFrame& frame, bool editable) : frame_(frame), editable_(editable) {}

    int field(double row, const char* label, rt::Binding var, int px, const QString& picture = {},
              std::function<bool()> valid = {}, int labelWidth = kReceiptLabelWidth,
              const char* tableField = nullptr) {
        // When the page is not editable, a when-condition that always gives false keeps the cursor
        // out of every field, while the validators stay attached.
        std::function<bool()> when;
        if (!editable_) when = [] { return false; };
        const int i = lists::SAYGET(row, QString::fromUtf8(label), labelWidth, std::move(var), px,
                                    frame_.parent(0), picture, std::move(when), std::move(valid));
        // With a table field name, the input length becomes that column's width: NOMEARC, for
        // example, accepts at most 21 characters.
        if (tableField)
            frame_.form().fields[static_cast<std::size_t>(i)].length =
                receiptModule().length(tableField);
        return i;
    }
    // A value shown beside or below a field, never edited.
    void shown(double row, double col, rt::Binding var, int px) {
        rt::FormField f;
        f.page = 0;
        // The row goes through sayGetFieldRow so that a shown value lines up with the SAYGET
        // fields of the same row.
        f.row = lists::sayGetFieldRow(row);
        f.col = col;
        f.width = px;
        f.value = std::move(var);
        f.when = [] { return false; };
        f.readOnly = true;
        frame_.form().addField(std::move(f));
    }
    void group(double top, double bottom, const char* title) {
        rt::FormGroup g;
        g.page = 0;
        g.title = QString::fromUtf8(title);
        g.top = top;
        // Every group spans the same columns, 0.5 to 91.5, inside the 94-wide dialog.
        g.left = 0.5;
        g.bottom = bottom;
        g.right = 91.5;
        frame_.form().addGroup(std::move(g));
    }

  private:
    lists::DialogFrame& frame_;
    bool editable_;
};

void loadReceipt(ReceiptBuffer& b, const rt::WorkArea& row) {
    receiptModule().load(b, row);
    // The register's details are looked up only when both the excise code and the protocol are
    // filled.
    if (!rt::isBlank(b.ACODACC) && !rt::isBlank(b.APROTO)) ACC_AUTO(b.ACODACC, b.APROTO, b);
    b.ADESESI = SELE_ESITO(b.report.ESITO);
    // A code of zero means no consignee chosen, so the field stays blank instead of showing "0".
    if (b.report.CODDES != 0) b.ACODTXT = QString::number(b.report.CODDES);
    if (b.report.CODDES2 != 0) b.ACODTXT2 = QString::number(b.report.CODDES2);
}

}  // namespace

// Gives false without a context or an open work area, or when an existing row is asked for at end
// of file. Otherwise it gives true once the form is shown.
bool RAP_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    lists::RecordMode mode = request.mode;
    ReceiptBuffer b = newReceipt(rt::Date::today());
    // Only a new report keeps today's date, outcome 1 and the customs office from the settings.
    // Every other mode replaces the buffer with the loaded row.
    if (mode != lists::RecordMode::New) {
        if (area->eof()) return false;
        b = receiptModule().blank();
        loadReceipt(b, *area);
    }
    mode = shell::OPE_LIVE(mode);
    // A report already marked sent goes through askForSentRow before it can be changed or deleted.
    if (mode > lists::RecordMode::New && b.report.TRACK) mode = askForSentRow(mode);
    const bool editable = lists::edits(mode);

    lists::DialogFrame frame =
        lists::DIALOG(94, 22, receiptTitleWord(mode) + QStringLiteral(" Rapporto Ricezione IE818"),
                      QStringLiteral("RAP_ICO"), QStringLiteral("RAP"),
                      {QStringLiteral(" Dati Rapporto Ricezione IE818 ")}, mode, context);
    // The writer captures the buffer by reference, so saving writes the values as edited at that
    // moment.
    frame.writeWith([&b](rt::WorkArea& row, bool appended) { writeReceipt(row, b, appended); });
    ReceiptPage page(frame, editable);
    ReceiptReport& r = b.report;
    // The picture "@!" is used for the fields typed in upper case.
    const QString upper = QStringLiteral("@!");

    page.group(0.2, 4.6, "Dati ARC");
    page.field(1, "Data trasmiss. ARC", rt::bind(r.DATAARC), 90, {},
               [&r] { return !r.DATAARC.isEmpty(); });
    page.field(
        1, "Riferimento ARC", rt::bind(r.NOMEARC), 200, upper,
        [&r] { return !rt::isBlank(r.NOMEARC); }, -72, "NOMEARC");
    // A report holds at most 99 items: a larger number would not fit its piece of the file.
    page.field(2, "Prog. ARC n.", rt::bind(r.PROGARC), 60, QStringLiteral("@E 999999"),
               [&r] { return checkItemNumber(r.PROGARC); });
    page.field(
        3, "CODICE ACCISA", rt::bind(b.ACODACC), 120, upper, [&b] { return ACC_SEL(b); },
        kReceiptLabelWidth, "CODACC");
    page.shown(3, 36, rt::bind(b.APROTO), 80);
    page.shown(3, 48, rt::bind(b.ADESACC), 300);

    page.group(4.8, 9.2, "DAA Destinatario della merce");
    // Once the consignee is found, its identification is set to the register's excise code, the
    // same value writeReceipt stores on saving.
    page.field(5.6, "DESTINATARIO", rt::bind(b.ACODTXT), 60, {}, [&b] {
        if (!DAA_FOR(1, b.ACODTXT, b.report)) return false;
        b.report.CODIDE = b.ACODACC;
        return true;
    });
    page.shown(5.6, 30, rt::bind(r.DESDES), 400);
    page.shown(6.6, 30, rt::bind(r.VIA), 400);
    page.shown(7.6, 30, rt::bind(r.CODIDE), 160);

    page.group(9.4, 19.6, "DAA Luogo Consegna");
    page.field(10.2, "Luogo Consegna", rt::bind(b.ACODTXT2), 60, {}, [&b] {
        if (!DAA_FOR(2, b.ACODTXT2, b.report)) return false;
        b.report.CODIDE2 = b.ACODACC;
        return true;
    });
    page.shown(10.2, 30, rt::bind(r.DESDES2), 400);
    page.shown(11.2, 30, rt::bind(r.VIA2), 400);
    page.shown(12.2, 30, rt::bind(r.CODIDE2), 160);
    // CFG_UFF checks the office code and fills its description, shown beside it.
    page.field(
        13.4, "Ufficio Doganale", rt::bind(r.CODUFF), 80, upper,
        [&r] { return config::CFG_UFF(r.CODUFF, r.DESUFF); }, kReceiptLabelWidth, "CODUFF");
    page.shown(13.4, 30, rt::bind(r.DESUFF), 400);
    page.field(14.6, "Data Arrivo Merce", rt::bind(r.DATAARR), 90, {},
               [&r] { return !r.DATAARR.isEmpty(); });
    // The two-argument SELE_ESITO opens the outcome pick list and fills both the code and its
    // description.
    page.field(15.8, "Esito Ricezione", rt::bind(r.ESITO), 30, QStringLiteral("@E 99"),
               [&b] { return SELE_ESITO(b.report.ESITO, b.ADESESI); });
    page.shown(15.8, 24, rt::bind(b.ADESESI), 400);
    page.field(17, "Note Aggiuntive", rt::bind(r.NOTE), 560, {}, {}, kReceiptLabelWidth, "NOTE");

    rt::showForm(frame.form());
    return true;
}

}  // namespace excise
