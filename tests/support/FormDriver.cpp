#include "support/FormDriver.h"

#include "runtime/Text.h"

namespace test {

QStringList FormSession::buttons() const {
    QStringList out;
    for (const auto& b : form_.buttons) out << b.caption;
    return out;
}

bool FormSession::enter(int field) {
    if (!open_ || field < 0 || field >= static_cast<int>(form_.fields.size())) return false;
    if (editing_ == field) return true;
    if (editing_ >= 0 && leave() != rt::Form::Leave::Done) return false;
    if (!form_.fieldEnabled(field)) return false;
    editing_ = field;
    editor_ = form_.editorFor(field);
    return true;
}

bool FormSession::type(int field, const QString& text) {
    if (!enter(field)) return false;
    return editor_.typeText(text);
}

rt::Form::Leave FormSession::leave() {
    if (editing_ < 0) return rt::Form::Leave::Done;
    const int f = editing_;
    const auto kind = form_.fields[f].kind;
    const bool typed = kind == rt::FormField::Kind::Edit || kind == rt::FormField::Kind::Memo;
    const rt::Form::Leave r = typed ? form_.leaveField(f, editor_) : rt::Form::Leave::Done;
    if (r == rt::Form::Leave::Done)
        editing_ = -1;
    else if (r == rt::Form::Leave::Invalid && editing_ == f)
        editor_ = form_.editorFor(f);  // the focus stays, on what the variable now holds
    // A bad entry keeps the typed text for the user to correct.
    return r;
}

rt::Form::Leave FormSession::leaveDown() {
    form_.leavingDown = true;
    const rt::Form::Leave r = leave();
    form_.leavingDown = false;
    return r;
}

rt::Form::Leave FormSession::set(int field, const rt::Value& v) {
    if (editing_ >= 0 && editing_ != field && leave() != rt::Form::Leave::Done)
        return rt::Form::Leave::Invalid;
    editing_ = -1;
    if (!form_.fieldEnabled(field)) return rt::Form::Leave::Invalid;
    return form_.setFieldValue(field, v);
}

bool FormSession::press(const QString& caption) {
    const int b = form_.buttonIndex(caption);
    if (!open_ || b < 0 || !form_.buttonEnabled(b)) return false;
    if (!form_.buttons[b].cancel && editing_ >= 0 && leave() != rt::Form::Leave::Done) return false;
    return form_.press(b);
}

QString FormSession::shown(int field) const {
    if (field < 0) return {};
    if (field == editing_) {
        if (form_.fields[field].password)
            return QString(rt::rtrim(editor_.text()).size(), QLatin1Char('*'));
        return editor_.text();
    }
    return form_.displayText(field);
}

void FormSession::focusField(int field) {
    editing_ = -1;
    if (field >= 0 && field < static_cast<int>(form_.fields.size()) && form_.fieldEnabled(field)) {
        editing_ = field;
        editor_ = form_.editorFor(field);
    }
}

FormDriver::FormDriver() : previous_(rt::formHost()) {
    rt::setFormHost(this);
}

FormDriver::~FormDriver() {
    rt::setFormHost(previous_);
}

int FormDriver::exec(rt::Form& form) {
    titles_ << form.title;
    FormSession session(form);
    form.attach(&session);
    if (form.onShow) form.onShow();
    if (!scripts_.empty()) {
        Script script = std::move(scripts_.front());
        scripts_.pop_front();
        script(session);
    }
    if (form.isOpen()) form.close(0);
    form.detach();
    return form.result();
}

}  // namespace test
