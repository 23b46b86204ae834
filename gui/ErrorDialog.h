#pragma once
#include <QDialog>
#include <functional>

#include "shell/ErrorSys.h"

class QPushButton;

namespace gui {

// "Report Errore": the error text, the calls active when it arose, and the choices the error
// allows: "&TERMINA" always, "&RIPROVA" when it may be retried, "&CONTINUA" when the
// operation may give up with its default result. "Mostra errore.log" opens the report in the
// desktop's text editor and leaves the dialog open; a report that could not be written is said.
class ErrorDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ErrorDialog(const shell::ErrorDialogData& data, QWidget* parent = nullptr);

    // Terminate until the user picks another button; closing the dialog terminates.
    shell::ErrorChoice choice() const { return choice_; }

    // How the report is opened; by default (and after nullptr) the desktop's text editor.
    static void setReportOpener(std::function<void(const QString&)> opener);

  private:
    QPushButton* addChoice(const QString& text, shell::ErrorChoice choice, int left);
    shell::ErrorChoice choice_ = shell::ErrorChoice::Terminate;
};

// Shows the dialog for every error the handler reports, and lists the widget classes in use
// for the report.
void installErrorDialog();

}  // namespace gui
