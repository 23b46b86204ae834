#pragma once
#include <QObject>
#include <QPointer>
#include <memory>

#include "shell/Menu.h"

class QMdiArea;
class QMenu;
class QMenuBar;

namespace gui {

// Renders a menu model on a menu bar: one pop-up per model pop-up, items with their picture,
// prompt and shortcut hint. Enabling conditions are evaluated each time a pop-up opens;
// choosing an item runs the model's action.
class MenuView : public QObject {
    Q_OBJECT
  public:
    explicit MenuView(QMenuBar* bar);

    // Replaces what the bar shows by model.
    void install(shell::MenuItem model);
    const shell::MenuItem& model() const { return *model_; }

    // A model pop-up as a menu of its own (list screens and the bar's context menus).
    static QMenu* buildPopup(const std::shared_ptr<const shell::MenuItem>& model,
                             const shell::MenuItem& popup, QWidget* parent);
    // The child area whose windows the window menu lists (the frame's).
    static void setChildArea(QMdiArea* area);

  private:
    QPointer<QMenuBar> bar_;
    std::shared_ptr<const shell::MenuItem> model_;
};

}  // namespace gui
