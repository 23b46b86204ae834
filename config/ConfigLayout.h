#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "config/ConfigDialog.h"
#include "config/ConfigEdit.h"
#include "runtime/Form.h"

// How the configuration dialog lays its pages out: labelled entries on text rows, check
// boxes, drop-downs, notes and buttons, each bound to the edit's copy of its setting.
namespace config {

using Condition = std::function<bool()>;

class PageLayout {
  public:
    // labelWidth: pixels of the right-aligned label boxes that start at column left.
    PageLayout(ConfigForm& cf, ConfigEdit& edit, int page, int labelWidth, double left = 1);

    rt::Form& form() { return *cf_.form; }
    ConfigEdit& edit() { return edit_; }
    int page() const { return page_; }

    // A setting's entry with its catalogue label in the label box on text row `row` (no
    // label for a second line). chars: the characters shown; 0 takes the setting's width.
    int entry(double row, const QString& name, const QString& picture = {}, Condition when = {},
              Condition valid = {}, int chars = 0);
    // An entry at column col, its label (the catalogue's unless given) just before it.
    int entryAt(double row, double col, const QString& name, const QString& picture = {},
                Condition when = {}, Condition valid = {}, int chars = 0,
                std::optional<QString> label = std::nullopt);
    // A read-only description beside a code.
    int display(double row, double col, const QString& name, int chars = 50);
    // A check box with its catalogue label as caption (or the one given).
    int check(double row, double col, const QString& name, Condition when = {},
              std::optional<QString> caption = std::nullopt);
    // A drop-down of items bound to a text setting, its label just before it.
    int combo(double row, double col, const QString& name, const QStringList& items, int width,
              Condition when = {});
    void note(double row, double col, const QString& text,
              std::optional<rt::Rgb> color = std::nullopt);
    int button(double row, double col, const QString& caption, int width,
               std::function<void()> action, Condition when = {});
    // The "..." button just after a field, on its row, as tall as the field.
    int chooser(int field, std::function<void()> action, Condition when = {});
    void group(const QString& title, double top, double left, double bottom, double right);

    // The column just after a field.
    double after(int field) const;
    // The column where the entries of the label boxes start.
    double fieldColumn() const;

    // Binds a field to another variable than its setting's copy (the secrets).
    void bindTo(int field, rt::Binding binding);

  private:
    int add(rt::FormField f, const QString& name);

    ConfigForm& cf_;
    ConfigEdit& edit_;
    int page_;
    int labelWidth_;
    double left_;
};

// Text rows as labels and entries place them.
inline double labelRow(double row) {
    return row + 0.45;
}
inline double entryRow(double row) {
    return row * rt::kFormFieldRows + 0.6;
}
// Pixels of an entry that shows n characters of the entry font.
inline int entryPixels(int chars) {
    return chars * 8 + 6;
}

// The eight pages.
void generalPage(PageLayout& p);
void optionsPage(PageLayout& p);
void telematicPage(PageLayout& p);
void invoicePage(PageLayout& p);
void dasPage(PageLayout& p);
void documentsPage(PageLayout& p);
void printerPage(PageLayout& p, const QStringList& printers);
void exportPage(PageLayout& p);

}  // namespace config
