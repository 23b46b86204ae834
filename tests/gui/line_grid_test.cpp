#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "gui/FormDialog.h"
#include "gui/GridView.h"
#include "runtime/Globals.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/LineEditor.h"
#include "sales/notes/CreditNoteGrid.h"
#include "support/KeptPictures.h"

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

// The pictures of the document grids, as the start sets them; KeptPictures puts the test's
// own back.
void documentPictures() {
    rt::PC_QTA = QStringLiteral("@E 999999999.999");
    rt::PZ_QTA = QStringLiteral("@ZE 999999999.999");
    rt::PC_PU = QStringLiteral("@E 99999.9999");
    rt::PZ_PU = QStringLiteral("@ZE 99999.9999");
    rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
    rt::PZ_IMP = QStringLiteral("@ZE 999,999,999.99");
    rt::PZ_COS = QStringLiteral("@ZE 99999.9999");
}

// The line grid on a dialog page: keys reach the editor, the cell being edited is repainted
// as it is typed into, and the total field follows the row.
TEST(LineGrid, KeysReachTheEditorAndTheCellsRepaint) {
    const test::KeptPictures kept;
    documentPictures();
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

// A grid of a document shown on a dialog page, as its dialog lays it out.
struct ShownGrid {
    rt::Form form;
    std::unique_ptr<gui::FormDialog> dialog;
    gui::GridView* view = nullptr;

    ShownGrid(std::shared_ptr<rt::Grid> grid, std::function<bool(int, const QString&)> keys) {
        form.title = QStringLiteral("Documento");
        form.width = 110;
        form.height = 24;
        rt::FormGrid g;
        g.grid = std::move(grid);
        g.row = 0.5;
        g.col = 1;
        g.width = 850;
        g.height = 250;
        g.fontPixels = 17;
        g.onKey = std::move(keys);
        form.addGrid(std::move(g));
        dialog = std::make_unique<gui::FormDialog>(form);
        form.attach(dialog->view());
        dialog->show();
        QApplication::processEvents();
        view = dialog->gridWidget(0);
    }
    ~ShownGrid() { form.detach(); }

    // A left click in the middle of the cell of column c on the grid's line.
    void click(int c, int line) {
        std::vector<int> widths = view->shownWidths();
        int x = -view->horizontalOffset();
        for (int i = 0; i < c; ++i) x += widths[static_cast<std::size_t>(i)];
        x += widths[static_cast<std::size_t>(c)] / 2;
        const int y = view->headerHeight() + line * view->rowHeight() + view->rowHeight() / 2;
        ASSERT_EQ(view->columnAt(x), c);
        const QPointF at(x, y);
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
        QApplication::processEvents();
    }
};

// A credit note's grid has a column cursor: a click on a cell edits that cell (the amount,
// never typed, its price), whatever column was highlighted before, and a letter typed there
// goes into it, never into the item code.
TEST(LineGrid, AClickOnACellOfANoteEditsThatCell) {
    const test::KeptPictures kept;
    documentPictures();
    sales::MOV_X rows;
    sales::appendBlankRows(rows, 3);
    rows[0].CODART = QStringLiteral("GAS");
    rows[0].DESART = QStringLiteral("GASOLIO");
    rows[1].CODART = QStringLiteral("GPL");
    rows[1].DESART = QStringLiteral("GAS PROPANO");
    rows[1].CODIVA = 22;
    rows[1].QT = rt::Decimal::fromInt(2);
    rows[1].PU = rt::Decimal::fromInt(3);
    rows[1].IMPORTO = rt::Decimal::fromInt(6);
    sales::CreditNoteBuffer b = sales::creditNoteModule().blank();
    sales::NoteLineServices services;
    services.pickItem = [](QString&, parties::ItemPick&) { return false; };
    services.pickVat = [](int&) { return true; };
    services.confirm = [](const QString&) { return false; };
    auto editor = std::make_shared<sales::NoteLineEditor>(rows, b, services);
    ShownGrid shown(editor->grid(),
                    [editor](int key, const QString& text) { return editor->NOT_KEY(key, text); });
    ASSERT_NE(shown.view, nullptr);

    const int opened[] = {sales::kNoteCode,     sales::kNoteDescription, sales::kNoteVat,
                          sales::kNoteQuantity, sales::kNotePrice,       sales::kNotePrice};
    for (int c = 0; c < sales::kNoteColumnCount; ++c) {
        SCOPED_TRACE(c);
        shown.click(c, 1);
        EXPECT_EQ(editor->cursor(), 1u);
        ASSERT_TRUE(editor->editing());
        EXPECT_EQ(editor->editedColumn(), opened[c]);
        gridType(shown.view, QStringLiteral("Z"));
        EXPECT_EQ(editor->editedText().startsWith(QLatin1Char('Z')),
                  c == sales::kNoteCode || c == sales::kNoteDescription);
        gridPress(shown.view, Qt::Key_Escape);  // the cell given up: the row as it was
        EXPECT_FALSE(editor->editing());
        EXPECT_EQ(rows[1].CODART.trimmed(), QStringLiteral("GPL"));
        EXPECT_EQ(rows[1].DESART.trimmed(), QStringLiteral("GAS PROPANO"));
    }
}

// A credit note with two rows typed (GASAUT 10 x 1,5; OLIO5 2 x 30), the editor open on the
// code of the third as the second's price left it.
struct NoteBeingTyped {
    sales::MOV_X rows;
    sales::CreditNoteBuffer b = sales::creditNoteModule().blank();
    std::shared_ptr<sales::NoteLineEditor> editor;

    NoteBeingTyped() {
        sales::appendBlankRows(rows, 2);
        rows[0].CODART = QStringLiteral("GASAUT");
        rows[0].CODIVA = 22;
        rows[0].QT = rt::Decimal::fromInt(10);
        rows[0].PU = rt::Decimal::parseOrZero("1.5");
        rows[0].IMPORTO = rt::Decimal::parseOrZero("15");
        rows[1].CODART = QStringLiteral("OLIO5");
        rows[1].CODIVA = 22;
        rows[1].QT = rt::Decimal::fromInt(2);
        sales::NoteLineServices services;
        services.pickItem = [](QString&, parties::ItemPick&) { return true; };
        services.pickVat = [](int&) { return true; };
        services.confirm = [](const QString&) { return false; };
        editor = std::make_shared<sales::NoteLineEditor>(rows, b, services);
    }
    bool key(int key, const QString& text) { return editor->NOT_KEY(key, text); }
};

// A click on another row's cell while a cell is edited ends that edit as Esc would (what was
// typed there is given up) and edits the cell clicked, on every column.
TEST(LineGrid, AClickWhileACellIsEditedEditsTheCellClicked) {
    const test::KeptPictures kept;
    documentPictures();
    NoteBeingTyped note;
    ShownGrid shown(note.editor->grid(),
                    [&note](int k, const QString& t) { return note.key(k, t); });
    ASSERT_NE(shown.view, nullptr);
    // The second row's price typed: the editor opens by itself on the third row's code.
    shown.click(sales::kNotePrice, 1);
    gridType(shown.view, QStringLiteral("30"));
    gridPress(shown.view, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(note.rows.size(), 3u);
    EXPECT_EQ(note.editor->cursor(), 2u);
    ASSERT_EQ(note.editor->editedColumn(), sales::kNoteCode);

    const int opened[] = {sales::kNoteCode,     sales::kNoteDescription, sales::kNoteVat,
                          sales::kNoteQuantity, sales::kNotePrice,       sales::kNotePrice};
    for (int c = 0; c < sales::kNoteColumnCount; ++c) {
        SCOPED_TRACE(c);
        if (note.editor->cursor() != 2u || note.editor->editedColumn() != sales::kNoteCode) {
            gridPress(shown.view, Qt::Key_Escape);
            note.editor->setCursor(2);
            gridPress(shown.view, Qt::Key_Return, QStringLiteral("\r"));
        }
        gridType(shown.view, QStringLiteral("X"));
        shown.click(c, 0);
        EXPECT_EQ(note.editor->cursor(), 0u);
        ASSERT_TRUE(note.editor->editing());
        EXPECT_EQ(note.editor->editedColumn(), opened[c]);
        EXPECT_TRUE(note.rows[2].CODART.trimmed().isEmpty());
        EXPECT_EQ(note.rows[0].CODART.trimmed(), QStringLiteral("GASAUT"));
    }
    gridPress(shown.view, Qt::Key_Escape);
    // A click beside the rows leaves the open cell as it is.
    note.editor->setCursor(2);
    gridPress(shown.view, Qt::Key_Return, QStringLiteral("\r"));
    gridType(shown.view, QStringLiteral("Y"));
    shown.click(sales::kNotePrice, 5);
    EXPECT_EQ(note.editor->cursor(), 2u);
    EXPECT_TRUE(note.editor->editedText().startsWith(QLatin1Char('Y')));

    // The case as a user meets it: the second row's price clicked and 25 typed.
    shown.click(sales::kNotePrice, 1);
    gridType(shown.view, QStringLiteral("25"));
    gridPress(shown.view, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(note.rows[1].PU, rt::Decimal::fromInt(25));
    EXPECT_EQ(note.rows[1].IMPORTO, rt::Decimal::fromInt(50));
    EXPECT_TRUE(note.rows[2].CODART.trimmed().isEmpty());
}

// An invoice's grid edits a row from its first cell: a click on any cell of a row starts it
// there.
TEST(LineGrid, AClickOnAnInvoiceRowStartsItsFirstCell) {
    const test::KeptPictures kept;
    documentPictures();
    sales::MOV_X rows;
    sales::appendBlankRows(rows, 3);
    rows[1].CODART = QStringLiteral("GASOLIO");
    rows[1].DESART = QStringLiteral("Gasolio");
    sales::DocumentTotals totals;
    auto editor = std::make_shared<sales::LineEditor>(rows, totals, nullptr, gridServices());
    ShownGrid shown(editor->grid(),
                    [editor](int key, const QString& text) { return editor->FAT_KEY(key, text); });
    ASSERT_NE(shown.view, nullptr);
    for (int c = 0; c < editor->grid()->model().columnCount(); ++c) {
        SCOPED_TRACE(c);
        shown.click(c, 1);
        EXPECT_EQ(editor->cursor(), 1u);
        EXPECT_EQ(editor->step(), sales::LineEditor::Step::Code);
        EXPECT_TRUE(shown.view->editingCell());
        gridPress(shown.view, Qt::Key_Escape);
        EXPECT_EQ(rows[1].CODART.trimmed(), QStringLiteral("GASOLIO"));
    }
    // While the third row's code is typed, a click on the second row starts that row.
    for (int c = 0; c < editor->grid()->model().columnCount(); ++c) {
        SCOPED_TRACE(c);
        editor->setCursor(2);
        gridPress(shown.view, Qt::Key_Return, QStringLiteral("\r"));
        gridType(shown.view, QStringLiteral("gpl"));
        shown.click(c, 1);
        EXPECT_EQ(editor->cursor(), 1u);
        EXPECT_EQ(editor->step(), sales::LineEditor::Step::Code);
        EXPECT_EQ(editor->editedText().trimmed(), QStringLiteral("GASOLIO"));
        EXPECT_TRUE(rows[2].CODART.trimmed().isEmpty());
        gridPress(shown.view, Qt::Key_Escape);
    }
}

}  // namespace
