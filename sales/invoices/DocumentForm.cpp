/*
 * Shared construction helpers for the sales document dialogs. documentTitle and documentFrame make
 * the dialog shell. A DocumentFormBuilder is bound to one rt::Form and one record mode, and each
 * label, field and button call appends to that form, so the order of calls sets the order of the
 * controls. Field lengths come from the fieldLength callback by header field name. The fonts are
 * function-local statics, built on first use and shared by every builder.
 */
#include "sales/invoices/DocumentForm.h"

#include "lists/Specs.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace sales {

// The mode's word comes from GET_DES, followed by the context's singular name. The fallback is
// used when there is no context or its singular is empty.
QString documentTitle(const lists::GetRequest& request, const QString& fallback) {
    const lists::Context& context = request.context;
    return lists::GET_DES(request.mode) + QLatin1Char(' ') +
           (context && !context->singular.isEmpty() ? context->singular : fallback);
}

lists::DialogFrame documentFrame(const QString& title, const QString& icon, const QString& prefix,
                                 const QStringList& pages, double folderTop,
                                 lists::RecordMode mode) {
    // The frame is built with RecordMode::None. The mode passed in only decides openValuesAccepted
    // below.
    lists::DialogFrame frame = lists::DIALOG(kDocumentDialogWidth, kDocumentDialogHeight, title,
                                             icon, prefix, pages, lists::RecordMode::None);
    rt::Form& form = frame.form();
    // The folder runs from folderTop to 0.3 above the totals row, with half a unit of margin on
    // each side: with width 110 its right edge is 109.5.
    form.folder = {folderTop, 0.5, kDocumentTotalsRow - 0.3, kDocumentDialogWidth - 0.5};
    // Every mode except New opens with the stored values taken as accepted.
    form.openValuesAccepted = mode != lists::RecordMode::New;
    return frame;
}

const rt::FormFont& DocumentFormBuilder::labelFont() {
    static const rt::FormFont f{QStringLiteral("Arial"), 18, true};
    return f;
}
const rt::FormFont& DocumentFormBuilder::fieldFont() {
    static const rt::FormFont f{QStringLiteral("Lucida Console"), 18, false};
    return f;
}
const rt::FormFont& DocumentFormBuilder::bigLabelFont() {
    static const rt::FormFont f{QStringLiteral("Arial"), 22, true};
    return f;
}
const rt::FormFont& DocumentFormBuilder::bigFieldFont() {
    static const rt::FormFont f{QStringLiteral("Lucida Console"), 22, false};
    return f;
}
const rt::FormFont& DocumentFormBuilder::addressFont() {
    static const rt::FormFont f{QStringLiteral("Lucida Console"), 20, false};
    return f;
}

void DocumentFormBuilder::label(rt::FormParent p, const QString& text, double row, double col,
                                const rt::FormFont& font, std::optional<rt::Rgb> color) {
    rt::FormLabel l;
    l.page = p.page;
    l.text = text;
    l.row = lists::SAY_R(row);
    l.col = col;
    l.font = font;
    l.color = color;
    form().addLabel(l);
}

int DocumentFormBuilder::field(rt::FormParent p, const QString& name, double row, double col,
                               int px, rt::Binding value, const QString& picture,
                               std::function<bool()> when, std::function<bool()> valid,
                               const char* dbField, const rt::FormFont& font) {
    rt::FormField fd;
    fd.page = p.page;
    fd.label = name;
    // Fields take their row through sayGetFieldRow, while labels use SAY_R. Both are given text
    // rows, so a label and a field on the same row line up.
    fd.row = lists::sayGetFieldRow(row);
    fd.col = col;
    fd.width = px;
    fd.height = rt::GET_H;
    fd.value = std::move(value);
    fd.picture = picture;
    fd.when = std::move(when);
    fd.valid = std::move(valid);
    fd.font = font;
    // Without dbField the length keeps the FormField default.
    if (dbField) fd.length = fieldLength_(dbField);
    // The index returned lets callers adjust the field afterwards, as addressBlock and totalsRow
    // do.
    return form().addField(std::move(fd));
}

void DocumentFormBuilder::button(rt::FormParent p, const QString& caption, double row, double col,
                                 std::function<void()> action, std::function<bool()> when,
                                 int width) {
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

void DocumentFormBuilder::addressBlock(rt::FormParent p, std::array<QString, 6>& lines) {
    // lines[0] is never shown: NCL1 to NCL5 are bound to lines[1] to lines[5] on rows 0 to 4. They
    // are never editable and drawn without a border.
    for (int i = 1; i <= 5; ++i) {
        const int n = field(p, QStringLiteral("NCL%1").arg(i), i - 1, 1, 420,
                            rt::bind(lines[static_cast<std::size_t>(i)]), {}, never(), {}, nullptr,
                            addressFont());
        form().fields[static_cast<std::size_t>(n)].border = false;
        form().fields[static_cast<std::size_t>(n)].readOnly = true;
    }
}

void DocumentFormBuilder::freeTextPage(rt::FormParent p, QString& text, int width, int height) {
    rt::FormField memo;
    memo.kind = rt::FormField::Kind::Memo;
    memo.page = p.page;
    memo.label = QStringLiteral("Descrizione Libera");
    memo.row = 0.8;
    memo.col = 1;
    memo.width = width;
    memo.height = height;
    memo.value = rt::bind(text);
    memo.when = whenEditable();
    memo.font = fieldFont();
    form().addField(std::move(memo));
}

void DocumentFormBuilder::totalsRow(rt::FormParent p, std::initializer_list<Total> totals) {
    for (const Total& t : totals) {
        const QString text = QString::fromLatin1(t.text);
        label(p, text, kDocumentTotalsRow, t.col);
        // Each value sits 1.2 below its label, 160 px wide, never editable, and takes the label's
        // text as its name. Its index is handed back through t.index when one is given.
        const int i = field(p, text, kDocumentTotalsRow + 1.2, t.col, 160, rt::bind(*t.value),
                            t.picture, never(), {}, nullptr, bigFieldFont());
        form().fields[static_cast<std::size_t>(i)].align = rt::Align::Right;
        if (t.index) *t.index = i;
    }
}

void DocumentFormBuilder::modeButtons(std::function<void(lists::RecordMode)> save,
                                      std::function<void()> leave,
                                      std::function<void()> changeCustomer) {
    // Buttons are 13 columns apart from column 1. New mode gives SALVA at 1, ESCI at 14 and
    // CLIENTE at 27. Delete mode gives CANCELLA and ESCI with no CLIENTE, and any other mode puts
    // ESCI alone at 1.
    double col = 1;
    auto add = [&](const char* caption, std::function<void()> action, bool cancel = false) {
        rt::FormButton b;
        b.caption = QString::fromLatin1(caption);
        b.row = kDocumentButtonRow;
        b.col = col;
        b.width = 80;
        b.action = std::move(action);
        b.cancel = cancel;
        form().addButton(std::move(b));
        col += 13;
    };
    switch (mode_) {
        case lists::RecordMode::New:
            // Each lambda holds its own copy of save and passes it the mode that made the button.
            add("&SALVA", [save] { save(lists::RecordMode::New); });
            break;
        case lists::RecordMode::Modify:
            add("&AGGIORNA", [save] { save(lists::RecordMode::Modify); });
            break;
        case lists::RecordMode::Delete:
            add("&CANCELLA", [save] { save(lists::RecordMode::Delete); });
            break;
        default:
            break;
    }
    // ESCI is the dialog's cancel button.
    add("&ESCI", std::move(leave), true);
    if (mode_ == lists::RecordMode::New || mode_ == lists::RecordMode::Modify)
        add("&CLIENTE", std::move(changeCustomer));
}

bool DocumentFormBuilder::pickPayment(QString& search, QString& description, int& code) {
    // A zero value, which covers a blank code, clears the code and fills the description with
    // blanks to the DESPAG length without calling PAG_SEL.
    if (lists::val(search) == 0) {
        code = 0;
        description = rt::padRight(QString(), fieldLength_("DESPAG"));
        return true;
    }
    // PAG_SEL gets the typed code and the current description as arguments. When it returns false,
    // pickPayment returns false with code and description unchanged.
    rt::Args fields{rt::Value(search), rt::Value(description)};
    // Without the payment terms in this build the code is taken as typed.
    if (!rt::callFunctionOn(QStringLiteral("PAG_SEL"), fields, rt::Value(true)).logical())
        return false;
    // The code and description are read back from the arguments when present, and the code number
    // is taken from the resulting text. The form is then refreshed to show them.
    if (fields.size() >= 1) search = fields[0].text();
    if (fields.size() >= 2) description = rt::padRight(fields[1].text(), fieldLength_("DESPAG"));
    code = static_cast<int>(lists::val(search));
    form().refresh();
    return true;
}

void DocumentFormBuilder::leaveAsking(int nok, const QString& question) {
    // Only nok 1 asks, and answering No keeps the dialog open. Any other nok closes the dialog at
    // once with result 0.
    if (nok == 1 && !rt::ui().yesNo(question, QString(), false)) return;
    form().close(0);
}

}  // namespace sales
