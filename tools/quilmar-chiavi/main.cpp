// Sets the cipher key and the default access code of an installation (see config/Keys.h).
#include <termios.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "config/KeysCommand.h"

namespace {

// The secret is typed without being shown when it comes from a terminal.
class HiddenInput {
  public:
    HiddenInput() : active_(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    ~HiddenInput() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }

  private:
    termios saved_{};
    bool active_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream in(stdin), out(stdout), err(stderr);
    HiddenInput hidden;
    return config::keysCommand(app.arguments().mid(1), in, out, err);
}
