#include "gui/PictureEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "gui/KeyboardState.h"
#include "runtime/Text.h"

namespace gui {

PictureEdit::PictureEdit(QWidget* parent) : QLineEdit(parent) {
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setFrame(true);
    setTextMargins(0, 0, 0, 0);
}

namespace {

// A hidden value shows as many stars as its field is wide, so its length is not told; only
// what the user types now shows a star a character.
QString masked(const QString& text, bool typed) {
    const int stars = typed || rt::rtrim(text).isEmpty() ? rt::rtrim(text).size() : text.size();
    return QString(stars, QLatin1Char('*'));
}

}  // namespace

void PictureEdit::show(const QString& text) {
    setText(hidden_ ? masked(text, false) : text);
    setCursorPosition(0);
}

void PictureEdit::startEditing(const rt::PictureEditor& editor) {
    editor_ = editor;
    editor_->setInsertMode(KeyboardState::instance().insert());
    sync();
}

void PictureEdit::stopEditing(const QString& shown) {
    editor_.reset();
    show(shown);
}

void PictureEdit::sync() {
    if (!editor_) return;
    const QString& t = editor_->text();
    setText(hidden_ ? masked(t, editor_->modified()) : t);
    setCursorPosition(std::min(editor_->cursor(), static_cast<int>(text().size())));
}

bool PictureEdit::typeText(const QString& text) {
    bool all = true;
    for (QChar c : text) all = editor_->type(c) && all;
    return all;
}

void PictureEdit::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit confirmed();
            return;
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            e->ignore();  // the dialog moves the focus or closes
            return;
        default:
            break;
    }
    if (!editor_) {
        e->ignore();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        if (!typeText(QApplication::clipboard()->text())) QApplication::beep();
        sync();
        return;
    }
    switch (e->key()) {
        case Qt::Key_Left:
            editor_->left();
            break;
        case Qt::Key_Right:
            editor_->right();
            break;
        case Qt::Key_Home:
            editor_->home();
            break;
        case Qt::Key_End:
            editor_->end();
            break;
        case Qt::Key_Backspace:
            editor_->backspace();
            break;
        case Qt::Key_Delete:
            editor_->deleteChar();
            break;
        case Qt::Key_Insert:
            editor_->setInsertMode(!editor_->insertMode());
            KeyboardState::instance().setInsert(editor_->insertMode());
            break;
        default: {
            QString text = e->text();
            if (text.isEmpty() || !text.at(0).isPrint() ||
                (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                e->ignore();  // shortcuts and mnemonics belong to the dialog
                return;
            }
            // The keypad's decimal key gives the picture's decimal mark.
            if ((e->modifiers() & Qt::KeypadModifier) && text == QLatin1String(".") &&
                editor_->picture().italian())
                text = QStringLiteral(",");
            if (!typeText(text)) QApplication::beep();
            break;
        }
    }
    sync();
}

void PictureEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (editor_ && !e->commitString().isEmpty()) {
        if (!typeText(e->commitString())) QApplication::beep();
        sync();
    }
    e->accept();
}

void PictureEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Entered by Tab the line edit would select its whole text and scroll to its end: a
    // buffer wider than the field then hides its first characters while the user types over
    // them from the start. The field shows the buffer from its cursor instead.
    if (editor_) sync();
}

void PictureEdit::mousePressEvent(QMouseEvent* e) {
    const bool focusing = !hasFocus();
    QLineEdit::mousePressEvent(e);
    // The click that brings the focus leaves the field ready to start over on the first
    // character; a later click places the cursor.
    if (editor_ && !focusing) editor_->setCursor(cursorPosition());
    sync();
}

void PictureEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
}

void PictureEdit::mouseMoveEvent(QMouseEvent*) {}  // no selection: typing overwrites in place

}  // namespace gui
