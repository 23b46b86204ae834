/*
 * Places the configuration dialog's labels, fields, buttons and groups on one page of a
 * ConfigForm. Every field goes through add(), which stamps the page and binds the field to the
 * edit's copy of its setting unless a binding is already set. add() also records the field's index
 * under the setting's name, and bindTo can replace the binding later. Positions are given in text
 * rows: labelRow and entryRow turn them into form units, while after() and fieldColumn() give the
 * columns that later fields line up on.
 */
#include "config/ConfigLayout.h"

#include <algorithm>

#include "config/Catalogue.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"

namespace config {

namespace {

constexpr double kColumnPixels = rt::kFormColumnPixels;

QString catalogueLabel(const QString& name) {
    const SettingDef* def = catalogueEntry(name);
    return def ? def->label : QString();
}

int catalogueWidth(const QString& name) {
    const SettingDef* def = catalogueEntry(name);
    return def ? def->width : 0;
}

// A number's characters are those of its picture's template.
int pictureChars(const QString& picture) {
    // A picture starting with '@' counts only the template after its first blank: "@K 999" gives
    // 3, "@!" gives 0, and "9999" gives 4.
    const qsizetype blank = picture.indexOf(QLatin1Char(' '));
    const QString tmpl = picture.startsWith(QLatin1Char('@')) ? picture.mid(blank + 1) : picture;
    return blank < 0 && picture.startsWith(QLatin1Char('@')) ? 0 : static_cast<int>(tmpl.size());
}

}  // namespace

PageLayout::PageLayout(ConfigForm& cf, ConfigEdit& edit, int page, int labelWidth, double left)
    : cf_(cf), edit_(edit), page_(page), labelWidth_(labelWidth), left_(left) {}

int PageLayout::add(rt::FormField f, const QString& name) {
    f.page = page_;
    // A binding already set, as combo sets one, is kept. Otherwise the field reads and writes
    // edit_.value(name), which creates the entry if it is missing.
    if (!f.value.get) f.value = rt::bind(edit_.value(name));
    const int i = cf_.form->addField(std::move(f));
    // A second field with the same name overwrites the recorded index.
    cf_.fields[name] = i;
    return i;
}

double PageLayout::fieldColumn() const {
    // With left 1 and a 150-pixel label box, the entries start at column 1 + 0.133 × 150 = 20.95.
    return left_ + 0.133 * labelWidth_;
}

double PageLayout::after(int field) const {
    const rt::FormField& f = cf_.form->fields.at(static_cast<std::size_t>(field));
    // The field's pixel width is turned into columns, and one column of gap is added.
    return f.col + f.width / kColumnPixels + 1;
}

int PageLayout::entry(double row, const QString& name, const QString& picture, Condition when,
                      Condition valid, int chars) {
    const QString label = catalogueLabel(name);
    if (!label.isEmpty()) {
        rt::FormLabel l;
        l.page = page_;
        l.text = label;
        l.row = labelRow(row);
        l.col = left_;
        l.width = labelWidth_;
        l.height = rt::SAY_H;
        l.align = rt::Align::Right;
        cf_.form->addLabel(std::move(l));
    }
    // The label box is drawn above, so the empty label passed on here keeps entryAt from drawing a
    // second one.
    return entryAt(row, fieldColumn(), name, picture, std::move(when), std::move(valid), chars,
                   QString());
}

int PageLayout::entryAt(double row, double col, const QString& name, const QString& picture,
                        Condition when, Condition valid, int chars, std::optional<QString> label) {
    const QString text = label ? *label : catalogueLabel(name);
    // nullopt takes the catalogue label; an empty QString given means no label at all.
    if (label != QString() && !text.isEmpty()) {
        rt::FormLabel l;
        l.page = page_;
        l.text = text;
        l.row = labelRow(row);
        l.col = col;
        l.anchorRight = true;
        l.offset = -5;
        l.height = rt::SAY_H;
        l.align = rt::Align::Right;
        cf_.form->addLabel(std::move(l));
    }
    const int width = catalogueWidth(name);
    // For example, a setting with no catalogue width and picture "9999" shows 4 characters, while
    // one with "@!" falls back to 1.
    if (chars == 0) chars = width > 0 ? width : std::max(pictureChars(picture), 1);
    rt::FormField f;
    // Found by its catalogue label where it has one, otherwise by its setting's name.
    const QString own = catalogueLabel(name);
    f.label = own.isEmpty() ? name : own;
    f.row = entryRow(row);
    f.col = col;
    f.width = entryPixels(chars);
    f.height = rt::GET_H;
    f.picture = picture;
    f.length = width;
    f.when = std::move(when);
    f.valid = std::move(valid);
    return add(std::move(f), name);
}

int PageLayout::display(double row, double col, const QString& name, int chars) {
    rt::FormField f;
    f.label = name;
    f.row = entryRow(row);
    f.col = col;
    f.width = entryPixels(chars);
    f.height = rt::GET_H;
    // The field is read-only, so the description changes only when the code's picker writes it.
    f.readOnly = true;
    return add(std::move(f), name);
}

int PageLayout::check(double row, double col, const QString& name, Condition when,
                      std::optional<QString> caption) {
    rt::FormField f;
    f.kind = rt::FormField::Kind::Check;
    f.caption = caption ? *caption : catalogueLabel(name);
    f.label = name;
    f.row = entryRow(row);
    f.col = col;
    // The host widens a check box to its whole caption.
    f.width = 20;
    f.height = rt::GET_H;
    f.font = rt::sayFont();
    f.when = std::move(when);
    return add(std::move(f), name);
}

int PageLayout::combo(double row, double col, const QString& name, const QStringList& items,
                      int width, Condition when) {
    rt::FormLabel l;
    l.page = page_;
    l.text = catalogueLabel(name);
    l.row = labelRow(row);
    l.col = col;
    l.anchorRight = true;
    l.offset = -5;
    l.height = rt::SAY_H;
    l.align = rt::Align::Right;
    cf_.form->addLabel(std::move(l));

    // v refers into the edit's map, which keeps it in place, so the lambdas below may hold it for
    // as long as the edit lives.
    rt::Value& v = edit_.value(name);
    rt::FormField f;
    f.kind = rt::FormField::Kind::Combo;
    f.label = name;
    f.items = items;
    f.row = entryRow(row);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.when = std::move(when);
    // A printer name is matched whole, whatever blanks an earlier save left after it.
    f.value = {[&v] { return rt::Value(rt::alltrim(v.text())); },
               [&v](const rt::Value& chosen) { v = rt::Value(chosen.text()); }};
    return add(std::move(f), name);
}

void PageLayout::note(double row, double col, const QString& text, std::optional<rt::Rgb> color) {
    rt::FormLabel l;
    l.page = page_;
    l.text = text;
    l.row = labelRow(row);
    l.col = col;
    l.height = rt::SAY_H;
    l.color = color;
    cf_.form->addLabel(std::move(l));
}

int PageLayout::button(double row, double col, const QString& caption, int width,
                       std::function<void()> action, Condition when) {
    rt::FormButton b;
    b.page = page_;
    b.caption = caption;
    b.row = row;
    b.col = col;
    b.width = width;
    b.height = 18;
    b.action = std::move(action);
    b.when = std::move(when);
    return cf_.form->addButton(std::move(b));
}

int PageLayout::chooser(int field, std::function<void()> action, Condition when) {
    const rt::FormField& f = cf_.form->fields.at(static_cast<std::size_t>(field));
    // The field's row is in form units, and dividing it by kFormFieldRows gives the button's row
    // unit. The button starts one column after the field.
    const int b = button(f.row / rt::kFormFieldRows, after(field), QStringLiteral("..."), 24,
                         std::move(action), std::move(when));
    // The height is set after creation because button() always makes it 18.
    cf_.form->buttons.at(static_cast<std::size_t>(b)).height = f.height;
    return b;
}

void PageLayout::group(const QString& title, double top, double left, double bottom, double right) {
    rt::FormGroup g;
    g.page = page_;
    g.title = title;
    g.top = top;
    g.left = left;
    g.bottom = bottom;
    g.right = right;
    cf_.form->addGroup(std::move(g));
}

void PageLayout::bindTo(int field, rt::Binding binding) {
    // Only the binding changes; the index stays recorded under the setting's name.
    cf_.form->fields.at(static_cast<std::size_t>(field)).value = std::move(binding);
}

}  // namespace config
