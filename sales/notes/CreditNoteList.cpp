#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/GridRows.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/notes/CreditNoteScreens.h"

namespace sales {

namespace {

constexpr int kCreditNoteListFont = 24;

QString noteCodePicture() {
    return rt::PC_COD.isEmpty() ? QStringLiteral("@E 999,999") : rt::PC_COD;
}
QString noteAmountPicture() {
    return rt::PC_IMP.isEmpty() ? QStringLiteral("@E 99,999,999.99") : rt::PC_IMP;
}

// "12/C", or the number and five blanks when the note has no letter.
QString noteListNumberCell(const rt::WorkArea& row) {
    const QString number = rt::transform(row.get(QStringLiteral("NOTNUM")), noteCodePicture());
    const QString letter = rt::alltrim(row.get(QStringLiteral("NOTLET")).text());
    return letter.isEmpty() ? number + QString(5, QLatin1Char(' '))
                            : number + QLatin1Char('/') + letter;
}

lists::BrwColumns creditNoteColumns() {
    auto date = [](const rt::WorkArea& r) {
        return r.get(QStringLiteral("NOTDEL")).date().toDisplay();
    };
    auto total = [](const rt::WorkArea& r) {
        return rt::transform(r.get(QStringLiteral("TOTNOT")), noteAmountPicture()) +
               QLatin1Char(' ');
    };
    auto name = [](const rt::WorkArea& r) {
        return QLatin1Char(' ') + r.get(QStringLiteral("DESCLI")).text();
    };
    return {{QStringLiteral("N.C. del"), date, 15, false, 1},
            {QStringLiteral("N.C. N."), noteListNumberCell, 15, true, 2},
            {QStringLiteral("Totale N.C."), total, 15, true, 3},
            {QStringLiteral("Cliente"), name, 55, false, 4}};
}

void creditNoteButtons(const lists::BrwContext& c, std::vector<lists::ListButton>& buttons) {
    for (lists::ListButton& b : buttons) {
        if (b.number == 5) b.caption = QStringLiteral("Elenco");
        if (b.number != 6) continue;
        b.caption = QStringLiteral("Stampa");
        b.tooltip = QStringLiteral("Stampa ") + c->singular;
        b.barBitmap = QStringLiteral("NOT_BAR");
        b.run = [c] { NOT_GUI(c, true); };
        b.available = {};
    }
    // The bar ends with the note's print: no DAS for a note.
    std::erase_if(buttons, [](const lists::ListButton& b) { return b.number == 7; });
}

}  // namespace

bool NOT_BRW() {
    lists::BrwSpec s;
    s.table = kCreditNoteTable;
    s.tag = 1;
    s.title = QStringLiteral("NOTE CREDITO");
    s.icon = QStringLiteral("SNOT_ICO");
    s.fontPixels = kCreditNoteListFont;
    s.columns = creditNoteColumns();
    s.prefix = kCreditNoteListPrefix;
    s.printFunction = QStringLiteral("NOT_STA");
    s.searchFunction = QStringLiteral("NOT_SRC");
    s.firstLabel = kCreditNoteSingular;
    s.secondLabel = kCreditNotePlural;
    s.buttons = creditNoteButtons;
    lists::openBrowseWindow(s);
    return true;
}

void NOT_STA(const lists::BrwContext& context, bool preview) {
    if (!context || !context->grid) return;
    std::shared_ptr<rt::Grid> grid = context->grid;
    QString title;
    if (auto window = context->window.lock()) title = window->windowTitle();
    print::TReport::Spec spec;
    spec.title = {print::TextCb(title)};
    print::dateAndPageLines(spec, 3);
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = title;
    const QString alias = context->alias;
    auto field = [alias](const char* name, std::function<rt::Value(const rt::Value&)> f) {
        return print::ValueCb([alias, name = QString::fromLatin1(name), f] {
            const rt::WorkArea* a = rt::area(alias);
            return f(a && !a->eof() ? a->get(name) : rt::Value());
        });
    };
    auto same = [](const rt::Value& v) { return v; };
    auto column = [](const char* header, int size, bool right, print::ValueCb value,
                     const QString& picture = {}, bool total = false) {
        print::ColumnSpec col;
        col.title = {print::TextCb(QString::fromLatin1(header))};
        col.data = {std::move(value)};
        col.size = size;
        if (!picture.isEmpty()) col.pictures = {picture};
        col.total = total;
        col.align = right ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
        print::RPTADDCOLUMN(col);
    };
    print::RPTBEGIN(spec);
    column("N.C. del", 9, false, field("NOTDEL", same));
    column("N.C. N.", 9, true, field("NOTNUM", same), noteCodePicture());
    // The stored total as a value, cents and all, and summed as such.
    column("Totale N.C.", 11, true, field("TOTNOT", same), noteAmountPicture(), true);
    column("Cliente", 48, false,
           field("DESCLI", [](const rt::Value& v) { return rt::Value(rt::alltrim(v.text())); }));
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report) return;
    report->lPageTotal = false;
    // The list comes back to the note it stood on.
    const rt::ListModel::Bookmark at = grid->model().bookmark();
    if (!lists::printGridRows(report.get(), grid)) return;
    grid->model().goTo(at);
    grid->refresh();
}

void NOT_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    // The invoices' search: the context names the notes, their tags are numbered alike.
    FAT_SRC(context, key);
}

void NOT_GUI(const lists::BrwContext& context, std::optional<bool> preview) {
    if (!context) return;
    if (!preview && !rt::ui().yesNo(QStringLiteral("Stampare Nota Credito ?"), kCreditNoteSingular))
        return;
    const QString name = QStringLiteral("NOT_PRINT");
    if (!rt::hasFunction(name)) {
        rt::ui().alert(QStringLiteral("Stampa non disponibile: la funzione ") + name +
                           QStringLiteral(" non è presente in questa installazione."),
                       kCreditNoteSingular);
        return;
    }
    const rt::WorkArea* a = rt::area(context->alias);
    if (!a || a->eof()) {
        rt::ui().alert(QStringLiteral("Nessuna nota di credito da stampare."), kCreditNoteSingular);
        return;
    }
    rt::callFunction(name, {rt::Value(context->alias), rt::Value(preview.value_or(false))});
    context->refreshGrid();
}

void registerCreditNoteScreens() {
    lists::registerModule({.prefix = kCreditNoteListPrefix, .get = NOT_GET});
    lists::registerBrwPrint(QStringLiteral("NOT_STA"), NOT_STA);
    lists::registerBrwSearch(QStringLiteral("NOT_SRC"), NOT_SRC);
    rt::registerFunction(QStringLiteral("NOT_BRW"),
                         [](const rt::Args&) { return rt::Value(NOT_BRW()); });
    // The menu: (mode), a new note without a list.
    rt::registerFunction(QStringLiteral("NOT_GET"), [](const rt::Args& a) {
        lists::GetRequest request;
        request.mode = lists::recordMode(a.empty() ? 1 : static_cast<int>(a[0].number().toInt()));
        return rt::Value(NOT_GET(request));
    });
}

}  // namespace sales
