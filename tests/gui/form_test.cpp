#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "gui/FormDialog.h"
#include "gui/FormFonts.h"
#include "gui/PictureEdit.h"
#include "lists/Dialogs.h"
#include "lists/Period.h"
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
        frame = lists::DIALOG(60, 16, "Prova", "", "NAZ", {" Pagina "}, lists::RecordMode::New, {},
                              [this] {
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

    // The band: "&SALVA" then "&ESCI", 52 × 18, reached by Tab only; the picture at its end.
    ASSERT_EQ(fx.frame.form().buttons.size(), 2u);
    QPushButton* save = d.buttonWidget(0);
    QPushButton* exit = d.buttonWidget(1);
    EXPECT_EQ(save->text(), "&SALVA");
    EXPECT_EQ(save->size(), QSize(qRound(52 * m.scale), qRound(18 * m.scale)));
    EXPECT_LT(save->x() + save->width(), exit->x());
    EXPECT_EQ(save->focusPolicy(), Qt::TabFocus);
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

    // Letters are refused; the first digit starts the number over; '.' starts the decimals,
    // shown as the picture's ','.
    EXPECT_EQ(amount->text(), "5,00");
    typeInto(amount, "x1234.5y");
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

namespace {

// Sends a key to the widget holding the focus, as the keyboard does.
void press(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QKeyEvent e(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

void typeText(const QString& text) {
    for (QChar c : text) {
        const int k = c.isLetter()  ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                      : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                                    : 0;
        press(k, Qt::NoModifier, c);
    }
}

// What holds the focus: a field's label or a button's caption.
QString focusName(FormDialog& d, const rt::Form& form) {
    QWidget* w = QApplication::focusWidget();
    for (size_t i = 0; i < form.fields.size(); ++i)
        if (d.fieldWidget(int(i)) == w) return form.fields[i].label;
    for (size_t i = 0; i < form.buttons.size(); ++i)
        if (d.buttonWidget(int(i)) == w) return form.buttons[i].caption;
    return QStringLiteral("?");
}

// Tab and Enter go through the fields as they are seen, then through the buttons; Shift+Tab
// goes back; Enter on a focused button presses it.
TEST_F(FormDialogTest, TabAndEnterGoThroughFieldsThenButtons) {
    Fixture fx;
    rt::Form& form = fx.frame.form();
    // A field added last but placed on the first row beside the code comes right after it.
    QString side(4, ' ');
    rt::FormField f;
    f.label = "LATO";
    f.page = 0;
    f.row = form.fields[fx.fCode].row;
    f.col = 40;
    f.width = 40;
    f.value = rt::bind(side);
    form.addField(f);
    FormDialog d(form);
    form.attach(d.view());
    show(d);
    typeText("it");
    QStringList order{focusName(d, form)};
    for (int i = 0; i < 5; ++i) {
        press(i % 2 ? Qt::Key_Return : Qt::Key_Tab);
        order << focusName(d, form);
    }
    // NOTA stays out while the switch is off.
    EXPECT_EQ(order, (QStringList{"CODICE", "LATO", "IMPORTO", "Nota", "&SALVA", "&ESCI"}));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(d, form), "CODICE");  // round again
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(d, form), "&ESCI");
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(d, form), "&SALVA");
    EXPECT_EQ(fx.saved, 0);
    press(Qt::Key_Return);
    EXPECT_EQ(fx.saved, 1);
    EXPECT_EQ(fx.code, "IT        ");
    EXPECT_FALSE(form.isOpen());
    form.detach();
}

// Esc is "&ESCI"; Alt and the button's letter press it from a field, completing the field.
TEST_F(FormDialogTest, EscapeLeavesAndTheButtonLetterSaves) {
    {
        Fixture fx;
        FormDialog d(fx.frame.form());
        fx.frame.form().attach(d.view());
        show(d);
        typeText("xy");
        press(Qt::Key_Escape);
        EXPECT_FALSE(fx.frame.form().isOpen());
        EXPECT_EQ(fx.frame.form().result(), 0);
        EXPECT_EQ(fx.saved, 0);
        fx.frame.form().detach();
    }
    Fixture fx;
    FormDialog d(fx.frame.form());
    fx.frame.form().attach(d.view());
    show(d);
    typeText("xy");
    press(Qt::Key_S, Qt::AltModifier, "s");
    EXPECT_EQ(fx.saved, 1);
    EXPECT_EQ(fx.code, "XY        ");
    fx.frame.form().detach();
}

// In delete and view mode the mode's button takes the focus first: Enter confirms or leaves.
TEST_F(FormDialogTest, DeleteAndViewModesStartOnTheirButton) {
    for (int mode : {3, 4}) {
        QString code = "IT   ";
        int removed = 0;
        lists::DialogFrame frame = lists::DIALOG(50, 10, "Prova", "", "NAZ", {},
                                                 lists::recordMode(mode), {}, {}, {}, [&removed] {
                                                     ++removed;
                                                     return true;
                                                 });
        lists::SAYGET(1, "CODICE", 100, rt::bind(code), 60, frame.parent(), "@!");
        FormDialog d(frame.form());
        frame.form().attach(d.view());
        show(d);
        EXPECT_EQ(focusName(d, frame.form()), mode == 3 ? "&CANCELLA" : "&ESCI");
        press(Qt::Key_Return);
        EXPECT_FALSE(frame.form().isOpen()) << mode;
        EXPECT_EQ(frame.form().result(), mode == 3 ? 1 : 0);
        EXPECT_EQ(removed, mode == 3 ? 1 : 0);
        frame.form().detach();
    }
}

// A value typed is the variable's as soon as the field is left, so a field that depends on
// it opens at once: Tab lands on it, and a click beside the fields unlocks it too.
TEST_F(FormDialogTest, LeavingAFieldUnlocksTheFieldsThatDependOnIt) {
    for (bool byClick : {false, true}) {
        QString key(6, ' '), name(10, ' ');
        rt::Form form;
        form.width = 40;
        form.height = 8;
        lists::SAYGET(1, "CHIAVE", 80, rt::bind(key), 60, form.root(), "@!");
        lists::SAYGET(2, "NOME", 80, rt::bind(name), 90, form.root(), "@!",
                      [&key] { return key.trimmed() == "APRI"; });
        FormDialog d(form);
        form.attach(d.view());
        show(d);
        EXPECT_FALSE(d.fieldWidget(1)->isEnabled());
        typeText("apri");
        if (byClick) {
            const QPoint beside(d.width() - 5, d.height() - 5);
            QMouseEvent click(QEvent::MouseButtonPress, beside, d.mapToGlobal(beside),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&d, &click);
            EXPECT_EQ(key, "APRI  ");
            EXPECT_TRUE(d.fieldWidget(1)->isEnabled());
            EXPECT_EQ(d.currentField(), 0);  // the focus stays where it was
        } else {
            press(Qt::Key_Tab);
            EXPECT_EQ(focusName(d, form), "NOME");
        }
        form.detach();
    }
}

// A picker runs for what the user typed, once: not when the field is left unchanged, not
// at the save, and what it filled stays as the user then changed it.
TEST_F(FormDialogTest, PickersRunOnceAndNeverAtTheSave) {
    for (int mode : {1, 2}) {
        QString product = mode == 1 ? QString(8, ' ') : "GASOLIO ";
        QString unit = mode == 1 ? "  " : "KG";
        int picks = 0, saved = 0;
        lists::DialogFrame frame = lists::DIALOG(
            50, 10, "Prova", "", "ACC", {}, lists::recordMode(mode), {},
            [&saved] {
                ++saved;
                return true;
            },
            [&saved] {
                ++saved;
                return true;
            });
        lists::SAYGET(1, "PRODOTTO", 100, rt::bind(product), 80, frame.parent(), "@!", {}, [&] {
            ++picks;
            unit = "LT";  // the product's own unit
            return !product.trimmed().isEmpty();
        });
        lists::SAYGET(2, "U.M.", 100, rt::bind(unit), 24, frame.parent(), "@!");
        rt::Form& form = frame.form();
        FormDialog d(form);
        form.attach(d.view());
        show(d);
        if (mode == 1) {
            typeText("gasolio");
            press(Qt::Key_Tab);
            EXPECT_EQ(picks, 1);
            EXPECT_EQ(unit, "LT");
        }
        ASSERT_EQ(focusName(d, form), mode == 1 ? "U.M." : "PRODOTTO");
        if (mode == 2) press(Qt::Key_Tab);  // past the product, unchanged
        typeText("kg");
        press(Qt::Key_Backtab, Qt::ShiftModifier);  // back through the product
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        ASSERT_EQ(focusName(d, form), mode == 1 ? "&SALVA" : "&AGGIORNA");
        press(Qt::Key_Return);
        EXPECT_EQ(saved, 1) << mode;
        EXPECT_EQ(picks, mode == 1 ? 1 : 0) << mode;
        EXPECT_EQ(unit, "KG") << mode;
        form.detach();
    }
}

// A password field shows its width in stars whatever the length of the stored password;
// the first character typed starts it over, as the user cannot see what is there.
TEST_F(FormDialogTest, PasswordsShowTheirWidthAndStartOver) {
    QString password = "SEGRETO   ";
    rt::Form form;
    form.width = 40;
    form.height = 6;
    int f = lists::SAYGET(1, "PASSWORD", 80, rt::bind(password), 90, form.root(), "@!");
    form.fields[f].password = true;
    EXPECT_EQ(form.displayText(f), QString(10, '*'));
    FormDialog d(form);
    form.attach(d.view());
    show(d);
    auto* e = static_cast<PictureEdit*>(d.fieldWidget(f));
    EXPECT_EQ(e->text(), QString(10, '*'));
    typeText("ab");
    EXPECT_EQ(e->text(), "**");
    press(Qt::Key_Tab);
    EXPECT_EQ(password, "AB        ");
    EXPECT_EQ(e->text(), QString(10, '*'));
    form.detach();
}

}  // namespace

// A double click reaches a field that cannot be edited (its page hears it) and runs the
// field's action; the form shows what the action changed.
TEST_F(FormDialogTest, ADoubleClickOnAFieldRunsItsAction) {
    Fixture fx;
    int clicks = 0;
    fx.frame.form().fields[fx.fNote].onDoubleClick = [&] {
        ++clicks;
        fx.note = "12/A ";
    };
    FormDialog d(fx.frame.form());
    fx.frame.form().attach(d.view());
    show(d);
    QWidget* note = d.fieldWidget(fx.fNote);
    ASSERT_FALSE(note->isEnabled());
    QWidget* page = note->parentWidget();
    const QPointF at = note->geometry().center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, page->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &dbl);
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(static_cast<PictureEdit*>(note)->text(), "12/A ");
    // Elsewhere on the page nothing runs.
    const QPointF beside(1, 1);
    QMouseEvent other(QEvent::MouseButtonDblClick, beside, page->mapToGlobal(beside),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &other);
    EXPECT_EQ(clicks, 1);
    fx.frame.form().detach();
}

namespace {

// The options of a group are round option buttons with one of them on: choosing another turns
// the first off, and the chosen one cannot be turned off.
TEST_F(FormDialogTest, AGroupsOptionsAreOptionButtonsWithOneOn) {
    rt::Form form;
    form.width = 40;
    form.height = 8;
    int choice = 1;
    lists::OptionButtons options(choice);
    options.add(form, 1, QStringLiteral("Mensile"), 1);
    options.add(form, 2, QStringLiteral("Trimestrale"), 2.3);
    options.add(form, 3, QStringLiteral("Annuale"), 3.6);
    FormDialog d(form);
    form.attach(d.view());
    show(d);
    std::vector<QRadioButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(qobject_cast<QRadioButton*>(d.fieldWidget(i)));
        ASSERT_NE(buttons.back(), nullptr) << i;
    }
    auto on = [&buttons] {
        QList<bool> out;
        for (QRadioButton* b : buttons) out << b->isChecked();
        return out;
    };
    EXPECT_EQ(on(), (QList<bool>{true, false, false}));
    buttons[1]->setFocus();  // as a click with the mouse does
    QApplication::processEvents();
    buttons[1]->click();
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(on(), (QList<bool>{false, true, false}));
    buttons[1]->click();
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(on(), (QList<bool>{false, true, false}));
    buttons[2]->setFocus();
    QApplication::processEvents();
    key(buttons[2], Qt::Key_Space, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(buttons[2], &release);
    QApplication::processEvents();
    EXPECT_EQ(choice, 3);
    EXPECT_EQ(on(), (QList<bool>{false, false, true}));
    form.detach();
}

}  // namespace
