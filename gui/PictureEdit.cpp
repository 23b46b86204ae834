#include "gui/PictureEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

#include "gui/KeyboardState.h"
#include "gui/StatusBar.h"
#include "runtime/Cp850.h"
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
    if (editor_->allSelected())
        setSelection(0, static_cast<int>(text().size()));
    else
        setCursorPosition(std::min(editor_->cursor(), static_cast<int>(text().size())));
}

void PictureEdit::typeText(const QString& text) {
    if (!editor_->typeText(text)) tellRefused(editor_->refusal());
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
        if (!editor_->paste(QApplication::clipboard()->text())) tellRefused(editor_->refusal());
        sync();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        editor_->selectAll();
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
            const QString text = e->text();
            if (text.isEmpty() || !(text.at(0).isPrint() || text.at(0).isSurrogate()) ||
                (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                e->ignore();  // shortcuts and mnemonics belong to the dialog
                return;
            }
            typeText(text);
            break;
        }
    }
    sync();
}

void PictureEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (editor_ && !e->commitString().isEmpty()) {
        typeText(e->commitString());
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

MemoEdit::MemoEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
}

namespace {

bool combiningMark(QChar c) {
    return c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining ||
           c.category() == QChar::Mark_Enclosing;
}

QString memoRefusal(const QString& ch) {
    return QStringLiteral("Il carattere ") + rt::describeCharacter(ch) +
           QStringLiteral(" non si può registrare negli archivi");
}

}  // namespace

bool MemoEdit::insertChecked(const QString& typed) {
    QString text = typed.normalized(QString::NormalizationForm_C);
    QTextCursor cursor = textCursor();
    // An accent typed after its letter joins it, as the composed letter the page has.
    if (!text.isEmpty() && combiningMark(text[0]) && !cursor.hasSelection() &&
        cursor.positionInBlock() > 0) {
        const QString before = cursor.block().text().mid(cursor.positionInBlock() - 1, 1);
        const QString joined = (before + text).normalized(QString::NormalizationForm_C);
        if (joined.size() < before.size() + text.size()) {
            cursor.deletePreviousChar();
            text = joined;
        }
    }
    const QString bad = rt::firstOutsideCp850(text);
    if (!bad.isEmpty()) {
        tellRefused(memoRefusal(bad));
        return false;
    }
    cursor.insertText(text);
    setTextCursor(cursor);
    return true;
}

void MemoEdit::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    const bool typing = !text.isEmpty() && (text.at(0).isPrint() || text.at(0).isSurrogate()) &&
                        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typing || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (isReadOnly()) return;
    insertChecked(text);
    e->accept();
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (e->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(e);  // a character being composed
        return;
    }
    if (!isReadOnly()) insertChecked(e->commitString());
    e->accept();
}

void MemoEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) insertChecked(source->text());
}

}  // namespace gui
