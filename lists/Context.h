#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "lists/RowFilter.h"
#include "lists/Specs.h"
#include "runtime/ListModel.h"

namespace lists {

// The window a context belongs to: a list screen or a pick list.
class ListWindow {
  public:
    virtual ~ListWindow() = default;
    virtual QString windowTitle() const = 0;
    // Closes the window (a pick list closes without a choice).
    virtual void closeWindow() = 0;
};

// The list context that travels with an open list or pick list: its buttons, keys and popup
// hold it, the record dialogs opened from it receive it and the save protocol reads it. A
// pick list fills the first nine members; a record dialog opened without a list fills at
// least the work area, the prefix and the singular. Members not filled are empty.
struct XBRW_CTX {
    // The older lists extend it (BRW_CTX); a module tells its own context by its type.
    virtual ~XBRW_CTX() = default;
    std::weak_ptr<ListWindow> window;
    QString alias;                   // the work area of the open table
    std::shared_ptr<rt::Grid> grid;  // may be empty (dialogs opened without a list)
    QString icon;                    // the window icon, reused by the record dialogs
    QString prefix;                  // module prefix ("CLI", "ACC", "MOV")
    QString singular;
    QString plural;
    QString seekSpec;
    Columns columns;
    QString exciseCode;    // CODACC of the register variant
    QString protocol;      // PROTO of the register variant
    RowFilter baseFilter;  // the filter in force when the list opened
    QString altPrefix;     // picture prefix of the filter dialog (register variant)
    // The row a record dialog opened on, as it was then (its bytes): a change that would
    // write over a field another workstation changed meanwhile, or a delete of a row changed
    // meanwhile, is refused. 0: no dialog open on a row.
    std::uint32_t loadedRecno = 0;
    std::string loadedRow;

    bool registerVariant() const { return !exciseCode.isEmpty(); }
    // The filter dialog's picture prefix: the alternative one when set.
    QString picturePrefix() const { return altPrefix.isEmpty() ? prefix : altPrefix; }
    void refreshGrid() const {
        if (grid) grid->refresh();
    }
};
using Context = std::shared_ptr<XBRW_CTX>;

}  // namespace lists
