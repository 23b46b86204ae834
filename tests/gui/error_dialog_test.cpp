/*
 * Tests of the error dialog: which choice buttons appear for each mix of retry and default
 * permissions, what text and call list it shows, which choice each button gives, and what the
 * report button does when the log can be opened, when no program opens it, and when it was never
 * written. Every dialog is built from dialogData, so the expected texts below are that function's
 * fixed values. The report and desktop openers are replaced inside the last test and reset before
 * it ends.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "gui/DesktopOpen.h"
#include "gui/ErrorDialog.h"
#include "support/ScriptedUi.h"

namespace {

// Only the two permissions vary; the error line, the two calls and the log path stay fixed, so
// later tests compare against exactly these strings.
shell::ErrorDialogData dialogData(bool retry, bool dflt) {
    shell::ErrorDialogData d;
    d.errorLine = "ERRORE: Error DBFCDX/1010  Errore di lettura: CLIENTI.DBF";
    d.stack = {"Called from: Clienti.cpp => CLI_BRW(120)", "Called from: main.cpp => main(12)"};
    d.canRetry = retry;
    d.canDefault = dflt;
    d.logPath = "/tmp/x/errore.log";
    return d;
}

// The choice buttons from left to right (the report button stands apart, beside the text).
QStringList choiceButtons(const QDialog& dlg) {
    // Sorting by left edge gives the order seen on screen rather than creation order; the showLog
    // button is dropped because it sits beside the text.
    auto buttons = dlg.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](auto* a, auto* b) { return a->geometry().left() < b->geometry().left(); });
    QStringList out;
    for (auto* b : buttons)
        if (b->objectName() != "showLog") out << b->text();
    return out;
}

// Matches the full caption, mnemonic ampersand included; gives nullptr when no button has that
// text.
QPushButton* button(const QDialog& dlg, const QString& text) {
    for (auto* b : dlg.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

TEST(ErrorDialog, ButtonsFollowThePermissions) {
    struct Case {
        bool retry, dflt;
        QStringList expected;
    };
    // The four cases cover every combination; TERMINA leads each list and is checked to be the
    // default button.
    const std::vector<Case> cases = {
        {false, false, {"&TERMINA"}},
        {true, false, {"&TERMINA", "&RIPROVA"}},
        {false, true, {"&TERMINA", "&CONTINUA"}},
        {true, true, {"&TERMINA", "&RIPROVA", "&CONTINUA"}},
    };
    for (const auto& c : cases) {
        gui::ErrorDialog dlg(dialogData(c.retry, c.dflt));
        EXPECT_EQ(choiceButtons(dlg), c.expected) << c.retry << c.dflt;
        ASSERT_NE(button(dlg, "Mostra errore.log"), nullptr);
        EXPECT_TRUE(button(dlg, "&TERMINA")->isDefault());
    }
}

TEST(ErrorDialog, ShowsTheErrorAndTheCalls) {
    gui::ErrorDialog dlg(dialogData(true, true));
    EXPECT_EQ(dlg.windowTitle(), "Report Errore");
    EXPECT_EQ(dlg.size(), QSize(400, 292));
    auto* text = dlg.findChild<QLabel*>("errorText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "ERRORE: Error DBFCDX/1010  Errore di lettura: CLIENTI.DBF");
    EXPECT_NE(text->frameShape(), QFrame::NoFrame);
    auto* list = dlg.findChild<QListWidget*>("stackList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Called from: Clienti.cpp => CLI_BRW(120)");
    // Everything lies inside the dialog.
    for (auto* w : dlg.findChildren<QWidget*>())
        if (w->parentWidget() == &dlg) {
            // Only direct children are checked, because a nested widget's geometry is relative to
            // its own parent.
            EXPECT_TRUE(dlg.rect().contains(w->geometry())) << w->metaObject()->className();
        }
}

TEST(ErrorDialog, EachButtonGivesItsChoice) {
    struct Case {
        const char* button;
        shell::ErrorChoice choice;
    };
    for (const auto& c : {Case{"&TERMINA", shell::ErrorChoice::Terminate},
                          Case{"&RIPROVA", shell::ErrorChoice::Retry},
                          Case{"&CONTINUA", shell::ErrorChoice::Continue}}) {
        gui::ErrorDialog dlg(dialogData(true, true));
        dlg.show();
        button(dlg, c.button)->click();
        EXPECT_EQ(dlg.choice(), c.choice) << c.button;
        EXPECT_FALSE(dlg.isVisible()) << c.button;
    }
    // Closed without a choice: the program ends.
    gui::ErrorDialog dlg(dialogData(true, true));
    dlg.show();
    // Rejecting without a click leaves the choice at Terminate, as when the window is closed.
    dlg.reject();
    EXPECT_EQ(dlg.choice(), shell::ErrorChoice::Terminate);
}

TEST(ErrorDialog, ShowingTheReportKeepsTheDialogOpen) {
    QStringList opened;
    // The opener records the path instead of launching anything, so the click can be checked
    // through opened.
    gui::ErrorDialog::setReportOpener([&opened](const QString& p) { opened << p; });
    gui::ErrorDialog dlg(dialogData(false, false));
    dlg.show();
    button(dlg, "Mostra errore.log")->click();
    EXPECT_EQ(opened, QStringList{"/tmp/x/errore.log"});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.choice(), shell::ErrorChoice::Terminate);
    gui::ErrorDialog::setReportOpener(nullptr);

    // Without a program for text files the user learns where the log is.
    test::ScriptedUi ui;
    // With the report opener reset, the click reaches the desktop opener; returning false makes
    // the dialog alert with the log's location, and opened growing to 2 shows that it was asked
    // once.
    gui::setDesktopOpener([&opened](const QString& p) {
        opened << p;
        return false;
    });
    button(dlg, "Mostra errore.log")->click();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(ui.texts("alert"), QStringList{"Nessun programma disponibile per aprire il file.\r"
                                             "Il rapporto dell'errore si trova in\r"
                                             "/tmp/x/errore.log"});
    gui::setDesktopOpener({});

    // A report that could not be written is said, never opened.
    shell::ErrorDialogData unwritten = dialogData(false, false);
    unwritten.logPath.clear();
    unwritten.logUnwritten = QStringLiteral("Il rapporto dell'errore non è stato scritto: …");
    gui::ErrorDialog none(unwritten);
    // Clearing the scripted UI first means only the alert from this click is compared.
    ui.clear();
    button(none, "Mostra errore.log")->click();
    // opened staying at 2 shows that neither opener ran when logPath is empty and logUnwritten
    // carries the message.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(ui.texts("alert"), QStringList{unwritten.logUnwritten});
}
