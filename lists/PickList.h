#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/Table.h"
#include "lists/Context.h"
#include "lists/Dialogs.h"
#include "lists/ListScreen.h"
#include "lists/RowFilter.h"

// The modal pick lists: over an open table (XBRW_DLG, behind the code lookups XBRW_SEL) and
// over rows in memory (XARR_SEL); and the save protocol of every record dialog (XBRW_REG).
namespace lists {

// A pick list as the modules see it, without a widget: its grid, its keys, its popup and
// whether the user chose a row. gui/ shows it as a modal dialog; tests drive it.
class PickList : public ListWindow, public std::enable_shared_from_this<PickList> {
  public:
    struct Setup {
        QString title;
        QString icon;
        int fontPixels = 20;
        double widthPercent = 80;   // of the main window
        double heightPercent = 60;  // of the main window
        // A size in pixels instead, when above zero (the older pick dialogs).
        int widthPixels = 0;
        int heightPixels = 0;
        // The record keys, search, filter, tag switch and popup; without them only Enter
        // and the double click choose.
        bool recordKeys = false;
        // What a double click and Enter do instead of choosing the row (a summary prints
        // itself); Esc still closes the list.
        std::function<void(PickList&)> onDoubleClick;
    };
    PickList(Context context, Setup setup);

    QString windowTitle() const override { return setup_.title; }
    const Setup& setup() const { return setup_; }
    const Context& context() const { return context_; }
    rt::Grid& grid() { return *context_->grid; }

    // A key on the grid, as the list screen takes them; true when it was used.
    virtual bool key(int key, const QString& text = {});
    void doubleClick() {
        if (setup_.onDoubleClick)
            setup_.onDoubleClick(*this);
        else
            choose();
    }
    virtual std::vector<MenuItem> popup();

    // Chooses the current row and closes; nothing happens when there is no row.
    void choose();
    // Closes without a choice.
    void closeWindow() override;
    bool chosen() const { return chosen_; }
    void setCloser(std::function<void()> closer) { closer_ = std::move(closer); }

  private:
    void openRecord(RecordMode mode, const QString& verb);
    Context context_;
    Setup setup_;
    bool chosen_ = false;
    std::function<void()> closer_;
};

// Shows pick lists modal: gui/ installs the Qt one, tests a scripted one.
class PickHost {
  public:
    virtual ~PickHost() = default;
    // Shows the list and returns when it is closed.
    virtual void exec(PickList& list) = 0;
};
void setPickHost(PickHost* host);
PickHost* pickHost();
// true when the user chose a row. Without a host nothing is shown and nothing is chosen.
bool showPickList(PickList& list);

// ---- pick lists -------------------------------------------------------------------------

// The modal pick list over the open work area at its current row. true when the user chose
// a row (the work area stays on it). baseFilter: the condition the rows are already
// restricted to, kept under the user's filter.
bool XBRW_DLG(const QString& alias, const Columns& columns, const QString& prefix,
              const QString& titleSpec, const QString& seekSpec,
              const std::vector<int>& printColumns = {}, const RowFilter& baseFilter = {});

// The lookup behind a code field: an exact match of the value is taken at once; otherwise
// the pick list opens near it. The result is the open table positioned on the chosen row
// (the caller reads it; it closes when the handle goes), or a handle that is not open when
// nothing was chosen. field: the value of the field being validated, nullopt for no field (the
// search prompt asks for the value). A filter restricts the table and always shows the
// pick list.
data::Table XBRW_SEL(const std::optional<rt::Value>& field, const QString& table,
                     const Columns& columns, const QString& prefix, const QString& titleSpec,
                     const QString& seekSpec, const std::vector<int>& printColumns = {},
                     const RowFilter& filter = {});

// A column of an array pick list.
struct ArrayColumn {
    QString header;
    double width = 0;  // percent of the dialog width
    bool right = false;
};
// The pick list over rows in memory: the 1-based number of the chosen row, 0 for none. A
// field value equal to some row's first element picks that row without showing anything.
int XARR_SEL(const std::vector<QStringList>& rows, const std::vector<ArrayColumn>& columns,
             const std::optional<QString>& field = std::nullopt, const QString& title = {});

// ---- save protocol ----------------------------------------------------------------------

// Saves the record dialog's buffer into the context's work area: mode 1 appends a row, 2
// changes the current row under its lock, 3 deletes it under its lock (4 never saves). The
// writer (the dialog's, see TableModule::writer) copies the buffer into the row; without one
// the module's prefix + "_REPL" is called by name. Unless quiet it confirms with
// singular + " Salvato !", "Modifiche Salvate !" or singular + " Cancellato !". The result
// is true only when the row was written: a lock refused by another workstation writes
// nothing and gives false, so what a caller posts after a save happens only after a write.
// A change or delete works on the row as it is under its lock, read again when locked: a row
// another workstation deleted meanwhile is told to the user and gives false. `stored` is
// handed that row before anything is written to it (modes 2 and 3): what a caller posts off
// the old values it takes from there, never from what its dialog loaded earlier.
using RowReader = std::function<void(const rt::WorkArea& row)>;
bool XBRW_REG(RecordMode mode, const Context& context, const RowWriter& writer, bool quiet,
              const RowReader& stored);
bool XBRW_REG(RecordMode mode, const Context& context, const RowWriter& writer, bool quiet = false);
bool XBRW_REG(RecordMode mode, const Context& context, bool quiet = false);

// Installs XBRW_REG as the save protocol of the record dialog frame.
void installSaveProtocol();

}  // namespace lists
