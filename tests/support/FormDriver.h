#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "runtime/Form.h"

namespace test {

// One form being shown under the driver: what a script can do with it, as a user would.
class FormSession : public rt::FormView {
  public:
    explicit FormSession(rt::Form& form) : form_(form) {}

    rt::Form& form() { return form_; }
    bool isOpen() const { return open_; }

    // Finds a field by its label text or a button by its caption; -1 when absent.
    int field(const QString& label) const { return form_.fieldIndex(label); }
    // Captions of the buttons, in order.
    QStringList buttons() const;
    bool enabled(int field) const { return form_.fieldEnabled(field); }

    // Enters the field (completing the one being edited first, as a click elsewhere would)
    // and types text through the field's picture. false when the field cannot be entered
    // or some character was refused.
    bool type(int field, const QString& text);
    bool type(const QString& label, const QString& text) { return type(field(label), text); }
    // Enters a field without typing (the focus arrives).
    bool enter(int field);
    // The editor of the field being edited, for keys other than characters.
    rt::PictureEditor* editor() { return editing_ >= 0 ? &editor_ : nullptr; }
    int focused() const { return editing_; }
    // Leaves the field being edited (Tab, or the Down arrow): Done, or the focus stays.
    rt::Form::Leave leave();
    rt::Form::Leave leaveDown();
    // Ticks a check box or picks a combo item (1-based), running the field's validation.
    rt::Form::Leave set(int field, const rt::Value& v);
    // Presses the button with this caption. A non-cancel button first completes the field
    // being edited; false when that fails, the button is absent or disabled.
    bool press(const QString& caption);
    // What the field shows now (its editor's text while it is being edited).
    QString shown(int field) const;
    QString shown(const QString& label) const { return shown(field(label)); }

    int refreshes() const { return refreshes_; }

    void refresh() override { ++refreshes_; }
    void close() override { open_ = false; }
    void focusField(int field) override;
    void focusGrid(int grid) override { grid_ = grid; }
    // The grid the form last sent the focus to (-1: none).
    int focusedGrid() const { return grid_; }

  private:
    rt::Form& form_;
    bool open_ = true;
    int editing_ = -1;
    rt::PictureEditor editor_{QString(), rt::Value()};
    int refreshes_ = 0;
    int grid_ = -1;
};

// The headless form host of the tests. Each form shown takes the next queued script; the
// script drives it like a user, and when the script ends with the form still open the
// form is left as by closing its window (result 0). A form shown with no script queued is
// closed at once.
class FormDriver : public rt::FormHost {
  public:
    using Script = std::function<void(FormSession&)>;

    FormDriver();            // installs itself
    ~FormDriver() override;  // removes itself

    void then(Script script) { scripts_.push_back(std::move(script)); }
    int exec(rt::Form& form) override;

    // Titles of the forms shown so far, in order.
    const QStringList& titles() const { return titles_; }
    int pending() const { return static_cast<int>(scripts_.size()); }

  private:
    std::deque<Script> scripts_;
    QStringList titles_;
    rt::FormHost* previous_ = nullptr;
};

}  // namespace test
