#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "gui/FormDialog.h"
#include "gui/FormFonts.h"
#include "gui/PictureEdit.h"
#include "lists/Dialogs.h"
#include "support/ReadableQt.h"

using gui::FormDialog;
using gui::PictureEdit;
using rt::Decimal;

namespace {

void key(QWidget* w, int k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::processEvents();
}

void typeInto(QWidget* w, const QString& text) {
    for (QChar c : text) key(w, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0, c);
}

// A record dialog of one page: code "@!", amount PC_IMP-like, a switch enabling a note.
struct Fixture {
    QString code = QString(10, ' ');
    Decimal amount;
    bool flag = false;
    QString note = QString(5, ' ');
    int saved = 0;
    lists::DialogFrame frame;
    int fCode, fAmount, fFlag, fNote;

    Fixture() {
        frame = lists::DIALOG(60, 16, "Prova", "", "NAZ", {" Pagina "}, 1, {}, [this] {
            ++saved;
            return true;
        });
        auto p = frame.parent();
        fCode = lists::SAYGET(1, "CODICE", 100, rt::bind(code), 90, p, "@!", {},
                              [this] { return !code.trimmed().isEmpty(); });
        fAmount = lists::SAYGET(2, "IMPORTO", 100, rt::bind(amount), 120, p, "@E 999,999.99");
        rt::FormField check;
        check.kind = rt::FormField::Kind::Check;
        check.page = 0;
        check.label = check.caption = "Nota";
        check.row = 4;
        check.col = 13;
        check.width = 80;
        check.value = rt::bind(flag);
        fFlag = frame.form().addField(check);
        fNote = lists::SAYGET(5, "NOTA", 100, rt::bind(note), 60, p, {}, [this] { return flag; });
    }
};

class FormDialogTest : public ::testing::Test {
  protected:
    void show(FormDialog& d) {
        d.show();
        d.activateWindow();
        QApplication::processEvents();
    }
};

TEST(FormFonts, FacesMapToInstalledFonts) {
    EXPECT_EQ(gui::installedFace("Arial"), "Liberation Sans");
    EXPECT_EQ(gui::installedFace("lucida console"), "DejaVu Sans Mono");
    EXPECT_EQ(gui::installedFace("Courier New"), "Liberation Mono");
    EXPECT_EQ(gui::installedFace("Verdana"), "Verdana");
    const QFont f = gui::qtFont(rt::sayFont());
    EXPECT_EQ(f.pixelSize(), 18);
    EXPECT_TRUE(f.bold());
    const QFont field = gui::qtFont(rt::getFont());
    EXPECT_EQ(QFontInfo(field).family(), "DejaVu Sans Mono");
    // The stand-in's taller line fits where Lucida Console's would, so fields on rows
    // next to each other do not overlap.
    EXPECT_LE(QFontMetrics(field).height(), rt::getFont().size);
    EXPECT_EQ(QFontInfo(f).family(), "Liberation Sans");
}

TEST_F(FormDialogTest, ControlsSitWhereTheirRowsAndColumnsSay) {
    Fixture fx;
    fx.frame.form().fields[fx.fNote].border = false;
    FormDialog d(fx.frame.form());
    const gui::FormMetrics& m = d.metrics();
    EXPECT_NEAR(m.scale, m.column / 7.95, 1e-9);
    EXPECT_EQ(d.size(), QSize(qRound(60 * m.column), qRound(16 * m.row)));

    // SAYGET(1): field on row 1.75 at column 0.133 × 100, label right-aligned in 100 pixels.
    QWidget* code = d.fieldWidget(fx.fCode);
    EXPECT_EQ(code->geometry().topLeft(),
              QPoint(qRound(13.3 * m.column), qRound(1.75 * m.row / 1.15)));
    // The label's dialog row and the field's row line up.
    EXPECT_NEAR(code->y(), 1.45 * m.row, 0.1 * m.row);
    EXPECT_EQ(code->width(), qRound(90 * m.scale));
    EXPECT_EQ(code->parentWidget(), d.folder()->widget(0));
    EXPECT_EQ(code->font().family(), "DejaVu Sans Mono");
    EXPECT_TRUE(static_cast<QLineEdit*>(code)->hasFrame());
    EXPECT_FALSE(static_cast<QLineEdit*>(d.fieldWidget(fx.fNote))->hasFrame());
    QLabel* label = d.labelWidget(0);
    EXPECT_EQ(label->text(), "CODICE");
    EXPECT_EQ(label->y(), qRound(1.45 * m.row));
    EXPECT_EQ(label->width(), qRound(100 * m.scale));
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_TRUE(label->font().bold());

    // The band: "&SALVA" then "&ESCI", 52 × 18, not taking the focus; the picture at its end.
    ASSERT_EQ(fx.frame.form().buttons.size(), 2u);
    QPushButton* save = d.buttonWidget(0);
    QPushButton* exit = d.buttonWidget(1);
    EXPECT_EQ(save->text(), "&SALVA");
    EXPECT_EQ(save->size(), QSize(qRound(52 * m.scale), qRound(18 * m.scale)));
    EXPECT_LT(save->x() + save->width(), exit->x());
    EXPECT_EQ(save->focusPolicy(), Qt::NoFocus);
    EXPECT_GT(d.folder()->geometry().bottom(), code->geometry().bottom());
    EXPECT_LT(d.folder()->geometry().bottom(), save->y());
    QLabel* picture = d.imageWidget(0);
    EXPECT_EQ(picture->size(), QSize(qRound(28 * m.scale), qRound(28 * m.scale)));
    EXPECT_GT(picture->x(), exit->x());
    EXPECT_LE(picture->x() + picture->width(), d.width());
}

TEST_F(FormDialogTest, TypingFollowsThePictureAndLeavingRunsTheValidation) {
    Fixture fx;
    fx.amount = Decimal::fromInt(5);
    FormDialog d(fx.frame.form());
    fx.frame.form().attach(d.view());
    show(d);
    auto* code = static_cast<PictureEdit*>(d.fieldWidget(fx.fCode));
    auto* amount = static_cast<PictureEdit*>(d.fieldWidget(fx.fAmount));
    ASSERT_EQ(d.currentField(), fx.fCode);
    ASSERT_TRUE(code->hasFocus());

    // An empty required code keeps the focus.
    key(code, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(d.currentField(), fx.fCode);
    EXPECT_TRUE(code->hasFocus());

    typeInto(code, "abc");
    EXPECT_EQ(code->text(), "ABC       ");
    key(code, Qt::Key_Tab);
    EXPECT_EQ(fx.code, "ABC       ");
    EXPECT_EQ(d.currentField(), fx.fAmount);
    EXPECT_TRUE(amount->hasFocus());

    // Letters are refused; the first digit starts the number over; '.' is dropped.
    EXPECT_EQ(amount->text(), "5,00");
    typeInto(amount, "x1.234,5y");
    EXPECT_EQ(amount->text(), "1234,5");
    key(amount, Qt::Key_Return);  // Enter moves on
    EXPECT_EQ(fx.amount, Decimal::parseOrZero("1234.5"));
    EXPECT_EQ(amount->text(), "  1.234,50");
    fx.frame.form().detach();
}

TEST_F(FormDialogTest, WhenConditionsAndButtons) {
    Fixture fx;
    fx.code = "IT        ";
    FormDialog d(fx.frame.form());
    fx.frame.form().attach(d.view());
    show(d);
    QWidget* note = d.fieldWidget(fx.fNote);
    EXPECT_FALSE(note->isEnabled());
    auto* check = static_cast<QCheckBox*>(d.fieldWidget(fx.fFlag));
    check->setFocus();
    QApplication::processEvents();
    check->click();
    EXPECT_TRUE(fx.flag);
    EXPECT_TRUE(note->isEnabled());  // refreshed after the change

    // A press completes the field being edited before the save runs.
    note->setFocus();
    QApplication::processEvents();
    typeInto(note, "abcdefg");
    EXPECT_EQ(static_cast<PictureEdit*>(note)->text(), "abcde");
    d.buttonWidget(0)->click();
    EXPECT_EQ(fx.saved, 1);
    EXPECT_EQ(fx.note, "abcde");
    EXPECT_FALSE(fx.frame.form().isOpen());
    EXPECT_EQ(fx.frame.form().result(), 1);
    fx.frame.form().detach();
}

TEST_F(FormDialogTest, KClearsOnTheFirstCharacterAndFullFieldsKeepTheFocus) {
    rt::Form form;
    form.width = 40;
    form.height = 8;
    QString town = "ROMA      ";
    QString prov = "  ";
    lists::SAYGET(1, "COMUNE", 80, rt::bind(town), 100, form.root(), "@K!");
    lists::SAYGET(2, "PROV.", 80, rt::bind(prov), 30, form.root(), "@K!");
    FormDialog d(form);
    form.attach(d.view());
    show(d);
    auto* t = static_cast<PictureEdit*>(d.fieldWidget(0));
    ASSERT_TRUE(t->hasFocus());
    EXPECT_EQ(t->text(), "ROMA      ");
    typeInto(t, "m");
    EXPECT_EQ(t->text(), "M         ");
    key(t, Qt::Key_Tab);
    auto* p = static_cast<PictureEdit*>(d.fieldWidget(1));
    typeInto(p, "rmx");
    EXPECT_EQ(p->text(), "RM");
    EXPECT_TRUE(p->hasFocus());  // full, but the focus stays until the user moves on
    key(p, Qt::Key_Up);          // Up goes back a field as Shift+Tab does
    EXPECT_TRUE(t->hasFocus());
    EXPECT_EQ(town, "M         ");
    EXPECT_EQ(prov, "RM");
    form.detach();
}

}  // namespace

namespace {

TEST_F(FormDialogTest, ARefusedFieldCallsItsPageBack) {
    rt::Form form;
    form.width = 50;
    form.height = 12;
    form.pages = QStringList{" Uno ", " Due "};
    form.folder = {0.2, 0.5, 10, 49};
    QString code(5, ' '), other(5, ' ');
    lists::SAYGET(1, "CODICE", 80, rt::bind(code), 60, form.page(0), "@!", {},
                  [&code] { return !code.trimmed().isEmpty(); });
    lists::SAYGET(1, "ALTRO", 80, rt::bind(other), 60, form.page(1));
    FormDialog d(form);
    form.attach(d.view());
    show(d);
    ASSERT_EQ(d.currentField(), 0);
    d.folder()->setCurrentIndex(1);  // the user clicks the second page
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(d.folder()->currentIndex(), 0);
    EXPECT_EQ(d.currentField(), 0);
    EXPECT_TRUE(d.fieldWidget(0)->hasFocus());
    form.detach();
}

}  // namespace

// A buffer wider than its field, entered by Tab: nothing is selected and the view starts at
// the cursor, so the characters typed from the start stay in sight.
TEST_F(FormDialogTest, TabIntoAWideBufferShowsItFromTheStart) {
    QString a(10, ' '), b(60, ' ');
    rt::Form form;
    form.width = 40;
    form.height = 8;
    lists::SAYGET(1, "A", 100, rt::bind(a), 90, form.root(), "@!");
    lists::SAYGET(2, "B", 100, rt::bind(b), 160, form.root());
    FormDialog d(form);
    form.attach(d.view());
    show(d);
    auto* fa = static_cast<PictureEdit*>(d.fieldWidget(0));
    auto* fb = static_cast<PictureEdit*>(d.fieldWidget(1));
    typeInto(fa, "abc");
    key(fa, Qt::Key_Tab);
    ASSERT_TRUE(fb->hasFocus());
    EXPECT_FALSE(fb->hasSelectedText());
    EXPECT_EQ(fb->cursorPosition(), 0);
    typeInto(fb, "gjp");
    EXPECT_EQ(fb->text(), QStringLiteral("gjp") + QString(57, ' '));
    EXPECT_EQ(fb->cursorPosition(), 3);
    // The first character is painted at the field's left edge.
    fb->repaint();
    const QRect cursor = fb->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_LT(cursor.left(), 4 * QFontMetrics(fb->font()).horizontalAdvance('g'));
    form.detach();
}

// A password shows the width of its field in stars, not its own length, until the user
// types; an empty one shows nothing.
TEST(PictureEditMask, HiddenValueTellsNotItsLength) {
    gui::PictureEdit e;
    e.setHidden(true);
    e.show(QStringLiteral("abc       "));
    EXPECT_EQ(e.text(), QString(10, QLatin1Char('*')));
    e.show(QString(10, QLatin1Char(' ')));
    EXPECT_EQ(e.text(), QString());

    e.startEditing(
        rt::PictureEditor(QStringLiteral("@K"), rt::Value(QStringLiteral("abc       "))));
    EXPECT_EQ(e.text(), QString(10, QLatin1Char('*')));
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&e, &x);
    EXPECT_EQ(e.text(), QStringLiteral("*"));
}
