#pragma once
#include <QLineEdit>
#include <optional>

#include "runtime/PictureEditor.h"

namespace gui {

// A one-line entry field that follows its picture while the user types: characters go
// through rt::PictureEditor (the same rules the headless form driver applies), so @K clears
// on the first character, ! gives capitals, 9 takes digits, numbers take the Italian decimal
// comma under E and drop thousands separators, a short template limits the input, and a
// full field keeps the focus until the user moves on.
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
    bool typeText(const QString& text);
    void sync();

    std::optional<rt::PictureEditor> editor_;
    bool hidden_ = false;
};

}  // namespace gui
