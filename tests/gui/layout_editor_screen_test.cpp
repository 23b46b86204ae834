// The layout editor on screen: no control over another or outside its page on any page of
// any kind, the fields reached with the keyboard, and each page of the DAS's editor kept as
// a picture in the build folder (tests/layout-editor/) to be looked at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "gui/FormDialog.h"
#include "sales/printing/LayoutEditor.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Sends a press to the focused widget, and a release only if that widget still has focus
// afterwards, so a key that moved focus, such as Tab, gets no release; processEvents lets the
// focus change settle before the caller reads focusName().
void pressKey(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWidget* w = QApplication::focusWidget();
    // A failed ASSERT here returns from this helper only, and the calling test goes on without the
    // key being sent.
    ASSERT_NE(w, nullptr);
    QKeyEvent down(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &down);
    if (QApplication::focusWidget() == w) {
        QKeyEvent up(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(w, &up);
    }
    QApplication::processEvents();
}

class LayoutEditorScreen : public ::testing::Test {
  protected:
    // The result of layoutKind is dereferenced without a check, so kind must name a layout it
    // knows. The form edits the fixture's layout and saved, and it is attached to the dialog's
    // view only once the dialog exists.
    void open(const char* kind) {
        form = sales::layoutEditorForm(*sales::layoutKind(kind), layout, saved);
        dialog = std::make_unique<gui::FormDialog>(*form);
        form->attach(dialog->view());
        dialog->show();
        dialog->activateWindow();
        QApplication::processEvents();
    }
    // The form is detached from the dialog's view before that dialog is destroyed.
    void TearDown() override {
        if (form) form->detach();
        dialog.reset();
    }
    // Maps the focus widget back to its index among the dialog's field widgets, then its button
    // widgets, and returns that field's label or that button's caption, or "?" when focus is on
    // neither.
    QString focusName() const {
        QWidget* w = QApplication::focusWidget();
        for (std::size_t i = 0; i < form->fields.size(); ++i)
            if (dialog->fieldWidget(int(i)) == w) return form->fields[i].label;
        for (std::size_t i = 0; i < form->buttons.size(); ++i)
            if (dialog->buttonWidget(int(i)) == w) return form->buttons[i].caption;
        return QStringLiteral("?");
    }

    test::TempDir dir;
    test::ScriptedUi ui;
    sales::PrintLayout layout;
    bool saved = false;
    std::unique_ptr<rt::Form> form;
    std::unique_ptr<gui::FormDialog> dialog;
};

TEST_F(LayoutEditorScreen, NoControlLiesOverAnotherOrOutsideItsPage) {
    const QString pictures = QStringLiteral(QUILMAR_BINARY_DIR "/tests/layout-editor");
    QDir().mkpath(pictures);
    for (const char* kind : {"A", "N", "X"}) {
        open(kind);
        // Each page is made current and events are processed before geometry is read, so the
        // page's children are laid out and their visibility reflects the shown page.
        for (int page = 0; page < dialog->folder()->count(); ++page) {
            dialog->folder()->setCurrentIndex(page);
            QApplication::processEvents();
            QWidget* pageWidget = dialog->folder()->widget(page);
            std::vector<std::pair<QString, QRect>> placed;
            // Only visible direct children of the page are checked. Each is named by its class
            // plus its label or button text, so a failure says which control.
            for (QWidget* w : pageWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!w->isVisible()) continue;
                QString name = w->metaObject()->className();
                if (auto* l = qobject_cast<QLabel*>(w)) name += " " + l->text();
                if (auto* b = qobject_cast<QAbstractButton*>(w)) name += " " + b->text();
                placed.emplace_back(name, w->geometry());
                EXPECT_TRUE(pageWidget->rect().contains(w->geometry()))
                    << kind << " page " << page << ": " << name.toStdString() << " outside";
            }
            // Each pair is compared once, with j after i, so n controls make n(n-1)/2 checks, for
            // example 10 for 5 controls.
            for (std::size_t i = 0; i < placed.size(); ++i)
                for (std::size_t j = i + 1; j < placed.size(); ++j)
                    EXPECT_FALSE(placed[i].second.intersects(placed[j].second))
                        << kind << " page " << page << ": " << placed[i].first.toStdString()
                        << " over " << placed[j].first.toStdString();
            // Pictures are kept only for kind X, named page1.png onward from the zero-based index
            // plus one, and each run overwrites them.
            if (QLatin1String(kind) == QLatin1String("X"))
                dialog->grab().save(pictures + QStringLiteral("/page%1.png").arg(page + 1));
        }
        form->detach();
        dialog.reset();
    }
}

TEST_F(LayoutEditorScreen, TheKeyboardGoesThroughTheRowsToTheFontButtonAndTheSave) {
    open("X");
    EXPECT_EQ(focusName(), "W_XDIT");
    for (const char* next : {"W_YDIT", "W_LDIT", "W_FDIT", "W_XPIV"}) {
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(focusName(), next);
    }
    // The fonts: the face, its height, the next row.
    pressKey(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialog->folder()->currentIndex(), 6);
    EXPECT_EQ(focusName(), "W_FF1");
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "W_FD1");
    // The buttons follow the fields: the first "..." after the ninth height.
    for (int i = 0; i < 17; ++i) pressKey(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "...");
    // The choice is queued on the scripted UI before Space presses the button. Weight 700 comes
    // back as the " .bold" suffix on the face and size 11 as height -11, in index 1 of faces and
    // heights.
    ui.chooseFontNext(rt::FontChoice{"Liberation Sans", 11, 700, false, false});
    pressKey(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(layout.faces[1], "Liberation Sans .bold");
    EXPECT_EQ(layout.heights[1], -11);
    // Past the other eight "...", Enter on "&SALVA" saves.
    for (int i = 0; i < 9; ++i) pressKey(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "&SALVA");
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(saved);
}

}  // namespace
