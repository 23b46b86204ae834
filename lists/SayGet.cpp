/*
 * Builds form labels and entry fields for data-entry screens, each label placed on the same row as
 * its field. SAYGET adds one label–field pair: with a non-negative label width the label fills a
 * box and the field follows it, while a negative width gives the column where the field must end,
 * with the label anchored just before the field. GETCIT adds a town, province and postcode row
 * whose town validation is handed to the picker that setTownPicker stores in a single
 * function-local static. Each label is added to the form before its field, and the row and column
 * grids come from the runtime's form constants.
 */
#include "lists/Dialogs.h"

#include "runtime/Globals.h"

namespace lists {

namespace {

// Labels and entry fields lie on grids of their own.
constexpr double kColumnPixels = rt::kFormColumnPixels;
constexpr double kFieldRows = rt::kFormFieldRows;

// One picker is shared by every form and every call. Until setTownPicker installs one it is empty,
// and GETCIT's town validation then always passes.
TownPicker& townPicker() {
    static TownPicker p;
    return p;
}

// The column is left at the FormLabel default, so the box starts at the form's left edge and its
// text is right-aligned against the field that follows.
rt::FormLabel labelBox(const QString& text, int page, double row, int width) {
    rt::FormLabel l;
    l.page = page;
    l.text = text;
    l.row = row;
    l.width = width;
    l.height = rt::SAY_H;
    l.align = rt::Align::Right;
    return l;
}

// The binding is moved into the field's value, so the caller's copy is not used afterwards; the
// height is fixed at GET_H whatever the width.
rt::FormField entry(const QString& label, int page, double row, double col, int width,
                    rt::Binding var, const QString& picture) {
    rt::FormField f;
    f.label = label;
    f.page = page;
    f.row = row;
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = std::move(var);
    f.picture = picture;
    return f;
}

// A label that ends a few pixels before the field starting at column col.
rt::FormLabel labelBefore(const QString& text, int page, double row, double col) {
    rt::FormLabel l;
    l.page = page;
    l.text = text;
    l.row = row;
    l.col = col;
    l.anchorRight = true;
    l.offset = -5;
    l.height = rt::SAY_H;
    l.align = rt::Align::Right;
    return l;
}

}  // namespace

// The town validator looks the picker up each time it runs rather than when the field is built, so
// a replacement here also applies to fields GETCIT has already added.
void setTownPicker(TownPicker picker) {
    townPicker() = std::move(picker);
}

// Returns what form.addField returns for the new field. The positive branch puts the field at
// column 0.133 × labelWidth (150 gives 19.95). The negative branch solves col + fieldWidth /
// kColumnPixels = -labelWidth, so the field's right edge lands on column -labelWidth. That branch
// also takes the label's row from the field row divided by kFieldRows instead of from SAY_R.
int SAYGET(double row, const QString& label, int labelWidth, rt::Binding var, int fieldWidth,
           rt::FormParent parent, const QString& picture, std::function<bool()> when,
           std::function<bool()> valid, std::optional<rt::Rgb> color) {
    rt::Form& form = *parent.form;
    rt::FormField f;
    rt::FormLabel l;
    if (labelWidth >= 0) {
        const double fieldRow = sayGetFieldRow(row);
        l = labelBox(label, parent.page, SAY_R(row), labelWidth);
        f = entry(label, parent.page, fieldRow, 0.133 * labelWidth, fieldWidth, std::move(var),
                  picture);
    } else {
        const double end = -labelWidth;
        const double col = (end * kColumnPixels - fieldWidth) / kColumnPixels;
        const double fieldRow = sayGetFieldRow(row);
        f = entry(label, parent.page, fieldRow, col, fieldWidth, std::move(var), picture);
        l = labelBefore(label, parent.page, fieldRow / kFieldRows, col);
    }
    // when, valid and color are set after the branch so that both layouts share them; the same
    // colour goes to the label and to the field.
    f.when = std::move(when);
    f.valid = std::move(valid);
    f.color = color;
    l.color = color;
    form.addLabel(std::move(l));
    return form.addField(std::move(f));
}

// Always returns true. All three fields share the picture "@K!" and the same when condition, and
// their widths are fixed at 170, 16 and 32.
bool GETCIT(double row, rt::Binding town, rt::Binding province, rt::Binding postcode,
            int labelWidth, rt::FormParent parent, std::function<bool()> when) {
    rt::Form& form = *parent.form;
    const int page = parent.page;
    const double fieldRow = sayGetFieldRow(row);
    const QString pic = QStringLiteral("@K!");

    const double townCol = 0.133 * labelWidth;
    form.addLabel(labelBox(QStringLiteral("COMUNE"), page, SAY_R(row), labelWidth));
    rt::FormField t = entry(QStringLiteral("COMUNE"), page, fieldRow, townCol, 170, town, pic);
    t.when = when;
    // The form is captured by reference and the three bindings by copy; town is passed to entry by
    // copy instead of being moved, because this lambda still needs it.
    t.valid = [&form, town, province, postcode] {
        return !townPicker() || townPicker()(form, town, province, postcode);
    };
    form.addField(std::move(t));

    // "PROV." and "C.A.P." follow the town, each label just before its field.
    const double provCol = townCol + 170 / kColumnPixels + 6;
    form.addLabel(labelBefore(QStringLiteral("PROV."), page, SAY_R(row), provCol));
    rt::FormField p = entry(QStringLiteral("PROV."), page, fieldRow, provCol, 16, province, pic);
    p.when = when;
    form.addField(std::move(p));

    const double capCol = provCol + 16 / kColumnPixels + 6;
    form.addLabel(labelBefore(QStringLiteral("C.A.P."), page, SAY_R(row), capCol));
    rt::FormField c = entry(QStringLiteral("C.A.P."), page, fieldRow, capCol, 32, postcode, pic);
    c.when = when;
    form.addField(std::move(c));
    return true;
}

}  // namespace lists
