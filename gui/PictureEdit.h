#pragma once
#include <QLineEdit>
#include <QPlainTextEdit>
#include <optional>

#include "runtime/PictureEditor.h"

namespace gui {

// A one-line entry field that follows its picture while the user types: characters go
// through rt::PictureEditor (the same rules the headless form driver applies), so @K clears
// on the first character, ! gives capitals, 9 takes digits, either decimal mark starts a
// number's decimals, a short template limits the input, and a full field keeps the focus
// until the user moves on. A refused key beeps and the status line says why; a paste goes in
// whole or not at all; Ctrl+A selects the whole field, which the next key replaces or
// BackSpace clears.
class PictureEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit PictureEdit(QWidget* parent = nullptr);

    // Starts editing with editor; until then (and after stopEditing) the field only shows
    // text and takes no keys.
    void startEditing(const rt::PictureEditor& editor);
    void stopEditing(const QString& shown);
    bool editing() const { return editor_.has_value(); }
    const rt::PictureEditor& editor() const { return *editor_; }
    // Characters shown as '*'.
    void setHidden(bool hidden) { hidden_ = hidden; }
    // Shows text when not editing.
    void show(const QString& text);

  signals:
    // Enter was pressed in the field.
    void confirmed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void typeText(const QString& text);
    void sync();

    std::optional<rt::PictureEditor> editor_;
    bool hidden_ = false;
};

// The entry of a memo: several lines of free text that the tables hold in their code page.
// What is typed or pasted is composed first (an accent typed after its letter joins it); a
// character the page lacks is refused as the entry field refuses it, a paste holding one is
// refused whole.
class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit MemoEdit(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    // Inserts text at the cursor when the page has every character; false when refused.
    bool insertChecked(const QString& text);
};

}  // namespace gui
