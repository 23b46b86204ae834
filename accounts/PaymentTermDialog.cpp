/*
 * Builds and shows the record dialog of one payment term. PAG_GET fills a buffer, either blank
 * with the next free code in mode 1 or from the area's current row, and recomputes the mode
 * through OPE_LIVE. It then opens the frame with a writer over the buffer and lays out the fields.
 * Every field is enabled by a condition on the mode and on the buffer's kind: instalments open
 * only for kinds D, R, T and B, and the bank lines only for B. Saving a new term checks its code
 * once more before writing.
 */
#include "accounts/PaymentTerms.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace accounts {

namespace {

constexpr int kLabelWidth = 160;
constexpr double kDialogWidth = 84;
// The second instalment of a row: its days field ends at this column, its combo follows.
constexpr double kRightDaysEnd = 58;
constexpr int kDaysWidth = 32;
constexpr int kStartWidth = 104;
// Equals 408; used for the description and bank lines, which hold 50 characters in the table.
constexpr int kLineWidth = 50 * 8 + 8;

const QString kFromDate = QStringLiteral("Data Fattura");
const QString kFromMonthEnd = QStringLiteral("Fine Mese");

QStringList kindTexts() {
    QStringList texts;
    // The combo's items are the texts of C, D, R, T and B in that order, as PAG_TIPO gives them.
    for (const char* code : {"C", "D", "R", "T", "B"}) texts << PAG_TIPO(QString::fromLatin1(code));
    return texts;
}

// An instalment's start flag as its combo shows it, and back.
rt::Binding startBinding(QString& flag) {
    // "N" shows as Data Fattura and "S" as Fine Mese; any other flag shows empty, and any other
    // text written back stores a blank. The bound flag must outlive the form.
    return {[&flag] {
                if (flag == QLatin1String("N")) return rt::Value(kFromDate);
                if (flag == QLatin1String("S")) return rt::Value(kFromMonthEnd);
                return rt::Value(QString());
            },
            [&flag](const rt::Value& v) {
                const QString text = v.text();
                flag = text == kFromDate       ? QStringLiteral("N")
                       : text == kFromMonthEnd ? QStringLiteral("S")
                                               : QStringLiteral(" ");
            }};
}

// The kind's combo writes the code beside the text it shows.
rt::Binding kindBinding(PaymentTermBuffer& b) {
    // Writing the text also sets ATIPPAG, which the byInstalments and byTransfer conditions read,
    // so choosing a kind enables or disables the instalment and bank fields.
    return {[&b] { return rt::Value(b.ATIPDES); },
            [&b](const rt::Value& v) {
                b.ATIPDES = v.text();
                b.ATIPPAG = kindOfText(b.ATIPDES);
            }};
}

rt::FormField& fieldAt(lists::DialogFrame& frame, int i) {
    return frame.form().fields[static_cast<std::size_t>(i)];
}

void toCombo(lists::DialogFrame& frame, int i, const QStringList& items, int width) {
    rt::FormField& f = fieldAt(frame, i);
    f.kind = rt::FormField::Kind::Combo;
    f.items = items;
    f.width = width;
    // The picture is dropped because a combo takes its value from the items, not from a typed
    // mask.
    f.picture.clear();
}

// Day counts are whole days from 0 to 999, as the table holds them; a sign is refused.
bool daysInRange(int days) {
    // For example, 1000 and -5 are both refused with the alert.
    if (days >= 0 && days <= 999) return true;
    rt::ui().alert(QStringLiteral("ATTENZIONE: I giorni di una rata vanno da 0 a 999 !"));
    return false;
}

struct Conditions {
    // editable holds in modes 1 and 2; the other two also require the kind.
    std::function<bool()> editable, byInstalments, byTransfer;
};

// Instalment k (1 to 4): its days field and start combo, the odd ones at the left of their
// row, the even ones at the right.
void instalment(lists::DialogFrame& frame, const Conditions& c, int k, int& days, QString& flag) {
    // (k + 1) / 2 is integer division, so instalments 1 and 2 sit on row 5 and instalments 3 and 4
    // on row 6.
    const double row = 4 + (k + 1) / 2;
    const QString label = QString::number(k) + QStringLiteral("^ RATA - GG");
    const bool left = k % 2 == 1;
    const int i =
        lists::SAYGET(row, label, left ? kLabelWidth : -static_cast<int>(kRightDaysEnd),
                      rt::bind(days), kDaysWidth, frame.parent(0), QStringLiteral("@E 999"),
                      c.byInstalments, [&days] { return daysInRange(days); });
    // The start combo follows the days field on its row.
    rt::FormField start = fieldAt(frame, i);
    start.kind = rt::FormField::Kind::Combo;
    start.label = label + QStringLiteral(" DA");
    start.col += kDaysWidth / rt::kFormColumnPixels + 1;
    start.width = kStartWidth;
    start.value = startBinding(flag);
    start.picture.clear();
    start.items = {kFromDate, kFromMonthEnd};
    // Captures days by reference, so the start combo is disabled while the instalment's days are 0
    // and enabled again as soon as days change.
    start.when = [editable = c.editable, &days] { return editable() && days != 0; };
    // Cleared so the days range check does not run on the combo.
    start.valid = {};
    frame.form().addField(std::move(start));
}

// The fields in tab order; the result is the code field's index.
int fields(lists::DialogFrame& frame, PaymentTermBuffer& b, int mode) {
    Conditions c;
    c.editable = [mode] { return mode == 1 || mode == 2; };
    c.byInstalments = [mode, &b] {
        return (mode == 1 || mode == 2) && QStringList({"D", "R", "T", "B"}).contains(b.ATIPPAG);
    };
    c.byTransfer = [mode, &b] {
        return (mode == 1 || mode == 2) && b.ATIPPAG == QLatin1String("B");
    };
    const rt::FormParent page = frame.parent(0);

    // The code can be typed only in mode 1, and PAG_CHK must accept it.
    const int code = lists::SAYGET(
        1, QStringLiteral("CODICE"), kLabelWidth, rt::bind(b.ACODPAG), 48, page,
        QStringLiteral("@E 99999"), [mode] { return mode == 1; },
        [&b] { return PAG_CHK(b.ACODPAG); });
    const int kind = lists::SAYGET(2, QStringLiteral("TIPO DI PAGAMENTO"), kLabelWidth,
                                   kindBinding(b), 160, page, {}, c.editable);
    toCombo(frame, kind, kindTexts(), 160);
    const int description =
        lists::SAYGET(3, QStringLiteral("DESCRIZIONE"), kLabelWidth, rt::bind(b.ADESPAG),
                      kLineWidth, page, QStringLiteral("@!"), c.editable);
    // The description is limited to DESPAG's length in the table.
    fieldAt(frame, description).length = paymentTermModule().length("DESPAG");

    rt::FormLabel heading;
    heading.page = 0;
    heading.text = QStringLiteral("SCADENZE");
    heading.row = lists::SAY_R(4);
    heading.width = kLabelWidth;
    heading.align = rt::Align::Right;
    frame.form().addLabel(heading);
    instalment(frame, c, 1, b.AGG1, b.AFM1);
    instalment(frame, c, 2, b.AGG2, b.AFM2);
    instalment(frame, c, 3, b.AGG3, b.AFM3);
    instalment(frame, c, 4, b.AGG4, b.AFM4);

    auto line = [&](double row, const QString& caption, QString& var, const char* field) {
        const int i = lists::SAYGET(row, caption, kLabelWidth, rt::bind(var), kLineWidth, page, {},
                                    c.byTransfer);
        fieldAt(frame, i).length = paymentTermModule().length(field);
        return i;
    };
    line(7, QStringLiteral("BONIFICO"), b.ABANCA1, "BANCA1");
    // This line is shown without a caption; its field's label is set to BONIFICO 2 afterwards.
    const int second = line(8, QString(), b.ABANCA2, "BANCA2");
    fieldAt(frame, second).label = QStringLiteral("BONIFICO 2");
    line(9, QStringLiteral("IBAN"), b.AIBAN, "IBAN");
    return code;
}

}  // namespace

bool PAG_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    // Without a context or its work area, no dialog opens.
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    int mode = lists::modeNumber(request.mode);
    PaymentTermBuffer b = paymentTermModule().blank();
    if (mode == 1) {
        b.ACODPAG = nextPaymentCode();
    } else {
        // In any mode other than 1 there must be a current row to load.
        if (area->eof()) return false;
        paymentTermModule().load(b, *area);
        // Fills the combo's text from the stored code.
        b.ATIPDES = PAG_TIPO(b.ATIPPAG);
    }
    // Recomputed before fields() runs, because the field conditions capture this value.
    mode = lists::modeNumber(shell::OPE_LIVE(lists::recordMode(mode)));

    // A new term's code is checked once more as it is saved: another workstation may have
    // taken it since the user left the field.
    int code = -1;
    rt::Form* form = nullptr;
    // Reads code and form by reference; both are set below, before the form is shown. A failed
    // check puts the focus on the code field and writes nothing.
    auto saveNew = [&b, &code, &form, context] {
        if (!PAG_CHK(b.ACODPAG)) {
            form->focusField(code);
            return false;
        }
        return lists::XBRW_REG(lists::RecordMode::New, context, paymentTermModule().writer(b));
    };
    lists::DialogFrame frame = lists::DIALOG(
        kDialogWidth, 17, request.title, context->icon, QStringLiteral("PAG"),
        {QStringLiteral(" Dati Pagamento ")}, lists::recordMode(mode), context, saveNew);
    frame.writeWith(paymentTermModule().writer(b));
    form = &frame.form();
    code = fields(frame, b, mode);
    rt::showForm(frame.form());
    return true;
}

}  // namespace accounts
