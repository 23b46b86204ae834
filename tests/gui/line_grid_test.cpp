#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "gui/FormDialog.h"
#include "gui/GridView.h"
#include "runtime/Globals.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/LineEditor.h"

namespace {

void gridPress(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

void gridType(QWidget* w, const QString& text) {
    for (QChar c : text) gridPress(w, 0, QString(c));
}

sales::LineServices gridServices() {
    sales::LineServices s;
    s.items = [](const QString& code) -> std::optional<sales::LineItem> {
        if (code.trimmed() != QStringLiteral("GASOLIO")) return std::nullopt;
        return sales::LineItem{QStringLiteral("GASOLIO"),
                               QStringLiteral("Gasolio"),
                               QStringLiteral("C"),
                               QStringLiteral("LT"),
                               rt::Decimal::fromInt(2),
                               {},
                               {}};
    };
    s.pickItem = [](QString& code, parties::ItemPick& pick) {
        if (code.trimmed().isEmpty()) return true;
        if (code.trimmed() != QStringLiteral("GASOLIO")) return false;
        pick.ACODART = code = QStringLiteral("GASOLIO");
        pick.ADESART = QStringLiteral("Gasolio");
        pick.AUM = QStringLiteral("LT");
        pick.ACODIVA = 22;
        pick.APRVEN = rt::Decimal::fromInt(2);
        return true;
    };
    s.pickVat = [](int& code) { return code == 22; };
    s.rates = [](int) { return rt::Decimal::fromInt(22); };
    s.settings = [] { return config::Settings(); };
    s.latestDensities = [](const QString&, rt::Decimal&, rt::Decimal&) { return true; };
    return s;
}

// The line grid on a dialog page: keys reach the editor, the cell being edited is repainted
// as it is typed into, and the total field follows the row.
TEST(LineGrid, KeysReachTheEditorAndTheCellsRepaint) {
    rt::PC_QTA = QStringLiteral("@E 999999999.999");
    rt::PZ_QTA = QStringLiteral("@ZE 999999999.999");
    rt::PC_PU = QStringLiteral("@E 99999.9999");
    rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
    rt::PZ_IMP = QStringLiteral("@ZE 999,999,999.99");
    rt::PZ_COS = QStringLiteral("@ZE 99999.9999");
    sales::MOV_X rows;
    sales::appendBlankRows(rows, 3);
    sales::DocumentTotals totals;
    auto editor = std::make_shared<sales::LineEditor>(rows, totals, nullptr, gridServices());

    rt::Form form;
    form.title = QStringLiteral("Documento");
    form.width = 110;
    form.height = 24;
    form.pages = {QStringLiteral(" Articoli ")};
    form.folder = {0.2, 0.5, 22, 108};
    rt::FormField total;
    total.page = 0;
    total.label = QStringLiteral("TOTALE");
    total.row = 19;
    total.col = 80;
    total.width = 120;
    total.picture = rt::PC_IMP;
    total.readOnly = true;
    const int totalField = form.addField(total);
    sales::attachLineGrid(form, {.page = 0, .row = 0.5, .col = 1, .width = 820, .height = 250},
                          editor, {.total = totalField});

    gui::FormDialog dialog(form);
    form.attach(dialog.view());
    dialog.show();
    QApplication::processEvents();
    gui::GridView* view = dialog.gridWidget(0);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QApplication::processEvents();
    const QImage before = view->viewport()->grab().toImage();

    gridPress(view, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(view->editingCell());
    gridType(view, QStringLiteral("gasolio"));
    EXPECT_EQ(editor->editedText().trimmed(), QStringLiteral("GASOLIO"));
    const QImage typed = view->viewport()->grab().toImage();
    EXPECT_NE(typed, before);

    gridPress(view, Qt::Key_Return, QStringLiteral("\r"));  // the code
    gridPress(view, Qt::Key_Tab);                           // the VAT code, by Tab
    EXPECT_EQ(editor->step(), sales::LineEditor::Step::Quantity);
    EXPECT_EQ(dialog.focusWidget(), view);  // Tab stayed in the grid
    gridType(view, QStringLiteral("10"));
    gridPress(view, Qt::Key_Down);  // moving keys belong to the cell while it is edited
    EXPECT_EQ(editor->cursor(), 0u);
    gridPress(view, Qt::Key_Return, QStringLiteral("\r"));
    gridPress(view, Qt::Key_Return, QStringLiteral("\r"));  // the price offered
    EXPECT_EQ(rows[0].IMPORTO, rt::Decimal::fromInt(20));
    gridPress(view, Qt::Key_Escape);
    EXPECT_FALSE(view->editingCell());
    EXPECT_TRUE(dialog.isVisible());  // Esc ended the row, not the dialog
    EXPECT_EQ(totals.ATOTFAT, rt::Decimal::parseOrZero("24.40"));
    EXPECT_EQ(form.displayText(totalField).trimmed(), QStringLiteral("24,40"));
    const QImage done = view->viewport()->grab().toImage();
    EXPECT_NE(done, typed);
    form.detach();
}

}  // namespace
