/*
 * Drives gui::QtUi's modal message boxes, progress box and meter box under a running QApplication,
 * and checks what the user would see. A message box call blocks until the box is answered. So each
 * check is queued beforehand with a zero-delay QTimer: it runs inside the box's own event loop,
 * reads the box, then clicks a button so the call can return. The progress tests measure sizes in
 * FormMetrics units from the box's font. They also check that boxes sit centred over the active
 * window and that no top-level widget outlives its handle.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "gui/FormFonts.h"
#include "gui/FormLayout.h"
#include "gui/QtUi.h"
#include "lists/Dialogs.h"
#include "runtime/Globals.h"
#include "support/ReadableQt.h"

namespace {

// Filled by the queued check in answerNextBox and read once the box call has returned; each answer
// overwrites every field.
struct Seen {
    QString title, text, preselected;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Looks at the next message box once it is up, then answers it with the button whose text
// is `press` (an empty text presses the preselected one).
void answerNextBox(Seen& seen, const QString& press) {
    // The lambda holds seen by reference, so the Seen must outlive the following ui call, whose
    // modal loop runs the timer.
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // Read before any click, and left empty when the box has no default button.
        seen.preselected = box->defaultButton() ? box->defaultButton()->text() : QString();
        // Starts from the default button; a non-empty press matching no caption keeps it, and if
        // several captions match, the last one wins.
        QAbstractButton* target = box->defaultButton();
        for (QAbstractButton* b : box->buttons())
            if (!press.isEmpty() && b->text() == press) target = b;
        target->click();
    });
}

TEST(QtUi, BoxesTitlesIconsAndPreselectedButtons) {
    rt::PRG_TIT = "Magazzino Accise Prodotti Energetici - Release 2.1";
    gui::QtUi ui;
    Seen s;

    answerNextBox(s, {});
    ui.alert("La guida x non è stata trovata !");
    EXPECT_EQ(s.title, rt::PRG_TIT);
    EXPECT_EQ(s.icon, QMessageBox::Warning);

    answerNextBox(s, {});
    // The second argument replaces the program title.
    ui.stop("Errore", "Titolo");
    EXPECT_EQ(s.title, "Titolo");
    EXPECT_EQ(s.icon, QMessageBox::Critical);

    answerNextBox(s, {});
    // A "\r" in the message is shown as a line break.
    ui.info("riga 1\rriga 2");
    EXPECT_EQ(s.text, "riga 1\nriga 2");
    EXPECT_EQ(s.icon, QMessageBox::Information);

    answerNextBox(s, {});
    // With no further arguments, "&Sì" is preselected, so pressing the default answers true; a
    // third argument of false preselects "&No" instead.
    EXPECT_TRUE(ui.yesNo("Fine Lavoro ?"));
    EXPECT_EQ(s.preselected, "&Sì");
    answerNextBox(s, {});
    EXPECT_FALSE(ui.yesNo("Aprire in sola lettura ?", {}, false));
    EXPECT_EQ(s.preselected, "&No");
    // Pressing "&Sì" explicitly overrides the preselected "&No".
    answerNextBox(s, "&Sì");
    EXPECT_TRUE(ui.yesNo("x", {}, false));

    answerNextBox(s, {});
    // Retry is preselected and returns true; "&Annulla" returns false.
    EXPECT_TRUE(ui.retryCancel("Archivio in uso"));
    EXPECT_EQ(s.preselected, "&Riprova");
    EXPECT_EQ(s.icon, QMessageBox::Question);
    answerNextBox(s, "&Annulla");
    EXPECT_FALSE(ui.retryCancel("Archivio in uso"));
}

TEST(QtUi, ProgressBoxGeometryAndLifetime) {
    gui::QtUi ui;
    // Widgets other tests left for deferred deletion go first; what this test adds is told
    // apart from what was there, whatever ran before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList before = QApplication::topLevelWidgets();
    {
        auto box = ui.boxMsg("Indici", "Ricostruzione indici", "Attendere...", "", "");
        QWidget* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->windowTitle() == "Indici") w = t;
        ASSERT_NE(w, nullptr);
        // Expected geometry comes from the metrics of the box's own 22-pixel Arial font: 80 by 5.8
        // units, labels at rows 0.35 and 2.15.
        const gui::FormMetrics m = gui::formMetrics(gui::qtFont({"Arial", 22, false}));
        EXPECT_EQ(w->size(), QSize(m.x(80), m.y(5.8)));
        const QList<QLabel*> labels = w->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels[0]->text(), "Ricostruzione indici");
        EXPECT_EQ(labels[0]->y(), m.y(0.35));
        EXPECT_EQ(labels[1]->y(), m.y(2.15));
        EXPECT_EQ(labels[0]->font().pixelSize(), 22);
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 255, 255));
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 0, 0));

        auto meter = ui.meterBox("Verifica Archivi");
        meter->setText("CLIENTI");
        meter->setPercent(140);  // kept within the bar
    }
    // Events are processed first, then deferred deletes are flushed, so boxes released with
    // deleteLater are really gone before the comparison.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_TRUE(before.contains(w)) << w->windowTitle().toStdString();
}

// A short message under the long program title: the box is wide enough for the title.
TEST(QtUi, MessageBoxesAreWideEnoughForTheirTitles) {
    rt::PRG_TIT = "Magazzino Accise Prodotti Energetici - Release 2.1 - DEPOSITO DI PROVA";
    gui::QtUi ui;
    int width = 0, titleWidth = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The title is measured in the bold application font.
        titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        box->defaultButton()->click();
    });
    ui.info("Nazione Salvato !");
    // This keeps the width check meaningful: the title must be long.
    EXPECT_GT(titleWidth, 300);
    EXPECT_GT(width, titleWidth + 100);  // the title and the title bar's buttons
}

// The progress and meter boxes ("Verifica Archivi" at start) sit in the middle of the
// frame, whichever window is active.
TEST(QtUi, BoxesSitInTheMiddleOfTheFrame) {
    QMainWindow frame;
    // The frame is shown and events are processed so that its geometry is final before its centre
    // is taken.
    frame.setGeometry(200, 100, 1000, 700);
    frame.show();
    QApplication::processEvents();
    const QPoint middle = frame.geometry().center();
    gui::QtUi ui;
    auto near = [&middle](QWidget* w) {
        // A 4-pixel Manhattan tolerance absorbs rounding in the centring.
        return w && (w->geometry().center() - middle).manhattanLength() <= 4;
    };
    auto find = [](const QString& title) -> QWidget* {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->windowTitle() == title) return t;
        return nullptr;
    };
    {
        // The meter sits in its own block, so it is gone before the progress box is looked up.
        auto meter = ui.meterBox("Verifica Archivi");
        EXPECT_TRUE(near(find("Verifica Archivi")));
    }
    auto box = ui.boxMsg("Indici", "Ricostruzione indici", "", "", "");
    EXPECT_TRUE(near(find("Indici")));
}

}  // namespace
