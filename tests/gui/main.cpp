#include <gtest/gtest.h>
#include <QApplication>

// The main of the widget tests: a QApplication on Qt's offscreen platform unless a display
// was chosen, so they run on machines without one.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
