#pragma once
#include <QDialog>

#include "lists/PickList.h"

namespace gui {

class GridView;

// The modal dialog of a pick list: centred, sized in percent of the main window, the grid
// filling it, the list's keys, double click and popup.
class PickListDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PickListDialog(lists::PickList& list, QWidget* parent = nullptr);
    ~PickListDialog() override;
    GridView* gridView() const { return grid_; }

  private:
    lists::PickList& list_;
    GridView* grid_ = nullptr;
};

// Installs the Qt host of the pick lists.
void installPickListHost();

}  // namespace gui
