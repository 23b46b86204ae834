/*
 * Builds the main window the way the start sequence does: PRG_INIT for a 1600×1000 desktop, a
 * MainFrame, then its main buttons. This runs in a temporary program folder, with a scripted UI
 * that records the questions asked and gives preset answers. The tests check the menu bar,
 * toolbar, status bar, keyboard indicators, exit question, failed start, menu rebuild, background
 * picture, menu conditions, child windows and the window menu. Each test gets a fresh frame in
 * SetUp; TearDown destroys it and clears PRG_GES, which some tests set, so no global state carries
 * over. Tests that need the start chain call start() first.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "config/Settings.h"
#include "gui/KeyboardState.h"
#include "gui/MainFrame.h"
#include "gui/MenuView.h"
#include "gui/PictureEdit.h"
#include "gui/StatusBar.h"
#include "gui/TBar.h"
#include "gui/TBarButton.h"
#include "runtime/Globals.h"
#include "shell/Start.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// The frame as the start sequence builds it, in a fresh program folder.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell::PRG_INIT(QSize(1600, 1000));
        frame = std::make_unique<gui::MainFrame>();
        frame->addMainButtons();
    }
    void TearDown() override {
        // The frame is destroyed before PRG_GES is cleared.
        frame.reset();
        rt::PRG_GES.clear();
    }
    // Shows the frame and lets the start chain run.
    void start() {
        frame->show();
        // A second pass also runs work posted during the first one.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Scans the rectangle inclusively and stops at the first pixel that exactly equals the colour.
    static bool hasColour(const QImage& image, const QRect& area, QColor colour) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) == colour) return true;
        return false;
    }

    // Members are built in declaration order, so the folder and the scripted UI exist before SetUp
    // runs and outlive the frame.
    test::TempDir dir;
    test::ScriptedUi ui;
    std::unique_ptr<gui::MainFrame> frame;
};

TEST_F(FrameTest, CreatedAsTheStartSequenceSays) {
    // Creating a MainFrame makes it the one rt::frame() returns.
    EXPECT_EQ(&rt::frame(), frame.get());
    EXPECT_EQ(frame->windowTitle(), rt::PRG_TIT);
    EXPECT_EQ(frame->geometry().size(), QSize(1440, 900));

    QStringList titles;
    for (QAction* action : frame->menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles.first(), QStringLiteral("Accise"));
    EXPECT_EQ(titles.last(), QStringLiteral("?"));
    // There is one menu-bar action per top-level item of the menu model.
    EXPECT_EQ(titles.size(), int(frame->menuView()->model().items.size()));

    gui::TBar* bar = frame->bar();
    ASSERT_EQ(bar->buttons().size(), 9u);
    EXPECT_EQ(bar->btnWidth(), 65);
    EXPECT_EQ(bar->btnHeight(), 60);
    QStringList captions;
    QList<int> groups;
    for (size_t i = 0; i < bar->buttons().size(); ++i) {
        captions << bar->buttons()[i]->caption();
        if (bar->buttons()[i]->groupStart()) groups << int(i) + 1;
    }
    EXPECT_EQ(captions, QStringList({"Fornitori", "Clienti", "Articoli", "Situazione", "Carico",
                                     "Buono", "Fattura", "Registro", "Rubrica"}));
    // These are the 1-based positions of buttons that start a group: Fornitori, Articoli, Carico,
    // Buono, Registro, Rubrica.
    EXPECT_EQ(groups, QList<int>({1, 3, 5, 6, 8, 9}));
    EXPECT_EQ(bar->buttons()[3]->toolTip(), QStringLiteral("Situazione Giacenze Registri Accise"));
}

TEST_F(FrameTest, StatusBarItems) {
    frame->refreshStatusBar();
    gui::StatusBar* status = frame->status();
    ASSERT_TRUE(status);
    // The operator width follows the desktop width: 1600 - 655 = 945. The archive item is fixed at
    // 389.
    EXPECT_EQ(status->operatorWidth(), 1600 - 655);
    EXPECT_EQ(status->archiveWidth(), 389);
    EXPECT_EQ(status->archiveText(), rt::PRG_ARC);

    // The items sit side by side at the desktop's width: the operator item gives way, so
    // the indicators, the date and the clock are neither covered nor cut.
    status->resize(1600, status->sizeHint().height());
    // activate() places the labels now, rather than on a later event, so their x positions can be
    // read.
    status->layout()->activate();
    QList<QLabel*> labels = status->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 7);
    // Sorting by x lets the loop compare each label with its left neighbour.
    std::sort(labels.begin(), labels.end(),
              [](const QLabel* a, const QLabel* b) { return a->x() < b->x(); });
    // The leftmost label is skipped by both checks; every other label must start past its
    // neighbour's right edge and be no narrower than its size hint.
    for (int i = 0; i < labels.size(); ++i) {
        const QLabel* label = labels[i];
        if (i > 0)
            EXPECT_GT(label->x(), labels[i - 1]->geometry().right()) << label->text().toStdString();
        if (i > 0)
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    EXPECT_LE(labels.last()->geometry().right(), status->width());
}

// The keyboard indicators follow the lock bits of X11 key events and the one typing mode
// that Ins switches in any entry field.
TEST_F(FrameTest, KeyboardIndicators) {
    frame->refreshStatusBar();
    gui::StatusBar* status = frame->status();
    gui::KeyboardState& keys = gui::KeyboardState::instance();
    keys.setInsert(false);
    // KeyboardState is a singleton, so it is reset here and again at the end, so that this test
    // and the following ones start with nothing lit.
    keys.readNativeModifiers(0);
    EXPECT_TRUE(status->keyboardLit().isEmpty());

    keys.readNativeModifiers(0x02 | 0x01);  // Lock with Shift held
    EXPECT_EQ(status->keyboardLit(), QStringList({"MAIUSC"}));
    keys.readNativeModifiers(0x10);  // Mod2 only
    EXPECT_EQ(status->keyboardLit(), QStringList({"NUM"}));

    gui::PictureEdit first, second;
    rt::PictureEditor editor(QStringLiteral("@!"), rt::Value(QStringLiteral("ab   ")));
    first.startEditing(editor);
    EXPECT_FALSE(first.editor().insertMode());
    QKeyEvent ins(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(&first, &ins);
    // Ins toggles insert mode, and the status bar lists INS after NUM.
    EXPECT_TRUE(first.editor().insertMode());
    EXPECT_EQ(status->keyboardLit(), QStringList({"NUM", "INS"}));
    second.startEditing(editor);
    // The second editor starts in insert mode because the mode lives in KeyboardState, not in the
    // edit.
    EXPECT_TRUE(second.editor().insertMode());
    keys.setInsert(false);
    keys.readNativeModifiers(0);
}

TEST_F(FrameTest, ExitQuestionNoKeepsTheFrameAndItsWindows) {
    start();
    frame->area()->addSubWindow(new QWidget)->show();
    // Questions recorded during the start are dropped, so texts() holds only the exit question.
    ui.clear();
    ui.answer(false);
    // With "no" answered, close() refuses: the frame stays visible and keeps its child window.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->childCount(), 1);
    EXPECT_EQ(ui.texts(QStringLiteral("yesno")), QStringList({"Fine Lavoro ?"}));

    ui.answer(true);
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameTest, FailedStartEndsWithoutTheExitQuestion) {
    // An operator login is asked and no login module can answer it.
    config::Settings settings = config::Settings::read();
    settings.set(QStringLiteral("C_OPER"), true);
    settings.save();
    start();
    // The start chain ran to completion, yet the frame ends hidden without asking "Fine Lavoro ?".
    EXPECT_TRUE(frame->started());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(ui.texts(QStringLiteral("yesno")).isEmpty());
}

TEST_F(FrameTest, MenuRebuildLeavesChildWindowsAlone) {
    start();
    frame->area()->addSubWindow(new QWidget)->show();
    frame->area()->addSubWindow(new QWidget)->show();
    // EXP_TIM is on only around the rebuild, which adds the "Export" menu, and is reset so that
    // later tests see it off.
    rt::EXP_TIM = true;
    frame->rebuildMenu();
    QApplication::processEvents();
    rt::EXP_TIM = false;
    // Both child windows survive the rebuild.
    EXPECT_EQ(frame->childCount(), 2);
    QStringList titles;
    for (QAction* action : frame->menuBar()->actions()) titles << action->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("Export")));
}

TEST_F(FrameTest, BackgroundPictureOrPastArchiveName) {
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.file(QStringLiteral("SFONDO.BMP")), "BMP"));
    // The frame is rebuilt after SFONDO.BMP exists in the folder, so the new frame finds the
    // picture.
    frame = std::make_unique<gui::MainFrame>();
    start();
    QWidget* viewport = frame->area()->viewport();
    QImage shown = viewport->grab().toImage();
    // Both the centre and the bottom-right corner are red, so the 8×8 picture covers the whole
    // viewport.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(Qt::red));

    // Once PRG_GES is set, the picture gives way to the archive name drawn in navy inside the band
    // from (50,50) to (449,129), and none is drawn in the top-left 45-pixel square.
    rt::PRG_GES = QStringLiteral("GESTIONE 2023");
    frame->repaint();
    shown = viewport->grab().toImage();
    EXPECT_NE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    EXPECT_TRUE(hasColour(shown, QRect(50, 50, 400, 80), QColor(0, 0, 128)));
    EXPECT_FALSE(hasColour(shown, QRect(0, 0, 45, 45), QColor(0, 0, 128)));
}

// The pop-up of the menu bar whose title is text, and its action whose text begins so.
QMenu* barMenu(QMainWindow& window, const QString& text) {
    // Matches the menu title exactly and returns null when no title matches.
    for (QAction* action : window.menuBar()->actions())
        if (action->text() == text) return action->menu();
    return nullptr;
}
QAction* menuAction(QMenu* menu, const QString& text) {
    // Matches a prefix, so the first action starting with text wins; null when none does.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(text)) return action;
    return nullptr;
}

TEST_F(FrameTest, MenuConditionsAskedWhenThePopupOpens) {
    QMenu* utility = barMenu(*frame, QStringLiteral("Utility"));
    ASSERT_TRUE(utility);
    rt::registerFunction(QStringLiteral("CMB_GES"), [](const rt::Args&) { return rt::Value(); });
    QAction* closing = menuAction(utility, QStringLiteral("Chiusura Gestione"));
    ASSERT_TRUE(closing);
    EXPECT_FALSE(closing->icon().isNull());
    // The enabled state is only recomputed when aboutToShow is emitted, so each check emits it
    // first.
    emit utility->aboutToShow();
    EXPECT_TRUE(closing->isEnabled());
    rt::PRG_GES = QStringLiteral("GESTIONE 2022");
    emit utility->aboutToShow();
    EXPECT_FALSE(closing->isEnabled());
    rt::unregisterFunction(QStringLiteral("CMB_GES"));

    QMenu* windows = barMenu(*frame, QStringLiteral("&Finestra"));
    QAction* next = menuAction(windows, QStringLiteral("&Prossima finestra"));
    ASSERT_TRUE(next);
    // The shortcut text follows a tab in the caption.
    EXPECT_EQ(next->text(), QStringLiteral("&Prossima finestra\tCTRL+F6"));
    frame->area()->addSubWindow(new QWidget)->show();
    emit windows->aboutToShow();
    // With one child window the action is disabled; a second child enables it.
    EXPECT_FALSE(next->isEnabled());
    frame->area()->addSubWindow(new QWidget)->show();
    emit windows->aboutToShow();
    EXPECT_TRUE(next->isEnabled());
    next->trigger();
}

// Only the title is overridden; the frame uses it for the child window's title.
struct NoteContent : rt::ChildContent {
    QString windowTitle() const override { return QStringLiteral("Nota"); }
};

TEST_F(FrameTest, ChildWindowKeepsItsContentWhileOpen) {
    gui::registerChildRenderer([](rt::ChildContent& content) -> QWidget* {
        return dynamic_cast<NoteContent*>(&content) ? new QWidget : nullptr;
    });
    auto content = std::make_shared<NoteContent>();
    // The weak pointer reports whether the frame still holds the content without keeping it alive.
    std::weak_ptr<NoteContent> watch = content;
    EXPECT_TRUE(rt::frame().addChild(std::move(content)));
    EXPECT_FALSE(rt::frame().addChild(std::make_shared<rt::ChildContent>()));
    EXPECT_EQ(frame->childCount(), 1);
    EXPECT_EQ(frame->area()->subWindowList().at(0)->windowTitle(), QStringLiteral("Nota"));
    EXPECT_FALSE(watch.expired());

    rt::frame().closeAllChildren();
    // Closed child windows are deleted only when deferred deletes are flushed; after that, the
    // content is released.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->childCount(), 0);
    EXPECT_TRUE(watch.expired());
}

// The window menu lists the open child windows after its own items, the active one checked,
// and activates the one chosen; closing the active window brings back the one active before
// it, not the first opened.
TEST_F(FrameTest, WindowMenuListsTheChildWindowsAndClosingGoesBack) {
    start();
    QStringList titles{"Clienti", "Fornitori", "Articoli"};
    std::vector<QMdiSubWindow*> windows;
    for (const QString& t : titles) {
        auto* w = new QWidget;
        w->setWindowTitle(t);
        windows.push_back(frame->area()->addSubWindow(w));
        windows.back()->setAttribute(Qt::WA_DeleteOnClose);
        windows.back()->show();
    }
    frame->area()->setActiveSubWindow(windows[0]);
    // This gives the activation order Clienti then Articoli; triggering "&2" then adds Fornitori.
    frame->area()->setActiveSubWindow(windows[2]);

    QMenu* menu = barMenu(*frame, QStringLiteral("&Finestra"));
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    emit menu->aboutToShow();  // listed once, however often it opens
    QStringList listed;
    for (QAction* a : menu->actions())
        if (a->text().size() > 1 && a->text().at(1).isDigit())
            listed << a->text() + (a->isChecked() ? "*" : "");
    EXPECT_EQ(listed, (QStringList{"&1 Clienti", "&2 Fornitori", "&3 Articoli*"}));
    menuAction(menu, QStringLiteral("&2 "))->trigger();
    EXPECT_EQ(frame->area()->activeSubWindow(), windows[1]);

    // Active in turn: Clienti, Articoli, Fornitori. Closing Fornitori brings back Articoli.
    windows[1]->close();
    QApplication::processEvents();
    // The window active before Fornitori (Articoli) comes back, not the first one opened.
    EXPECT_EQ(frame->area()->activeSubWindow(), windows[2]);
}

TEST_F(FrameTest, ClientWidthIsTheChildArea) {
    start();
    frame->resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(frame->clientWidth(), frame->area()->viewport()->width());
    // BRW_COL(50) equals half the child area's viewport width, so its argument acts as a
    // percentage of that width.
    EXPECT_DOUBLE_EQ(shell::BRW_COL(50), frame->clientWidth() / 2.0);
}

}  // namespace
