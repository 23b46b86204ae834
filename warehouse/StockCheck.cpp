/*
 * Lets the user correct an item's stock from a list of items. VER_GIA asks for the password and
 * opens a StockCheckScreen on the item table, where StockCheckModel computes the stock column. The
 * screen's button or the Enter key calls RET_GIA, which opens a dialog on the current item. Its
 * RETTIFICA button calls RET_REG, which reads the stock again under the item's row lock and asks
 * again if another workstation moved it. postStockCheck then writes an adjustment row for the
 * difference and posts it inside one DocumentSave.
 */
#include "warehouse/StockCheck.h"

#include <Qt>

#include "data/DocumentSave.h"
#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/ListScreen.h"
#include "lists/TableModel.h"
#include "parties/Items.h"
#include "runtime/FormButtons.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "warehouse/IssuesAdjustments.h"
#include "warehouse/StockPosting.h"

namespace warehouse {

namespace {

const QString kStockCheckTitle = QStringLiteral("Verifica Magazzino");

// The items' grid: the stored fields, and the stock computed from the counters.
class StockCheckModel : public lists::TableListModel {
  public:
    using TableListModel::TableListModel;
    // Column indexes follow stockCheckColumns: 2 is the unit with a leading space, and 3 is the
    // stock computed by ESI_QT, since that column has no field. Missing or eof areas give empty
    // cells.
    QString cell(int c) const override {
        rt::WorkArea* a = rt::area(alias());
        if (!a || a->eof()) return {};
        switch (c) {
            case 2:
                return QLatin1Char(' ') + a->get(QStringLiteral("UM")).text();
            case 3:
                return rt::transform(rt::Value(parties::ESI_QT(*a)), rt::PC_QTA) + QLatin1Char(' ');
            default:
                return TableListModel::cell(c);
        }
    }
};

// The window: one button, and Enter or a double click on a row open the correction.
class StockCheckScreen : public lists::ListScreen {
  public:
    StockCheckScreen(lists::Context context, data::Table table)
        : ListScreen(context, QStringLiteral("VERIFICA MAGAZZINO ARTICOLI"), std::move(table),
                     Look{170, 40, true, 19}) {
        lists::ListButton b;
        b.number = 2;
        b.caption = QStringLiteral("Rettifica Giacenza");
        b.tooltip = b.caption;
        b.barBitmap = QStringLiteral("XBMOD_BAR");
        b.menuBitmap = QStringLiteral("XBMOD_MEN");
        // The action captures its own copy of the context.
        b.run = [context] { RET_GIA(context); };
        buttons_.push_back(b);
        // The popup menu offers the same action as the bar button.
        popup_.push_back({b.caption, b.menuBitmap, b.run, {}});
    }
    // Return and Enter press button 2; Escape and Ctrl+F4 close the window; any other key returns
    // false.
    bool key(int key, const QString& text) override {
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                return press(2);
            case Qt::Key_Escape:
                closeWindow();
                return true;
            case Qt::Key_F4 | Qt::ControlModifier:
                closeWindow();
                return true;
            default:
                return false;
        }
    }
};

lists::Columns stockCheckColumns() {
    lists::Columns c;
    c.push_back({QStringLiteral("Codice"), QStringLiteral("CODART"), 20, false, 1, {}});
    c.push_back({QStringLiteral("Descrizione"), QStringLiteral("DESART"), 61, false, 2, {}});
    c.push_back({QStringLiteral("U.M."), QStringLiteral("UM"), 5, false, 0, {}});
    // The stock column has no field; StockCheckModel::cell fills it in.
    c.push_back({QStringLiteral("Giacenza"), {}, 12, true, 0, {}});
    return c;
}

// Writes the adjustment row of d and posts it, under the item's lock taken by the caller.
bool postStockCheck(data::Table& items, const StockCheckBuffer& b, const rt::Decimal& d) {
    const QString code = rt::alltrim(b.ACODART);
    // The adjustment row and the posting are written together under this save, which commits only
    // after the posting succeeds.
    data::DocumentSave save(QStringLiteral("Rettifica Giacenza Articolo ") + code);
    if (!save) return false;
    {
        data::Table rows(kAdjustmentTable);
        if (!rows || !rows->append()) return false;
        AdjustmentBuffer r = adjustmentModule().blank();
        // The caller never passes a zero d. Example: stock 10, new stock 7 gives d = -3, so an "S"
        // row with AQT 3.
        r.AMOV = d.sign() > 0 ? QStringLiteral("C") : QStringLiteral("S");
        r.ADATAREG = rt::Date::today();
        // Padded to the widths 15 and 50.
        r.ACODART = rt::padRight(b.ACODART, 15);
        r.ADESART = rt::padRight(b.ADESART, 50);
        r.AQT = d.abs();
        adjustmentModule().repl(*rows, r);
        rows->commit();
        rows->unlock();
    }
    // The poster works on the caller's item table, whose row is already locked, and receives the
    // signed d.
    StockPoster poster(&items);
    Posting p;
    p.op = QStringLiteral("C+");
    p.code = code;
    p.qty = d;
    // A failed posting alerts the user and returns before save.commit.
    if (!poster.post(p)) {
        alertNotPosted();
        return false;
    }
    save.commit();
    return true;
}

}  // namespace

// Returns Refused when the item table does not open, when the item is gone or when the lock is
// refused. Returns Unchanged for a zero difference, Asked when the user declines the new stock,
// and Posted otherwise. b.AGIACENZA always leaves holding the current stock.
StockCheckResult RET_REG(StockCheckBuffer& b) {
    const QString code = rt::alltrim(b.ACODART);
    data::Table items(parties::kItemTable);
    if (!items) return StockCheckResult::Refused;
    items->selectTag(1);
    items->seek(rt::Value(code));
    if (items->eof() || rt::alltrim(items->get(QStringLiteral("CODART")).text()) != code) {
        rt::ui().alert(
            QStringLiteral("Articolo ") + code +
                QStringLiteral(" non trovato: è stato cancellato da un'altra postazione !"),
            kStockCheckTitle);
        return StockCheckResult::Refused;
    }
    // The difference is taken from the stock as it is under the lock: what another
    // workstation posted since the dialog opened is not lost.
    if (!items.lockRow()) return StockCheckResult::Refused;
    const rt::Decimal stored = parties::ESI_QT(*items);
    const rt::Decimal d = b.ANUOVA - stored;
    // With no difference nothing is written; only the buffer's stock is updated.
    if (d.isZero()) {
        items->unlock();
        b.AGIACENZA = stored;
        return StockCheckResult::Unchanged;
    }
    // The stock differs from the one the dialog showed. The lock is released before the question,
    // so the row is not held while the user decides. Answering yes starts again from the seek,
    // with a fresh lock and a fresh stock. Example: the dialog showed 10, the user wants 8, and
    // another station moved it to 12: confirming posts -4.
    if (stored != b.AGIACENZA) {
        items->unlock();
        b.AGIACENZA = stored;
        const QString question =
            QStringLiteral("La giacenza dell'articolo ") + code +
            QStringLiteral(" è stata movimentata da un'altra postazione: ora è ") +
            rt::alltrim(rt::transform(rt::Value(stored), rt::PC_QTA)) +
            QStringLiteral(".\nRettificare la giacenza a ") +
            rt::alltrim(rt::transform(rt::Value(b.ANUOVA), rt::PC_QTA)) + QStringLiteral(" ?");
        if (!rt::ui().yesNo(question, kStockCheckTitle, false)) return StockCheckResult::Asked;
        return RET_REG(b);
    }
    const bool posted = postStockCheck(items, b, d);
    if (items) items->unlock();
    if (!posted) return StockCheckResult::Refused;
    // After a posting, the stock shown becomes the requested one.
    b.AGIACENZA = b.ANUOVA;
    return StockCheckResult::Posted;
}

bool RET_GIA(const lists::Context& context) {
    // Without a context or a current row, no dialog opens.
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area || area->eof()) return false;
    StockCheckBuffer b;
    b.ACODART = area->get(QStringLiteral("CODART")).text();
    b.ADESART = area->get(QStringLiteral("DESART")).text();
    b.AUM = area->get(QStringLiteral("UM")).text();
    b.AGIACENZA = parties::ESI_QT(*area);
    // The new stock starts equal to the current one, so pressing RETTIFICA without editing gives
    // Unchanged.
    b.ANUOVA = b.AGIACENZA;

    const double width = 70, height = 12;
    lists::DialogFrame frame = lists::DIALOG(
        width, height, QStringLiteral("Rettifica Giacenze Articolo"), QStringLiteral("ART_ICO"),
        QStringLiteral("RET"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent root = form.root();
    auto never = [] { return false; };
    const int kLabel = 150;
    lists::SAYGET(1, QStringLiteral("CODICE"), kLabel, rt::bind(b.ACODART), 120, root, {}, never);
    lists::SAYGET(2.2, QStringLiteral("DESCRIZIONE"), kLabel, rt::bind(b.ADESART), 400, root, {},
                  never);
    lists::SAYGET(3.4, QStringLiteral("UNITA' DI MISURA"), kLabel, rt::bind(b.AUM), 30, root, {},
                  never);
    form.addGroup({-1, QStringLiteral("Rettifica Giacenza"), 4.6, 1, 8.8, width - 1});
    lists::SAYGET(5.8, QStringLiteral("GIACENZA"), kLabel, rt::bind(b.AGIACENZA), 120, root,
                  rt::PC_QTA, never);
    lists::SAYGET(7.1, QStringLiteral("NUOVA GIACENZA"), kLabel, rt::bind(b.ANUOVA), 120, root,
                  rt::PC_QTA);

    // 12 - 2.4 + 0.6 puts the buttons on row 10.2.
    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton fix;
    fix.caption = QStringLiteral("&RETTIFICA");
    fix.isDefault = true;
    fix.row = buttonRow;
    fix.col = 1;
    // On Asked the dialog stays open and refresh shows the stock now in AGIACENZA. Any other
    // result refreshes the grid, tells the user only when Posted, and closes the dialog with 1.
    fix.action = [&form, &b, context] {
        const StockCheckResult r = RET_REG(b);
        if (r == StockCheckResult::Asked) {
            form.refresh();  // the stock as it is now, for another look
            return;
        }
        context->refreshGrid();
        if (r == StockCheckResult::Posted)
            rt::ui().info(QStringLiteral("Giacenze aggiornate !"), kStockCheckTitle);
        form.close(1);
    };
    form.addButton(fix);
    form.addButton(rt::exitButton(form, buttonRow, 14));
    // true whenever RETTIFICA closed the dialog, whatever RET_REG returned.
    return rt::showForm(form) == 1;
}

bool VER_GIA() {
    // Nothing opens when the password is refused or the item table does not open.
    if (!lists::PASSWORD()) return false;
    data::Table table(parties::kItemTable);
    if (!table) return false;
    table->selectTag(2);
    table->goTop();
    auto context = std::make_shared<lists::XBRW_CTX>();
    context->alias = table.alias();
    context->icon = QStringLiteral("ART_ICO");
    context->prefix = QStringLiteral("RET");
    context->columns = stockCheckColumns();
    context->grid = std::make_shared<rt::Grid>(
        std::make_shared<StockCheckModel>(table.alias(), context->columns, QStringLiteral("ART")));
    // The table moves into the screen, which keeps it open while the window lives. context->window
    // is set only once the screen exists.
    auto screen = std::make_shared<StockCheckScreen>(context, std::move(table));
    context->window = screen;
    rt::frame().addChild(screen);
    return true;
}

void registerStockCheck() {
    // The registered function returns VER_GIA's result as a logical Value.
    rt::registerFunction(QStringLiteral("VER_GIA"),
                         [](const rt::Args&) { return rt::Value(VER_GIA()); });
}

}  // namespace warehouse
