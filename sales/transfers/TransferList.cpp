#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/Dialogs.h"
#include "lists/GridRows.h"
#include "lists/Specs.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"

namespace sales {

namespace {

constexpr int kTransferListFont = 24;

QString transferCodePicture() {
    return rt::PC_COD.isEmpty() ? QStringLiteral("@E 999,999") : rt::PC_COD;
}
QString transferAmountPicture() {
    return rt::PC_IMP.isEmpty() ? QStringLiteral("@E 99,999,999.99") : rt::PC_IMP;
}

// "7/D", or the number and five blanks when the transfer has no letter.
QString transferNumberCell(const rt::WorkArea& row) {
    const QString number = rt::transform(row.get(QStringLiteral("FATNUM")), transferCodePicture());
    const QString letter = rt::alltrim(row.get(QStringLiteral("FATLET")).text());
    return letter.isEmpty() ? number + QString(5, QLatin1Char(' '))
                            : number + QLatin1Char('/') + letter;
}

lists::BrwColumns transferColumns() {
    auto date = [](const rt::WorkArea& r) {
        return r.get(QStringLiteral("FATDEL")).date().toDisplay();
    };
    auto value = [](const rt::WorkArea& r) {
        return rt::transform(r.get(QStringLiteral("TOTFAT")), transferAmountPicture()) +
               QLatin1Char(' ');
    };
    auto name = [](const rt::WorkArea& r) {
        return QLatin1Char(' ') + r.get(QStringLiteral("DESCLI")).text();
    };
    return {{QStringLiteral("DAS del"), date, 15, false, 1},
            {QStringLiteral("DAS N."), transferNumberCell, 15, true, 2},
            {QStringLiteral("Valore Merce"), value, 15, true, 3},
            {QStringLiteral("Cliente"), name, 55, false, 4}};
}

// Buttons 5 and 6: the list to the preview, and the DAS of the current transfer.
void transferButtons(const lists::BrwContext& c, std::vector<lists::ListButton>& buttons) {
    for (lists::ListButton& b : buttons) {
        if (b.number == 5) {
            b.caption = QStringLiteral("Elenco");
        } else if (b.number == 6) {
            b.caption = QStringLiteral("Stampa DAS");
            b.tooltip = QStringLiteral("Stampa DAS");
            b.barBitmap = QStringLiteral("DAS_BAR");
            b.run = [c] { DTA_GUI(c, true); };
            b.available = {};
        }
    }
}

}  // namespace

bool DTA_BRW() {
    lists::BrwSpec s;
    s.table = kTransferTable;
    s.tag = 1;
    s.title = QStringLiteral("DAS TRASFERIMENTO");
    s.icon = QStringLiteral("SDTA_ICO");
    s.fontPixels = kTransferListFont;
    s.columns = transferColumns();
    s.prefix = kTransferListPrefix;
    s.printFunction = QStringLiteral("DTA_STA");
    s.searchFunction = QStringLiteral("DTA_SRC");
    s.firstLabel = kTransferSingular;
    s.secondLabel = kTransferSingular;
    s.buttons = transferButtons;
    lists::openBrowseWindow(s);
    return true;
}

void DTA_STA(const lists::BrwContext& context, bool preview) {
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
    auto same = [](const rt::Value& v) { return v; };
    print::RPTBEGIN(spec);
    column("DAS del", 9, false, field("FATDEL", same));
    column("DAS N.", 9, true, field("FATNUM", same), transferCodePicture());
    // The goods value as stored, with its cents, and summed.
    column("Valore Merce", 11, true, field("TOTFAT", same), transferAmountPicture(), true);
    column("Cliente", 48, false,
           field("DESCLI", [](const rt::Value& v) { return rt::Value(rt::alltrim(v.text())); }));
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report) return;
    report->lPageTotal = false;
    const rt::ListModel::Bookmark at = grid->model().bookmark();
    if (!lists::printGridRows(report.get(), grid)) return;
    grid->model().goTo(at);
    grid->refresh();
}

void DTA_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    FAT_SRC(context, key);
}

void DTA_GUI(const lists::BrwContext& context, bool preview) {
    if (!context) return;
    const rt::WorkArea* a = rt::area(context->alias);
    if (!a || a->eof()) {
        rt::ui().alert(QStringLiteral("Nessun DAS Trasferimento da stampare."),
                       QStringLiteral("Stampa DAS Trasferimento"));
        return;
    }
    const QString letter = rt::alltrim(a->get(QStringLiteral("FATLET")).text());
    const QString question =
        QStringLiteral("Stampare DAS Trasferimento n. ") +
        QString::number(a->get(QStringLiteral("FATNUM")).number().toInt()) +
        (letter.isEmpty() ? QString() : QLatin1Char('/') + letter) + QStringLiteral(" del ") +
        a->get(QStringLiteral("FATDEL")).date().toDisplay() + QStringLiteral(" ?");
    if (!rt::ui().yesNo(question, QStringLiteral("Stampa DAS Trasferimento"))) return;
    // A build without the DAS print says so instead of leaving the button silent.
    if (!rt::hasFunction(QStringLiteral("DAS_PRINT"))) {
        rt::ui().alert(QStringLiteral("Stampa non disponibile: la funzione DAS_PRINT non è "
                                      "presente in questa installazione."),
                       QStringLiteral("Stampa DAS Trasferimento"));
        return;
    }
    rt::callFunction(QStringLiteral("DAS_PRINT"),
                     {rt::Value(context->alias), rt::Value(preview), rt::Value(),
                      rt::Value(QStringLiteral("trasferimento"))});
    context->refreshGrid();
}

void registerTransferScreens() {
    lists::registerModule({.prefix = kTransferListPrefix, .get = DTA_GET});
    lists::registerBrwPrint(QStringLiteral("DTA_STA"), DTA_STA);
    lists::registerBrwSearch(QStringLiteral("DTA_SRC"), DTA_SRC);
    rt::registerFunction(QStringLiteral("DTA_BRW"),
                         [](const rt::Args&) { return rt::Value(DTA_BRW()); });
    // The menu: (mode), a new transfer without a list.
    rt::registerFunction(QStringLiteral("DTA_GET"), [](const rt::Args& a) {
        lists::GetRequest request;
        request.mode = lists::recordMode(a.empty() ? 1 : static_cast<int>(a[0].number().toInt()));
        return rt::Value(DTA_GET(request));
    });
}

}  // namespace sales
