#include <QApplication>

#include "gui/MainFrame.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return gui::MAIN();
}
