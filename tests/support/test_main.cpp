#include <QCoreApplication>
#include <gtest/gtest.h>

// The main of every test executable that does not bring its own: Qt Core needs an
// application object for its event loop, timers and locale.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
