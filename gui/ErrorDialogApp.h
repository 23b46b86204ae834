#pragma once
#include <QApplication>

namespace gui {

// The program's application object: a failure or exception escaping an event handler reaches
// the error handler instead of ending the program unreported.
class GuardedApplication : public QApplication {
    Q_OBJECT
  public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace gui
