#include "runtime/Form.h"

#include "runtime/Cp850.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace rt {

namespace {

FormHost* host = nullptr;

}  // namespace

FormFont sayFont() {
    return {QStringLiteral("Arial"), 18, true};
}
FormFont getFont() {
    return {QStringLiteral("Lucida Console"), 18, false};
}
FormFont buttonFont() {
    return {QStringLiteral("Arial"), 16, true};
}

Binding bind(QString& var) {
    return {[&var] { return Value(var); }, [&var](const Value& v) { var = v.text(); }};
}
Binding bind(Decimal& var) {
    return {[&var] { return Value(var); }, [&var](const Value& v) { var = v.number(); }};
}
Binding bind(Date& var) {
    return {[&var] { return Value(var); }, [&var](const Value& v) { var = v.date(); }};
}
Binding bind(bool& var) {
    return {[&var] { return Value(var); }, [&var](const Value& v) { var = v.logical(); }};
}
Binding bind(int& var) {
    return {[&var] { return Value(var); },
            [&var](const Value& v) { var = static_cast<int>(v.number().toInt()); }};
}
Binding bind(Value& var) {
    return {[&var] { return var; }, [&var](const Value& v) { var = v; }};
}

int Form::addField(FormField f) {
    fields.push_back(std::move(f));
    return static_cast<int>(fields.size()) - 1;
}
int Form::addLabel(FormLabel l) {
    labels.push_back(std::move(l));
    return static_cast<int>(labels.size()) - 1;
}
int Form::addButton(FormButton b) {
    buttons.push_back(std::move(b));
    return static_cast<int>(buttons.size()) - 1;
}
int Form::addImage(FormImage i) {
    images.push_back(std::move(i));
    return static_cast<int>(images.size()) - 1;
}

int Form::addGroup(FormGroup g) {
    groups.push_back(std::move(g));
    return static_cast<int>(groups.size()) - 1;
}

int Form::addGrid(FormGrid g) {
    grids.push_back(std::move(g));
    return static_cast<int>(grids.size()) - 1;
}

int Form::buttonIndex(const QString& caption) const {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].caption == caption) return static_cast<int>(i);
    return -1;
}

int Form::fieldIndex(const QString& label) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].label == label) return static_cast<int>(i);
    return -1;
}

void Form::close(int result) {
    result_ = result;
    closing_ = true;
    if (view_) view_->close();
}

void Form::refresh() {
    if (view_) view_->refresh();
}

void Form::focusField(int field) {
    if (view_) view_->focusField(field);
}

void Form::focusGrid(int grid) {
    if (view_) view_->focusGrid(grid);
}

void Form::attach(FormView* view) {
    view_ = view;
    result_ = 0;
    closing_ = false;
    accepted_.assign(fields.size(), std::nullopt);
    if (openValuesAccepted)
        for (size_t i = 0; i < fields.size(); ++i) accepted_[i] = currentValue(static_cast<int>(i));
}

Value Form::currentValue(int i) const {
    const FormField& f = fields.at(i);
    return f.value.get ? f.value.get() : Value();
}

std::vector<Value> Form::currentValues() const {
    std::vector<Value> out;
    out.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) out.push_back(currentValue(static_cast<int>(i)));
    return out;
}

bool Form::fieldAccepted(int i) const {
    if (i < 0 || i >= static_cast<int>(accepted_.size()) || !accepted_[i]) return false;
    return *accepted_[i] == currentValue(i);
}

bool Form::runValid(int i) {
    const FormField& f = fields.at(i);
    if (!f.valid) return true;
    const std::vector<Value> before = currentValues();
    if (!f.valid()) return false;
    if (accepted_.size() < fields.size()) accepted_.resize(fields.size());
    // What a picker filled beside its own field comes from the same choice: it is not
    // checked again either.
    for (size_t j = 0; j < fields.size() && j < before.size(); ++j) {
        const Value now = currentValue(static_cast<int>(j));
        if (static_cast<int>(j) == i || !(now == before[j])) accepted_[j] = now;
    }
    return true;
}

void Form::detach() {
    view_ = nullptr;
}

bool Form::fieldEnabled(int i) const {
    const FormField& f = fields.at(i);
    return !f.readOnly && (!f.when || f.when());
}

bool Form::buttonEnabled(int i) const {
    const FormButton& b = buttons.at(i);
    return !b.when || b.when();
}

// The picture with its K function: the first character typed clears the field. Nobody sees
// what a hidden field holds, so typing a new password never keeps the old one's tail.
static QString startingOver(const QString& picture) {
    if (picture.isEmpty()) return QStringLiteral("@K");
    if (!picture.startsWith(QLatin1Char('@'))) return QStringLiteral("@K ") + picture;
    const qsizetype end = picture.indexOf(QLatin1Char(' '));
    if (picture.left(end < 0 ? picture.size() : end)
            .contains(QLatin1Char('K'), Qt::CaseInsensitive))
        return picture;
    return QStringLiteral("@K") + picture.mid(1);
}

static Value fieldValue(const FormField& f) {
    Value v = f.value.get ? f.value.get() : Value();
    if (v.isText() && f.length > 0) v = Value(padRight(v.text(), f.length));
    return v;
}

QString Form::displayText(int i) const {
    const FormField& f = fields.at(i);
    const Value v = fieldValue(f);
    switch (f.kind) {
        case FormField::Kind::Check:
            return f.caption;
        case FormField::Kind::Memo:
            return v.text();
        case FormField::Kind::Combo: {
            if (v.isNumber()) {
                const long long n = v.number().toInt();
                return n >= 1 && n <= f.items.size() ? f.items[n - 1] : QString();
            }
            return v.text();
        }
        case FormField::Kind::Edit:
            break;
    }
    const QString shown = transform(v, f.picture);
    // A hidden value shows as many stars as the field holds characters, never its own length.
    if (f.password)
        return rtrim(shown).isEmpty() ? QString() : QString(shown.size(), QLatin1Char('*'));
    return shown;
}

PictureEditor Form::editorFor(int i) const {
    const FormField& f = fields.at(i);
    if (f.kind == FormField::Kind::Memo) return PictureEditor::freeText(fieldValue(f).text());
    PictureEditor ed(f.password ? startingOver(f.picture) : f.picture, fieldValue(f));
    if (f.cursorAt > 0) ed.setCursor(f.cursorAt);
    return ed;
}

Form::Leave Form::leaveField(int i, const PictureEditor& editor) {
    const std::optional<Value> v = editor.value();
    if (!v) {
        // A date that does not exist (31-02) is told, not only heard; the field keeps it to
        // be mended.
        if (fieldValue(fields.at(i)).isDate()) ui().alert(QStringLiteral("Data non valida !"));
        return Leave::BadEntry;
    }
    return setFieldValue(i, *v);
}

int Form::unstorableField() const {
    for (size_t i = 0; i < fields.size(); ++i) {
        const FormField& f = fields[i];
        if (f.kind != FormField::Kind::Edit && f.kind != FormField::Kind::Memo) continue;
        if (!fieldEnabled(static_cast<int>(i))) continue;
        const Value v = fieldValue(f);
        if (v.isText() && !firstOutsideCp850(v.text()).isEmpty()) return static_cast<int>(i);
    }
    return -1;
}

bool Form::refuseUnstorable() {
    const int i = unstorableField();
    if (i < 0) return false;
    const FormField& f = fields[static_cast<size_t>(i)];
    const QString name =
        rt::alltrim(f.label).isEmpty()
            ? QStringLiteral("Un campo")
            : QStringLiteral("Il campo \"") + rt::alltrim(f.label) + QLatin1Char('"');
    ui().alert(name + QStringLiteral(" contiene il carattere ") +
               describeCharacter(firstOutsideCp850(fieldValue(f).text())) +
               QStringLiteral(", che gli archivi non possono registrare."));
    focusField(i);
    return true;
}

Form::Leave Form::setFieldValue(int i, const Value& v) {
    FormField& f = fields.at(i);
    if (f.value.set) f.value.set(v);
    const bool ok = (!f.validEveryLeave && fieldAccepted(i)) || runValid(i);
    refresh();
    return ok ? Leave::Done : Leave::Invalid;
}

bool Form::commitField(int i, const PictureEditor& editor) {
    const std::optional<Value> v = editor.value();
    if (!v) return false;
    FormField& f = fields.at(i);
    if (f.value.set) f.value.set(*v);
    refresh();
    return true;
}

int Form::validateFields() {
    for (size_t i = 0; i < fields.size(); ++i) {
        const int f = static_cast<int>(i);
        if (!fields[i].valid || !fieldEnabled(f) || fieldAccepted(f)) continue;
        if (!runValid(f)) {
            refresh();
            focusField(f);
            return f;
        }
    }
    return -1;
}

bool Form::press(int i) {
    if (i < 0 || i >= static_cast<int>(buttons.size()) || !buttonEnabled(i)) return false;
    if (buttons[i].validatesFields && validateFields() >= 0) return false;
    if (!buttons[i].cancel && refuseUnstorable()) return false;
    const auto action = buttons[i].action;  // the action may add controls
    if (action) action();
    refresh();
    return true;
}

void setFormHost(FormHost* h) {
    host = h;
}
FormHost* formHost() {
    return host;
}

int showForm(Form& form) {
    if (!host) return 0;
    return host->exec(form);
}

}  // namespace rt
