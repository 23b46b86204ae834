// The configuration dialog on screen, worked with the keyboard only: every page reached with
// Ctrl+Tab, the fields in the order they are seen, drop-downs opened from the keyboard, and
// no control over another or outside its page.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "config/ConfigDialog.h"
#include "config/ConfigEdit.h"
#include "config/Helpers.h"
#include "gui/FormDialog.h"
#include "runtime/Registry.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// A key pressed and released on the widget holding the focus (a check box turns on the
// release).
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    if (QApplication::focusWidget() == w) {
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(w, &release);
    }
    QApplication::processEvents();
}

class ConfigDialogKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        config::setPrinterSource({[] {
                                      return QStringList({"Laser", "Matrice"});
                                  },
                                  [] { return QStringLiteral("Laser"); }});
        cf = config::buildConfigForm(edit);
        dialog = std::make_unique<gui::FormDialog>(*cf.form);
        cf.form->attach(dialog->view());
        dialog->show();
        dialog->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        cf.form->detach();
        dialog.reset();
        config::setPrinterSource({});
    }

    // The setting of the field, or the caption of the button, holding the focus.
    QString focusName() const {
        QWidget* w = QApplication::focusWidget();
        for (const auto& [name, i] : cf.fields)
            if (dialog->fieldWidget(i) == w) return name;
        for (size_t i = 0; i < cf.form->buttons.size(); ++i)
            if (dialog->buttonWidget(int(i)) == w) return cf.form->buttons[i].caption;
        return QStringLiteral("?");
    }
    // Enter from field to field until the focus reaches a button or stays where it is.
    QStringList enterThrough() {
        QStringList met{focusName()};
        for (int i = 0; i < 40 && dialog->currentField() >= 0; ++i) {
            key(Qt::Key_Return);
            if (focusName() == met.last()) break;
            met << focusName();
        }
        return met;
    }

    test::TempDir dir;
    test::ScriptedUi ui;
    config::ConfigEdit edit;
    config::ConfigForm cf;
    std::unique_ptr<gui::FormDialog> dialog;
};

TEST_F(ConfigDialogKeys, EveryPageIsReachedWithCtrlTabAndEnterGoesThroughItInOrder) {
    QStringList expected[] = {
        {"C_RAG1", "C_RAG2", "C_VIA", "C_CITTA", "C_PROV", "C_CAP", "C_PIVA", "C_CF", "C_TEL",
         "C_FAX", "C_EMAIL", "C_WEB", "&SALVA"},
        {"C_CBRIG", "C_CBCOL", "C_CBTOP", "C_CBLEFT", "C_CBWW", "C_CBHH", "C_CBLDES", "C_ELEFAT",
         "C_ASSDAS", "C_PULT", "C_OPER", "C_PSWD", "&SALVA"},
        {"C_CODUTE", "C_CODSED", "C_PROG", "C_EDIUSER", "C_EDIPASS", "C_FIVER", "C_CODUFF",
         "C_TIPRIC", "C_CODNAZ", "..."},
        {"C_CAUTRA", "C_ASPBENI", "C_PORTO", "C_MEZZO"},
        {"C_DASATB1", "C_DASATB2", "C_IMPRE1", "C_IMPRE2", "C_IMPRE3", "C_FIRMA", "C_DASCOP",
         "&SALVA"},
        {"C_FATSTD", "C_STDINT", "C_STDEMF", "C_STDQTA", "C_STDPRE", "C_STDIMP", "C_STAIVA",
         "C_FATPER", "&SALVA"},
        {"C_PRINT", "C_DASWIN", "C_STADAS", "&SALVA"},
        {"C_TMREGNUM", "C_TMCAUFAT", "C_TMCAUNOT", "C_TMINCCAU", "C_TMCONCLI", "C_TMCONFAT",
         "C_TMCONNOT", "C_TMCONIVA", "C_TMCONCAS", "C_EXPORT", "&SALVA"},
    };
    for (int page = 0; page < 8; ++page) {
        ASSERT_EQ(dialog->folder()->currentIndex(), page);
        QStringList met = enterThrough();
        // The transport means keeps the focus until it holds M, D or V.
        if (page == 3) {
            EXPECT_EQ(met.last(), "C_MEZZO");
            EXPECT_FALSE(ui.texts("alert").isEmpty());
            key(Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
            met.removeLast();
            met += enterThrough();
            expected[page] << "C_DESVET1"
                           << "C_DESVET2"
                           << "C_NOTE1"
                           << "C_NOTE2"
                           << "C_FATCOP"
                           << "C_IVACON"
                           << "&SALVA";
        }
        // The first button after the fields: "..." on the pages that have one.
        EXPECT_EQ(met, expected[page]) << "page " << page;
        key(Qt::Key_Tab, Qt::ControlModifier);
    }
    EXPECT_EQ(dialog->folder()->currentIndex(), 0);
    EXPECT_EQ(focusName(), "C_RAG1");
    key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialog->folder()->currentIndex(), 7);
    EXPECT_EQ(focusName(), "C_TMREGNUM");
}

TEST_F(ConfigDialogKeys, ChecksTurnWithSpaceAndDropDownsOpenFromTheKeyboard) {
    key(Qt::Key_PageUp, Qt::ControlModifier);  // the printer page from the last
    key(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(dialog->folder()->currentIndex(), 6);
    ASSERT_EQ(focusName(), "C_PRINT");
    key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_TRUE(edit.logical("C_PRINT"));
    for (const char* next : {"C_FATOLI", "C_EMIA", "C_PORA"}) {
        key(Qt::Key_Return);
        EXPECT_EQ(focusName(), next);
    }
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);  // the default printer (blank) and the two installed
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
    key(Qt::Key_Down);  // a closed drop-down takes the arrows: the next printer
    EXPECT_EQ(edit.text("C_PORA"), "Laser");
    key(Qt::Key_Return);
    EXPECT_EQ(focusName(), "C_EMIC");

    // The two document layouts: Space on one turns the other.
    key(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(focusName(), "C_FATSTD");
    key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    auto* positioned = qobject_cast<QCheckBox*>(dialog->fieldWidget(cf.field("C_FATPER")));
    EXPECT_TRUE(positioned->isChecked());
    EXPECT_FALSE(dialog->fieldWidget(cf.field("C_STDINT"))->isEnabled());
    key(Qt::Key_Return);
    EXPECT_EQ(focusName(), "C_FATPER");
}

// A picker that shows its list in a window of its own: once a row is chosen, Enter goes on
// from the code's field, wherever the focus was while the list was up.
TEST_F(ConfigDialogKeys, EnterGoesOnFromTheCodeAfterAPickList) {
    rt::registerFunction(QStringLiteral("SELE_RIC"), [](rt::Args& a) {
        QDialog list;
        auto* choice = new QPushButton(QStringLiteral("Scegli"), &list);
        QObject::connect(choice, &QPushButton::clicked, &list, &QDialog::accept);
        QTimer::singleShot(0, choice, [choice] {
            choice->setFocus();
            choice->click();
        });
        list.exec();
        a[0] = rt::Value(QStringLiteral("C"));
        a[1] = rt::Value(QStringLiteral("CANCELLAZIONE"));
        return rt::Value(true);
    });
    key(Qt::Key_Tab, Qt::ControlModifier);
    key(Qt::Key_Tab, Qt::ControlModifier);
    while (focusName() != QLatin1String("C_TIPRIC")) key(Qt::Key_Tab);
    key(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    key(Qt::Key_Return);
    rt::unregisterFunction(QStringLiteral("SELE_RIC"));
    dialog->activateWindow();  // back from the list
    QApplication::processEvents();
    EXPECT_EQ(edit.text("C_DESRIC"), QStringLiteral("CANCELLAZIONE").leftJustified(50));
    EXPECT_EQ(focusName(), "C_CODNAZ");
}

TEST_F(ConfigDialogKeys, NoControlLiesOverAnotherOrOutsideItsPage) {
    for (int page = 0; page < 8; ++page) {
        dialog->folder()->setCurrentIndex(page);
        QApplication::processEvents();
        QWidget* pageWidget = dialog->folder()->widget(page);
        struct Placed {
            QString name;
            QRect r;
        };
        std::vector<Placed> placed;
        for (QWidget* w : pageWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || w->inherits("QGroupBox")) continue;
            QString name = w->metaObject()->className();
            if (auto* l = qobject_cast<QLabel*>(w)) name += " " + l->text();
            if (auto* b = qobject_cast<QAbstractButton*>(w)) name += " " + b->text();
            placed.push_back({name, w->geometry()});
            EXPECT_TRUE(pageWidget->rect().contains(w->geometry()))
                << "page " << page << ": " << name.toStdString() << " outside the page";
        }
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i].r.intersects(placed[j].r))
                    << "page " << page << ": " << placed[i].name.toStdString() << " over "
                    << placed[j].name.toStdString() << " " << placed[i].r.x() << ","
                    << placed[i].r.y() << " " << placed[i].r.width() << "x" << placed[i].r.height()
                    << " / " << placed[j].r.x() << "," << placed[j].r.y() << " "
                    << placed[j].r.width() << "x" << placed[j].r.height();
    }
}

}  // namespace
