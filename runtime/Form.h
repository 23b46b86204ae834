#pragma once
#include <QString>
#include <QStringList>
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "runtime/ListModel.h"
#include "runtime/PictureEditor.h"
#include "runtime/Rgb.h"
#include "runtime/Value.h"

// A modal dialog as data. Modules build a Form (usually through lists::DIALOG and
// lists::SAYGET), bind its fields to their record buffer and show it with showForm; gui/
// lays it out with absolute positions computed from the dialog font, and tests drive it
// headlessly. No widget is involved here, so every rule of a dialog runs in tests.
//
// Geometry: rows and columns are text units of the dialog font (fractions allowed); widths
// and heights of controls are pixels of the original layout, which gui/ scales with the
// font so that a column stays 7.95 of those pixels. Entry fields lie on a grid of their
// own: a field row is 1/1.15 of a dialog row, which is why a labelled field on text row r
// puts its label on dialog row r + 0.45 and its field on field row r × 1.15 + 0.6, and the
// two line up.
namespace rt {

// Pixels of the original layout per text column, and dialog rows per field row.
inline constexpr double kFormColumnPixels = 7.95;
inline constexpr double kFormFieldRows = 1.15;

struct FormFont {
    QString face;
    int size = 0;  // character height in pixels
    bool bold = false;
};

// The system's dialog fonts: labels and the dialog itself, entry fields, buttons.
FormFont sayFont();
FormFont getFont();
FormFont buttonFont();

// A bound value: how a field reads and writes the variable it shows.
struct Binding {
    std::function<Value()> get;
    std::function<void(const Value&)> set;
};
Binding bind(QString& var);
Binding bind(Decimal& var);
Binding bind(Date& var);
Binding bind(bool& var);
Binding bind(int& var);
Binding bind(Value& var);

enum class Align { Left, Right, Center };

class Form;

// Where a control goes: the dialog itself (page -1) or a page of its folder.
struct FormParent {
    Form* form = nullptr;
    int page = -1;
};

struct FormField {
    enum class Kind {
        Edit,   // one line with a picture
        Memo,   // several lines of free text
        Check,  // a check box over a logical; caption beside it
        Combo,  // a drop-down of items; a number binds the 1-based choice, a text the item
    };
    Kind kind = Kind::Edit;
    int page = -1;
    QString label;  // the text of its label, if it has one (hosts and tests find it by it)
    double row = 0, col = 0;  // field rows (see above) and columns
    int width = 0, height = 12;
    Binding value;
    QString picture;
    // Texts are edited at this width (padded or cut) when it is above zero; otherwise at
    // the bound text's own length, or freely when that is empty.
    int length = 0;
    std::function<bool()> when;  // editable while true; re-evaluated at every refresh
    // Runs when the user leaves the field with a value it has not accepted yet; false keeps
    // the focus. A value it accepted (and what it filled in other fields meanwhile) is not
    // checked again: a picker runs once for what the user typed, never again at a later
    // leave or at the save.
    std::function<bool()> valid;
    // The validation runs at every leave, also of a value it accepted before or that the
    // form opened with: a field that may not be left empty once it is entered.
    bool validEveryLeave = false;
    std::optional<Rgb> color;  // text colour, kept while disabled
    std::optional<Rgb> background;
    bool readOnly = false;
    bool password = false;  // characters hidden
    bool border = true;     // an edit field drawn without its frame shows as plain text
    QStringList items;      // Combo
    QString caption;        // Check
    // Check: one of a group's options, only one of which is ticked at a time (its validation
    // clears the others); drawn as a round option button instead of a check box.
    bool option = false;
    QString tooltip;
    FormFont font = getFont();
    Align align = Align::Left;
    int cursorAt = 0;  // where the cursor starts when the field is entered
    // A double click on the field, also while it cannot be edited (an invoice's number picks
    // its series); the form is refreshed after it.
    std::function<void()> onDoubleClick;
};

struct FormLabel {
    int page = -1;
    QString text;
    double row = 0, col = 0;
    // Pixels; zero or less: as wide as the text in its font.
    int width = 0, height = 10;
    // With anchorRight the label ends at column col (plus offset) instead of starting there.
    bool anchorRight = false;
    int offset = 0;  // pixels added to the position given by col
    Align align = Align::Left;
    std::optional<Rgb> color;
    std::optional<Rgb> background;
    FormFont font = sayFont();
};

struct FormButton {
    int page = -1;
    QString caption;
    // Runs on a press. A button that is not a cancel button first completes the field being
    // edited (its validation included); when that fails the action does not run.
    std::function<void()> action;
    bool isDefault = false;
    bool cancel = false;  // closes or leaves without completing the field being edited
    // Runs the validation of every editable field whose value was not accepted yet before
    // the action; the first that fails takes the focus and the action does not run (a save
    // never writes a record whose required field the user skipped, and never replaces what
    // a picker already filled).
    bool validatesFields = false;
    double row = 0, col = 0;
    int width = 52, height = 18;
    std::function<bool()> when;
    QString picture;  // bitmap resource shown on the button
    QString tooltip;
    FormFont font = buttonFont();
};

// A titled frame drawn around a group of controls, behind them; it takes no focus.
// Rectangle in text rows and columns of the dialog font, relative to its page.
struct FormGroup {
    int page = -1;
    QString title;
    double top = 0, left = 0, bottom = 0, right = 0;
    FormFont font = sayFont();
};

struct FormImage {
    int page = -1;
    QString resource;  // bitmap resource name ("CLI_GET")
    double row = 0, col = 0;
    int width = 0, height = 0;
    bool transparent = true;
};

// An item of a dialog grid's right-click menu; an item without text is a separator.
struct FormMenuItem {
    QString text;
    QString bitmap;  // bitmap resource shown beside the text
    std::function<void()> run;
};

// A grid of rows inside a dialog (a list of files, the records of a file): the rows come from
// the grid's model; the dialog's keys, double click and right click on a row go to the
// handlers. The grid is the first control the focus reaches.
struct FormGrid {
    int page = -1;
    std::shared_ptr<Grid> grid;
    double row = 0, col = 0;    // text rows and columns of the dialog font
    int width = 0, height = 0;  // pixels of the original layout
    int fontPixels = 0;         // 0: the dialog font's size
    // Width of each column in characters of the grid font; a column without one shares what
    // is left. With frozenColumns above 0 the grid scrolls sideways and those first columns
    // stay in view.
    std::vector<int> columnChars;
    int frozenColumns = 0;
    // Takes the rest of its page or dialog from row and col, with the same margin on the
    // right and at the bottom; width and height are then not used.
    bool fill = false;
    // Keys not used for moving (Enter, Del, letters ...); true when used.
    std::function<bool(int key, const QString& text)> onKey;
    std::function<void()> onDoubleClick;  // on a row
    std::function<void()> onRightClick;   // on a row, after it became the current one
    // The right-click menu of the grid, built when it opens (the row clicked becomes the
    // current one first); used when there is no onRightClick.
    std::function<std::vector<FormMenuItem>()> menu;
};

// Rectangle of the folder in text units.
struct FolderRect {
    double top = 0, left = 0, bottom = 0, right = 0;
};

// What a host shows while the form is open; the form calls it back.
class FormView {
  public:
    virtual ~FormView() = default;
    virtual void refresh() = 0;
    virtual void close() = 0;
    virtual void focusField(int field) = 0;
    // Moves the focus to a grid once the key or the validation being handled is done.
    virtual void focusGrid(int grid) { (void)grid; }
};

class Form {
  public:
    Form() = default;
    Form(const Form&) = delete;  // controls' actions may hold the form's address
    Form& operator=(const Form&) = delete;

    QString title;
    QString icon;
    double width = 0, height = 0;  // columns and rows of the dialog font
    // Above 0: the dialog takes these shares of the desktop instead of width and height.
    double desktopWidth = 0, desktopHeight = 0;
    FormFont font = sayFont();
    bool centred = true;
    // The values the form opens with count as accepted by their fields' validations (a stored
    // record): leaving such a field unchanged, or saving, does not check it again.
    bool openValuesAccepted = false;
    // A button that takes the focus when the form opens instead of the first field, so that
    // Enter presses it at once (a record dialog in delete or view mode); -1 none.
    int firstFocusButton = -1;
    // A field that takes the focus when the form opens instead of the first one (the party a
    // filter dialog is about, under the period options); -1 none.
    int firstFocusField = -1;
    QStringList pages;  // folder page titles; no folder when empty
    FolderRect folder;
    std::vector<FormField> fields;
    std::vector<FormLabel> labels;
    std::vector<FormButton> buttons;
    std::vector<FormImage> images;
    std::vector<FormGroup> groups;
    std::vector<FormGrid> grids;
    // Runs once when the form is first shown.
    std::function<void()> onShow;
    // While a field's validation runs: true when the user leaves the field with the Down arrow
    // (the key is still held), as a picker that lets an empty field be passed over that way
    // asks; the hosts set it.
    bool leavingDown = false;
    std::any userData;  // whatever the builder wants kept with the form

    FormParent root() { return {this, -1}; }
    FormParent page(int i) { return {this, i}; }
    int addField(FormField f);
    int addLabel(FormLabel l);
    int addButton(FormButton b);
    int addImage(FormImage i);
    int addGroup(FormGroup g);
    int addGrid(FormGrid g);
    // The index of the first button with this caption, -1 when none.
    int buttonIndex(const QString& caption) const;
    // The index of the first field with this label, -1 when none.
    int fieldIndex(const QString& label) const;

    // While shown: close with a result (showForm returns it), re-read every bound value and
    // re-evaluate the when-conditions, move the focus.
    void close(int result = 0);
    void refresh();
    void focusField(int field);
    void focusGrid(int grid);
    int result() const { return result_; }
    bool isOpen() const { return view_ != nullptr && !closing_; }

    // The rules every host applies, so the widget and the test driver agree.
    bool fieldEnabled(int field) const;
    bool buttonEnabled(int button) const;
    // What a field shows when it is not being edited.
    QString displayText(int field) const;
    // An editor over the field's current value, as entering the field starts it.
    PictureEditor editorFor(int field) const;
    enum class Leave { Done, BadEntry, Invalid };
    // Completes an edit: an entry that is no value of the field's kind is refused (the
    // variable keeps its value); otherwise the variable takes it and the validation runs.
    Leave leaveField(int field, const PictureEditor& editor);
    // Sets a field that is not typed into (check box, combo, memo) and runs its validation.
    Leave setFieldValue(int field, const Value& v);
    // Hands what the user typed to the variable without leaving the field (a click elsewhere
    // in the dialog), so the fields that depend on it follow at once; the validation runs
    // when the field is left. false when the entry is no value of the field's kind.
    bool commitField(int field, const PictureEditor& editor);
    // Whether the field's value is one its validation accepted (or the form opened with,
    // under openValuesAccepted).
    bool fieldAccepted(int field) const;
    // Presses a button as the host's click does; false when it is disabled or a field's
    // validation stopped it.
    bool press(int button);
    // Runs the validation of every editable field in order; the index of the first that
    // fails (it takes the focus), -1 when all pass.
    int validateFields();
    // The first editable text field holding a character the tables' code page lacks (one
    // that came other than by typing: a value filled in from elsewhere), -1 for none. A
    // button that is not a cancel button refuses to run while there is one: a message names
    // the field and the character, and the field takes the focus. Nothing is ever written
    // as '?'.
    int unstorableField() const;

    // Hosts attach themselves while the form is shown.
    void attach(FormView* view);
    void detach();

  private:
    Value currentValue(int field) const;
    std::vector<Value> currentValues() const;
    // Runs the field's validation; on success its value, and the values it changed in
    // other fields, count as accepted.
    bool runValid(int field);
    bool refuseUnstorable();

    FormView* view_ = nullptr;
    int result_ = 0;
    bool closing_ = false;
    std::vector<std::optional<Value>> accepted_;  // by field: the value last accepted
};

// Shows forms: gui/ installs the Qt one, tests a driver.
class FormHost {
  public:
    virtual ~FormHost() = default;
    // Shows form modal and returns the result it was closed with.
    virtual int exec(Form& form) = 0;
};
// Installs host (not owned); nullptr removes it. Without a host showForm shows nothing and
// gives 0, as when the user leaves the dialog.
void setFormHost(FormHost* host);
FormHost* formHost();
int showForm(Form& form);

}  // namespace rt
