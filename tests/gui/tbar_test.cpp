#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTextEdit>

#include "gui/TBar.h"
#include "gui/TBarButton.h"
#include "gui/TBarLayout.h"
#include "runtime/Globals.h"

using gui::BarLook;
using gui::BarSide;
using gui::BarSlot;
using gui::TBar;

namespace {

// The main frame's nine buttons with their groups.
std::vector<BarSlot> mainSlots() {
    std::vector<BarSlot> s(9);
    for (int g : {1, 3, 5, 6, 8, 9}) s[g - 1].groupStart = true;
    return s;
}

std::vector<int> lefts(const std::vector<QRect>& r) {
    std::vector<int> out;
    for (const auto& q : r) out.push_back(q.left());
    return out;
}
std::vector<int> tops(const std::vector<QRect>& r) {
    std::vector<int> out;
    for (const auto& q : r) out.push_back(q.top());
    return out;
}

// A main window with a text client, a status bar when asked, and a bar of nine buttons.
struct Frame {
    QMainWindow win;
    TBar* bar = nullptr;
    std::vector<int> clicks;

    explicit Frame(bool statusBar = true, int buttons = 9) {
        win.setCentralWidget(new QTextEdit);
        if (statusBar) win.setStatusBar(new QStatusBar);
        win.resize(1000, 700);
        bar = TBar::New(&win, 65, 60, false, BarSide::Top, true);
        const std::vector<int> groups = {1, 3, 5, 6, 8, 9};
        for (int i = 1; i <= buttons; ++i)
            bar->addButton(
                "FOR_BAR", QString("B%1").arg(i), QString("Tip %1").arg(i),
                [this, i] { clicks.push_back(i); },
                std::find(groups.begin(), groups.end(), i) != groups.end());
        win.show();
    }
    std::vector<QRect> geometries() const {
        std::vector<QRect> out;
        for (auto* b : bar->buttons()) out.push_back(b->geometry());
        return out;
    }
};

std::vector<QString> texts(const std::vector<gui::BarMenuItem>& items) {
    std::vector<QString> out;
    for (const auto& i : items) out.push_back(i.text);
    return out;
}

const gui::BarMenuItem* item(const std::vector<gui::BarMenuItem>& items, const QString& text) {
    for (const auto& i : items)
        if (i.text == text) return &i;
    return nullptr;
}

}  // namespace

TEST(TBarLayout, HorizontalGroupsOpenEightPixelGaps) {
    BarLook look{BarSide::Top, 65, 60, false, true};
    const auto r = gui::layoutButtons(look, mainSlots());
    EXPECT_EQ(lefts(r), (std::vector<int>{8, 73, 146, 211, 284, 357, 422, 495, 568}));
    EXPECT_EQ(tops(r), std::vector<int>(9, -1));
    EXPECT_EQ(r[0].size(), QSize(65, 60));

    // A flat bar without the gradient look sits 8 pixels further right.
    look.l2007 = false;
    const auto flat = gui::layoutButtons(look, mainSlots());
    EXPECT_EQ(flat[0].left(), 16);
    EXPECT_EQ(flat[8].left(), 576);

    // Buttons with a drop-down menu widen by the arrow and push the later ones right.
    look.l2007 = true;
    std::vector<BarSlot> menus(3);
    menus[0].hasMenu = true;
    const auto m = gui::layoutButtons(look, menus);
    EXPECT_EQ(lefts(m), (std::vector<int>{0, 78, 143}));
    EXPECT_EQ(m[0].width(), 78);
}

TEST(TBarLayout, VerticalAndInsetAndFloatingLayouts) {
    BarLook look{BarSide::Left, 65, 60, false, true};
    std::vector<BarSlot> s(3);
    s[1].groupStart = true;
    const auto v = gui::layoutButtons(look, s);
    EXPECT_EQ(tops(v), (std::vector<int>{7, 61 + 8 + 7, 122 + 8 + 7}));
    EXPECT_EQ(lefts(v), std::vector<int>(3, -1));

    // 3D without the gradient look: 2-pixel inset, 3-pixel overlaps.
    BarLook inset{BarSide::Top, 36, 36, true, false};
    EXPECT_EQ(lefts(gui::layoutButtons(inset, std::vector<BarSlot>(3))),
              (std::vector<int>{2, 35, 68}));

    // Floating: two columns, pairs one button height + 1 apart; a drop-down menu before the
    // second column moves it right.
    BarLook fl{BarSide::Float, 65, 60, false, true};
    auto slots9 = mainSlots();
    const auto f = gui::layoutButtons(fl, slots9);
    EXPECT_EQ(lefts(f), (std::vector<int>{0, 65, 0, 65, 0, 65, 0, 65, 0}));
    EXPECT_EQ(tops(f), (std::vector<int>{0, 0, 61, 61, 122, 122, 183, 183, 244}));
    slots9[2].hasMenu = true;
    EXPECT_EQ(gui::layoutButtons(fl, slots9)[3].left(), 78);
}

TEST(TBarLayout, ThicknessAndFloatingWindowSize) {
    const std::vector<BarSlot> plain(4);
    std::vector<BarSlot> withMenu(4);
    withMenu[1].hasMenu = true;
    struct Case {
        BarLook look;
        const std::vector<BarSlot>* buttons;
        bool atCreation;
        int expected;
    };
    const std::vector<Case> cases = {
        {{BarSide::Top, 65, 60, false, true}, &plain, true, 61},
        {{BarSide::Bottom, 65, 60, false, true}, &plain, false, 61},
        {{BarSide::Top, 36, 36, true, false}, &plain, false, 38},
        {{BarSide::Left, 110, 40, true, true}, &plain, true, 113},
        {{BarSide::Left, 65, 60, false, true}, &plain, true, 65},
        {{BarSide::Right, 65, 60, false, true}, &plain, false, 68},
        {{BarSide::Left, 36, 36, true, false}, &plain, false, 41},
        {{BarSide::Left, 65, 60, false, true}, &withMenu, false, 80},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(gui::barThickness(cases[i].look, *cases[i].buttons, cases[i].atCreation),
                  cases[i].expected)
            << "case " << i;

    BarLook fl{BarSide::Float, 65, 60, false, true};
    EXPECT_EQ(gui::floatWindowSize(fl, std::vector<BarSlot>(9), 20), QSize(132, 20 + 1 + 305 + 10));
    std::vector<BarSlot> menus(3, BarSlot{false, true});
    EXPECT_EQ(gui::floatWindowSize(fl, menus, 0).width(), 132 + 28);  // at most two counted
}

TEST(TBar, MainBarPlacesGroupsAndPaintsTheirSeparators) {
    Frame f;
    EXPECT_EQ(f.bar->groups(), 6);
    EXPECT_EQ(f.bar->height(), 61);
    EXPECT_EQ(f.bar->width(), f.win.centralWidget()->width());
    EXPECT_EQ(lefts(f.geometries()), (std::vector<int>{8, 73, 146, 211, 284, 357, 422, 495, 568}));
    // The client starts below the bar.
    auto* host = gui::BarHost::of(&f.win);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->client()->geometry().top(), 61);

    // Marking an already marked button changes nothing; a new mark moves the rest right.
    f.bar->AddGroup(3);
    EXPECT_EQ(f.bar->groups(), 6);
    f.bar->AddGroup(2);
    EXPECT_EQ(f.bar->groups(), 7);
    EXPECT_EQ(f.bar->buttons()[1]->geometry().left(), 81);
    EXPECT_EQ(f.bar->buttons()[8]->geometry().left(), 576);
    f.bar->DelGroup(2);
    EXPECT_EQ(f.bar->groups(), 6);
    EXPECT_EQ(f.bar->buttons()[1]->geometry().left(), 73);

    // The etched line: shadow at left − 5, highlight at left − 4 of every group start.
    const QImage img = f.bar->grab().toImage();
    const int x = f.bar->buttons()[2]->geometry().left();
    EXPECT_EQ(img.pixel(x - 5, 2), f.bar->palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(img.pixel(x - 4, 30), f.bar->palette().color(QPalette::Light).rgb());
    const auto firstBand = gui::gradientRuns(0, 60, gui::barBands(false))[0];
    EXPECT_EQ(img.pixel(x - 5, 1), gui::gradientColor(firstBand, 1).rgb());
}

TEST(TBar, DeletingAndInsertingButtonsKeepsTheLayout) {
    Frame f(true, 3);
    f.bar->Del(1);  // the first, a group start
    EXPECT_EQ(f.bar->buttons().size(), 2u);
    EXPECT_EQ(f.bar->groups(), 1);
    EXPECT_EQ(lefts(f.geometries()), (std::vector<int>{0, 73}));
    auto* b = new gui::TBarButton("CLI_BAR", "X", "X", {});
    f.bar->Add(b, 1);
    EXPECT_EQ(f.bar->buttons().front(), b);
    EXPECT_EQ(lefts(f.geometries()), (std::vector<int>{0, 65, 138}));
    EXPECT_EQ(f.bar->GetBtnLeft(false), 203);
    EXPECT_EQ(f.bar->GetBtnLeft(true), 211);
    EXPECT_EQ(f.bar->GetBtnTop(false), -1);
    f.bar->Del(99);  // out of range: nothing happens
    EXPECT_EQ(f.bar->buttons().size(), 3u);
}

TEST(TBar, RightClickMenuOffersTheFreeSides) {
    Frame f;
    const auto items = f.bar->dockMenuItems();
    EXPECT_EQ(texts(items),
              (std::vector<QString>{"Barra dei menù a Sinistra", "Barra dei menù a Destra",
                                    "Barra dei menù in Basso", "Barra dei menù non ancorata"}));
    EXPECT_TRUE(item(items, "Barra dei menù a Sinistra")->enabled);
    EXPECT_TRUE(item(items, "Barra dei menù a Destra")->enabled);
    EXPECT_FALSE(item(items, "Barra dei menù in Basso")->enabled);  // the status bar is there
    EXPECT_TRUE(item(items, "Barra dei menù non ancorata")->separatorBefore);
    EXPECT_EQ(item(items, "Barra dei menù non ancorata")->bitmap, "FW_XBBFLT");
    EXPECT_EQ(item(items, "Barra dei menù a Destra")->bitmap, "FW_XBBDES");

    // Another bar on the right side disables that item; the bar on the left offers "in Alto".
    TBar* other = TBar::New(&f.win, 28, 28, false, BarSide::Right);
    f.bar->GoLeft();
    const auto left = f.bar->dockMenuItems();
    EXPECT_EQ(item(left, "Barra dei menù a Sinistra"), nullptr);
    EXPECT_TRUE(item(left, "Barra dei menù in Alto")->enabled);
    EXPECT_FALSE(item(left, "Barra dei menù a Destra")->enabled);
    delete other;
    EXPECT_TRUE(item(f.bar->dockMenuItems(), "Barra dei menù a Destra")->enabled);

    // Without a status bar the bottom is free.
    Frame bare(false, 2);
    EXPECT_TRUE(item(bare.bar->dockMenuItems(), "Barra dei menù in Basso")->enabled);
}

TEST(TBar, RightClickCanBeReplacedOrSwitchedOff) {
    Frame f(true, 1);
    QPoint got(-1, -1);
    f.bar->setRightClickAction([&got](const QPoint& p) { got = p; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 20),
                      f.bar->mapToGlobal(QPointF(300, 20)), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(f.bar, &press);
    EXPECT_EQ(got, QPoint(300, 20));
    got = {-1, -1};
    f.bar->setRightClickEnabled(false);
    QApplication::sendEvent(f.bar, &press);
    EXPECT_EQ(got, QPoint(-1, -1));
}

TEST(TBar, MovingToASideResizesTheBarAndTheClient) {
    Frame f;
    auto* host = gui::BarHost::of(&f.win);
    f.bar->GoLeft();
    EXPECT_EQ(f.bar->side(), BarSide::Left);
    EXPECT_EQ(f.bar->width(), 68);
    EXPECT_EQ(host->client()->geometry().left(), 68);
    EXPECT_EQ(host->client()->geometry().top(), 0);
    EXPECT_EQ(tops(f.geometries())[0], 8 + 7);  // button 1 opens a group
    EXPECT_EQ(host->bar(BarSide::Left), f.bar);
    EXPECT_EQ(host->bar(BarSide::Top), nullptr);

    f.bar->GoRight();
    EXPECT_EQ(f.bar->x(), host->width() - 68);
    EXPECT_EQ(host->client()->geometry().right(), host->width() - 69);

    f.bar->GoDown();
    EXPECT_EQ(f.bar->y(), host->height() - 61);
    EXPECT_EQ(host->client()->geometry().bottom(), host->height() - 62);

    f.bar->GoTop();
    EXPECT_EQ(f.bar->geometry(), QRect(0, 0, host->width(), 61));
    EXPECT_EQ(host->client()->geometry().top(), 61);
}

TEST(TBar, FloatingMakesTwoColumnsAndDockingRestoresTheRow) {
    Frame f;
    const auto before = f.geometries();
    rt::PRG_TIT = QStringLiteral("Magazzino Accise Prodotti Energetici");
    f.bar->Float();
    ASSERT_NE(f.bar->floatWindow(), nullptr);
    EXPECT_EQ(f.bar->floatWindow()->windowTitle(), rt::PRG_TIT);  // the program's own window
    EXPECT_FALSE(f.bar->isVisible());
    EXPECT_EQ(f.bar->side(), BarSide::Float);
    EXPECT_EQ(gui::BarHost::of(&f.win)->client()->geometry().top(), 0);
    const auto g = f.geometries();
    std::set<int> rows;
    for (const auto& r : g) rows.insert(r.top());
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(lefts(g), (std::vector<int>{0, 65, 0, 65, 0, 65, 0, 65, 0}));
    EXPECT_EQ(f.bar->floatWindow()->size(), QSize(132, 1 + 5 * 61 + 10));
    for (auto* b : f.bar->buttons()) EXPECT_EQ(b->parentWidget(), f.bar->floatWindow());
    // A floating bar ignores groups.
    f.bar->AddGroup(2);
    EXPECT_EQ(f.bar->groups(), 6);

    // All four docking items are offered, the bottom disabled by the status bar.
    const auto items = f.bar->floatMenuItems();
    EXPECT_EQ(items.size(), 4u);
    EXPECT_TRUE(item(items, "Barra dei menù in Alto")->enabled);
    EXPECT_FALSE(item(items, "Barra dei menù in Basso")->enabled);

    f.bar->dock(BarSide::Top);
    EXPECT_EQ(f.bar->floatWindow(), nullptr);
    EXPECT_TRUE(f.bar->isVisible());
    EXPECT_EQ(f.geometries(), before);
    for (auto* b : f.bar->buttons()) EXPECT_EQ(b->parentWidget(), f.bar);
}

TEST(TBar, ClosingTheToolWindowDocksTheBarAgain) {
    Frame f(true, 3);
    f.bar->Float();
    QPointer<QWidget> wnd = f.bar->floatWindow();
    wnd->close();
    EXPECT_EQ(f.bar->side(), BarSide::Top);
    EXPECT_EQ(f.bar->buttons().size(), 3u);
    EXPECT_EQ(f.bar->buttons()[0]->parentWidget(), f.bar);
}

TEST(TBar, ButtonsRunTheirActionAndReportTheirMessage) {
    Frame f(true, 2);
    QStringList messages;
    f.bar->setMessageHandler([&messages](const QString& m) { messages << m; });
    gui::TBarButton* b = f.bar->buttons()[1];
    EXPECT_EQ(b->toolTip(), "Tip 2");
    EXPECT_EQ(b->caption(), "B2");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(b, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_EQ(messages, (QStringList{"Tip 2", ""}));
    b->click();
    EXPECT_EQ(f.clicks, std::vector<int>{2});
    // A disabled button does nothing.
    b->setEnabled(false);
    b->click();
    EXPECT_EQ(f.clicks, std::vector<int>{2});
}

TEST(TBar, DropDownMenuWidensItsButton) {
    Frame f(true, 3);
    QMenu menu;
    menu.addAction("Invia dati MS-EXCEL");
    f.bar->buttons()[0]->setDropMenu(&menu);
    EXPECT_EQ(f.bar->buttons()[0]->width(), 78);
    EXPECT_EQ(f.bar->buttons()[1]->geometry().left(), 8 + 65 + 13);
}

TEST(TBar, LooksOfTheOwners) {
    // List screens: flat grey bar without gradient; older list windows: 3D with gradient.
    QMainWindow w;
    w.setCentralWidget(new QTextEdit);
    w.resize(800, 600);
    TBar* flat = TBar::New(&w, 70, 60, false, BarSide::Top, false);
    EXPECT_EQ(flat->paneColor(), QColor(128, 128, 128));
    flat->addButton("XBINS_BAR", "Nuovo", "[F1] Nuovo", {});
    EXPECT_EQ(flat->buttons()[0]->geometry().topLeft(), QPoint(8, -1));
    w.show();
    const QImage img = flat->grab().toImage();
    EXPECT_EQ(img.pixel(flat->width() - 2, 30), qRgb(128, 128, 128));
    delete flat;

    TBar* old = TBar::New(&w, 110, 40, true, BarSide::Top, true);
    EXPECT_EQ(old->height(), 41);
    EXPECT_TRUE(old->is3D());
    EXPECT_TRUE(old->gradientLook());
}
