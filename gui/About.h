#pragma once
#include <QDialog>

namespace gui {

// The "about" box: the program's logo, "&Sistema" for the system information and "&OK".
class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

// Shows the about box modal (PRG_INFO).
void PRG_INFO(QWidget* parent);

}  // namespace gui
