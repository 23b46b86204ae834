#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <deque>
#include <stdexcept>

#include "runtime/Decimal.h"
#include "runtime/Failure.h"
#include "runtime/WorkArea.h"
#include "shell/ErrorSys.h"
#include "support/TempDir.h"

namespace {

// The handler installed with a scripted dialog and a recorded end of the program.
class ErrorHandler : public ::testing::Test {
  protected:
    void SetUp() override {
        shell::ERRORSYS();
        shell::setStartupFinished(true);
        shell::setErrorView([this](const shell::ErrorDialogData& d) {
            shown.push_back(d);
            if (duringDialog) duringDialog();
            if (answers.empty()) return shell::ErrorChoice::Terminate;
            const auto a = answers.front();
            answers.pop_front();
            return a;
        });
        shell::setTerminateHook([this](int code) { exitCodes.push_back(code); });
        shell::setReleaseHook([this] { ++released; });
        rt::setNetErr(false);
    }
    void TearDown() override {
        shell::setErrorView(nullptr);
        shell::setReleaseHook(nullptr);
        // Never the real end of the program inside the test run.
        shell::setTerminateHook([](int) {});
        shell::setStartupFinished(false);
        rt::setFailureHandler(nullptr);
        rt::setNetErr(false);
    }

    static rt::ErrorInfo failure(const char* description, bool retry = false, bool dflt = false) {
        rt::ErrorInfo e;
        e.subsystem = "DBFCDX";
        e.subCode = 1010;
        e.description = QString::fromUtf8(description);
        e.fileName = "CLIENTI.DBF";
        e.canRetry = retry;
        e.canDefault = dflt;
        return e;
    }
    QString log() const {
        QFile f(dir.file("errore.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    test::TempDir dir;
    std::vector<shell::ErrorDialogData> shown;
    std::deque<shell::ErrorChoice> answers;
    std::function<void()> duringDialog;
    std::vector<int> exitCodes;
    int released = 0;
};

}  // namespace

TEST_F(ErrorHandler, DivisionByZeroGivesZeroAndShowsNothing) {
    rt::ErrorInfo e;
    e.kind = rt::ErrorInfo::Kind::DivisionByZero;
    e.subsystem = "BASE";
    e.canSubstitute = true;
    EXPECT_EQ(rt::handleFailure(e), rt::FailureChoice::Substitute);
    EXPECT_EQ(rt::Decimal::fromInt(7) / rt::Decimal::fromInt(0), rt::Decimal::fromInt(0));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(QFile::exists(dir.file("errore.log")));
}

TEST_F(ErrorHandler, RefusedOpensAndAppendLocksBecomeTheNetworkError) {
    struct Case {
        rt::ErrorInfo::Kind kind;
        int os;
        bool canDefault;
        bool silent;
    };
    using K = rt::ErrorInfo::Kind;
    const std::vector<Case> cases = {
        {K::OpenError, rt::OS_SHARING_VIOLATION, true, true},
        {K::OpenError, rt::OS_ACCESS_DENIED, true, true},
        {K::AppendLock, 0, true, true},
        {K::OpenError, 2, true, false},                          // file not found: reported
        {K::OpenError, rt::OS_SHARING_VIOLATION, false, false},  // may not be defaulted
        {K::AppendLock, 0, false, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        shown.clear();
        rt::setNetErr(false);
        answers = {shell::ErrorChoice::Continue};
        rt::ErrorInfo e = failure("Errore di apertura", false, cases[i].canDefault);
        e.kind = cases[i].kind;
        e.osCode = cases[i].os;
        const auto choice = rt::handleFailure(e);
        EXPECT_EQ(shown.empty(), cases[i].silent) << "case " << i;
        EXPECT_EQ(rt::netErr(), cases[i].silent) << "case " << i;
        if (cases[i].silent) {
            EXPECT_EQ(choice, rt::FailureChoice::Default) << "case " << i;
        }
    }
}

TEST_F(ErrorHandler, ButtonsFollowThePermissions) {
    for (bool retry : {false, true})
        for (bool dflt : {false, true}) {
            shown.clear();
            answers = {retry
                           ? shell::ErrorChoice::Retry
                           : (dflt ? shell::ErrorChoice::Continue : shell::ErrorChoice::Terminate)};
            rt::handleFailure(failure("Errore di lettura", retry, dflt));
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].canRetry, retry);
            EXPECT_EQ(shown[0].canDefault, dflt);
            EXPECT_EQ(shown[0].errorLine,
                      "ERRORE: Error DBFCDX/1010  Errore di lettura: CLIENTI.DBF");
            EXPECT_TRUE(shown[0].logPath.endsWith("/errore.log"));
            EXPECT_FALSE(shown[0].stack.isEmpty());
            EXPECT_TRUE(shown[0].stack[0].startsWith("Called from: "));
        }
}

TEST_F(ErrorHandler, ChoicesReturnToTheFailedOperation) {
    answers = {shell::ErrorChoice::Retry};
    EXPECT_EQ(rt::handleFailure(failure("x", true, true)), rt::FailureChoice::Retry);
    answers = {shell::ErrorChoice::Continue};
    EXPECT_EQ(rt::handleFailure(failure("x", true, true)), rt::FailureChoice::Default);
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_EQ(released, 0);

    // An operation that gives up on CONTINUA goes on with its default result.
    int attempts = 0;
    auto readRow = [&attempts]() -> QString {
        for (;;) {
            ++attempts;
            switch (rt::handleFailure(failure("Errore di lettura", true, true))) {
                case rt::FailureChoice::Retry:
                    continue;
                default:
                    return QString();
            }
        }
    };
    answers = {shell::ErrorChoice::Retry, shell::ErrorChoice::Continue};
    EXPECT_EQ(readRow(), QString());
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ErrorHandler, TerminaOrAnUnallowedChoiceEndsTheProgram) {
    answers = {shell::ErrorChoice::Terminate};
    rt::handleFailure(failure("x", true, true));
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_EQ(released, 1);

    // A dialog answer the permissions do not allow is no way out.
    exitCodes.clear();
    answers = {shell::ErrorChoice::Retry};
    rt::handleFailure(failure("x", false, false));
    EXPECT_EQ(exitCodes, std::vector<int>{1});

    // Closing the dialog (no answer) terminates too.
    exitCodes.clear();
    rt::handleFailure(failure("x", true, true));
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

TEST_F(ErrorHandler, AnErrorDuringStartUpEndsTheProgramWhateverIsChosen) {
    shell::setStartupFinished(false);
    for (auto choice : {shell::ErrorChoice::Retry, shell::ErrorChoice::Continue}) {
        exitCodes.clear();
        answers = {choice};
        rt::handleFailure(failure("x", true, true));
        EXPECT_EQ(exitCodes, std::vector<int>{1});
        EXPECT_EQ(shown.back().canRetry, true);  // the dialog was shown all the same
    }
}

TEST_F(ErrorHandler, AnErrorInsideTheDialogEndsAtOnce) {
    duringDialog = [] { rt::handleFailure(failure("nel dialogo")); };
    answers = {shell::ErrorChoice::Continue};
    rt::handleFailure(failure("primo", false, true));
    EXPECT_EQ(shown.size(), 1u);  // the second error showed no dialog
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_TRUE(log().contains("primo"));
    EXPECT_FALSE(log().contains("nel dialogo"));

    // A dialog that cannot be built ends the program as well.
    exitCodes.clear();
    shown.clear();
    duringDialog = [] { throw std::runtime_error("finestra"); };
    rt::handleFailure(failure("secondo", false, true));
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

TEST_F(ErrorHandler, TwoErrorsLeaveOnlyTheSecondReport) {
    answers = {shell::ErrorChoice::Continue, shell::ErrorChoice::Continue};
    rt::handleFailure(failure("Primo errore", false, true));
    EXPECT_TRUE(log().contains("Primo errore"));
    rt::handleFailure(failure("Secondo errore", false, true));
    const QString text = log();
    EXPECT_FALSE(text.contains("Primo errore"));
    EXPECT_TRUE(text.contains("   ERRORE: Error DBFCDX/1010  Secondo errore: CLIENTI.DBF\r\n"));
    EXPECT_TRUE(text.startsWith("Application\r\n===========\r\n"));
}

// The dialog then names no report to open: it says that the report was not written, and why.
TEST_F(ErrorHandler, AReportThatCannotBeWrittenStillShowsTheDialog) {
    // A folder in the way of the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("errore.log"));
    answers = {shell::ErrorChoice::Continue};
    EXPECT_EQ(rt::handleFailure(failure("x", false, true)), rt::FailureChoice::Default);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].logPath, QString());
    EXPECT_TRUE(shown[0].logUnwritten.startsWith(
        QString::fromUtf8("Il rapporto dell'errore non è stato scritto: il file ") +
        QDir::toNativeSeparators(dir.file("errore.log"))))
        << shown[0].logUnwritten.toStdString();
}

TEST_F(ErrorHandler, EscapedExceptionsAreReportedWithoutRetry) {
    answers = {shell::ErrorChoice::Continue};
    try {
        throw rt::Failure(failure("Errore di scrittura", true, true));
    } catch (...) {
        shell::reportEscaped(std::current_exception());
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].canRetry);
    EXPECT_TRUE(shown[0].canDefault);
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(log().contains("Errore di scrittura"));

    answers = {shell::ErrorChoice::Terminate};
    try {
        throw std::out_of_range("indice fuori limite");
    } catch (...) {
        shell::reportEscaped(std::current_exception());
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[1].canRetry);
    EXPECT_FALSE(shown[1].canDefault);
    EXPECT_EQ(shown[1].errorLine, "ERRORE: Error BASE/???  indice fuori limite");
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

TEST(ErrorCodes, LinuxErrorsInTheReportedNumbering) {
    EXPECT_EQ(rt::dosErrorCode(EAGAIN), rt::OS_SHARING_VIOLATION);
    EXPECT_EQ(rt::dosErrorCode(EBUSY), rt::OS_SHARING_VIOLATION);
    EXPECT_EQ(rt::dosErrorCode(EACCES), rt::OS_ACCESS_DENIED);
    EXPECT_EQ(rt::dosErrorCode(EPERM), rt::OS_ACCESS_DENIED);
    EXPECT_EQ(rt::dosErrorCode(ENOENT), ENOENT);
}
