#include <gtest/gtest.h>

#include <QPushButton>
#include <stdexcept>

#include "gui/Guard.h"
#include "runtime/Failure.h"
#include "shell/ErrorSys.h"
#include "support/TempDir.h"

namespace {

// A handler that fails inside a signal reaches the error handler, and the signal returns to
// its sender normally.
TEST(SignalGuard, AFailingHandlerIsReportedAndTheSignalReturns) {
    test::TempDir dir;  // the report's errore.log
    std::vector<QString> shown;
    shell::setStartupFinished(true);
    shell::setErrorView([&shown](const shell::ErrorDialogData& d) {
        shown.push_back(d.errorLine);
        return shell::ErrorChoice::Continue;
    });
    shell::setTerminateHook([](int) {});

    QPushButton button;
    int calls = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, gui::guard([&calls] {
        ++calls;
        throw std::runtime_error("gestore fallito");
    }));
    bool checkedArg = false;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     gui::guard([&checkedArg](bool checked) { checkedArg = !checked; }));
    button.click();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(checkedArg);  // the other handler ran too, with the signal's argument
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("gestore fallito")) << shown[0].toStdString();

    shell::setErrorView(nullptr);
    shell::setStartupFinished(false);
    rt::setFailureHandler(nullptr);
}

}  // namespace
