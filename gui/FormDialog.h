#pragma once
#include <QDialog>
#include <memory>
#include <vector>

#include "gui/FormLayout.h"
#include "runtime/Form.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace gui {

class GridView;

// A Form shown as a Qt dialog: every control at the absolute position its text rows and
// columns give in the dialog font, folder pages as tabs. Tab, Enter and Down move through
// the fields that can be edited, in the order they are seen (row by row, left to right),
// then through the buttons; Shift+Tab and Up go back. Leaving a field by any means
// completes it (its entry becomes the variable's value, then its validation runs, and the
// fields that depend on it follow at once); a refused entry or a failed validation keeps
// the focus there. Enter on a focused button, or its Alt+letter, presses it; a press
// completes the field being edited first, unless the button is a cancel button. On the last
// field Enter presses the default button when the form has one. Esc is the cancel button.
// Ctrl+Tab and Ctrl+PgDn turn to the next folder page, Ctrl+Shift+Tab and Ctrl+PgUp to the
// previous one; a page turned to (by keys or a click on its tab) takes the focus on its first
// field, once the field being edited was left.
// A click elsewhere in the dialog hands what was typed to the variable at once.
class FormDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FormDialog(rt::Form& form, QWidget* parent = nullptr);
    ~FormDialog() override;

    rt::FormView* view();
    const rt::Form& form() const { return form_; }
    const FormMetrics& metrics() const { return metrics_; }
    QWidget* fieldWidget(int i) const { return fields_.at(i); }
    QLabel* labelWidget(int i) const { return labels_.at(i); }
    QPushButton* buttonWidget(int i) const { return buttons_.at(i); }
    QLabel* imageWidget(int i) const { return images_.at(i); }
    GridView* gridWidget(int i) const { return grids_.at(i); }
    QTabWidget* folder() const { return folder_; }
    // The field that holds the focus as far as the form is concerned; -1 for none.
    int currentField() const { return current_; }

    void refreshAll();
    void focusOn(int field);
    void focusGridLater(int grid);
    void closeWith(int result);
    void pressButton(int button);
    // The controls the focus moves through, in order: the fields that can be edited on the
    // page in view, row by row and left to right, then the enabled buttons.
    std::vector<QWidget*> focusChain() const;
    // Moves the focus step controls along the chain (back when negative) from the control
    // `from` (the one holding the focus when none is given), leaving the field being edited
    // first.
    void moveFocus(int step, QWidget* from = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    class View;

    void build();
    QWidget* pageWidget(int page);
    QWidget* makeField(int i, QWidget* parent);
    GridView* makeGrid(int i, QWidget* parent);
    void arrive(int field);
    bool complete();
    bool leaveCurrent();
    void clickedAt(const QPoint& globalPos);
    void setInitialFocus();
    std::vector<QWidget*> controlsInOrder() const;
    int buttonOf(QObject* widget) const;
    void beginEditing(int field);
    void refreshField(int field);
    void refocusLater(int field);
    void moveOn(int field);
    void showPageOf(int field);
    void pageShown(int page);
    bool pageKey(QKeyEvent* event);
    void valueChanged(int field, const rt::Value& v);
    int fieldOf(QObject* widget) const;
    // The field under a point of the screen, -1 none; runs a field's double click.
    int fieldAt(const QPoint& globalPos) const;
    bool doubleClicked(int field);

    rt::Form& form_;
    std::unique_ptr<View> view_;
    FormMetrics metrics_;
    QTabWidget* folder_ = nullptr;
    std::vector<QWidget*> pages_;
    std::vector<QWidget*> fields_;
    std::vector<QLabel*> labels_;
    std::vector<QPushButton*> buttons_;
    std::vector<QLabel*> images_;
    std::vector<GridView*> grids_;
    int current_ = -1;
    bool guard_ = false;
    bool closing_ = false;
    bool shown_ = false;
    bool turningPage_ = false;
    bool leaving_ = false;
};

// The Qt host of forms: each form becomes a modal FormDialog over the active window.
class QtFormHost : public rt::FormHost {
  public:
    int exec(rt::Form& form) override;
};

}  // namespace gui
