#include <gtest/gtest.h>

#include "lists/Dialogs.h"
#include "runtime/Globals.h"
#include "support/FormDriver.h"
#include "support/ReadableQt.h"
#include "support/ScriptedUi.h"

using rt::Decimal;
using rt::Form;
using test::FormDriver;
using test::FormSession;

namespace {

// A record dialog as a table module builds it: buffer fields editable in modes 1 and 2,
// required code and description, a quantity, a date, a switch enabling a field.
struct Buffer {
    int ACODCCA = 0;
    QString ADESCCA = QString(50, ' ');
    Decimal AKG;
    rt::Date ADATA;
    bool AFLAG = false;
    QString ANOTE = QString(20, ' ');
    int ATIPO = 1;
    QString AMEMO = "Riga 1\n";
};

struct RecordDialog {
    Buffer buf;
    int mode;
    std::vector<int> saves;
    lists::DialogFrame frame;

    explicit RecordDialog(int m) : mode(m) {
        frame = lists::DIALOG(
            60, 20, "Nuovo Causale", "", "CCA", {" Causali Carico "}, lists::recordMode(mode), {},
            [this] { return saves.push_back(1), true; },
            [this] { return saves.push_back(2), true; });
        auto editable = [this] { return mode < 3; };
        auto p = frame.parent();
        lists::SAYGET(1, "CODICE", 100, rt::bind(buf.ACODCCA), 60, p, rt::PC_COD, editable,
                      [this] { return buf.ACODCCA != 0; });
        lists::SAYGET(2, "DESCRIZIONE", 100, rt::bind(buf.ADESCCA), 300, p, "@!", editable,
                      [this] { return !buf.ADESCCA.trimmed().isEmpty(); });
        lists::SAYGET(3, "QUANTITA'", 100, rt::bind(buf.AKG), 100, p, rt::PC_IMP, editable);
        lists::SAYGET(4, "DATA", 100, rt::bind(buf.ADATA), 80, p, {}, editable);
        rt::FormField flag;
        flag.kind = rt::FormField::Kind::Check;
        flag.label = "Note";
        flag.caption = "Note";
        flag.value = rt::bind(buf.AFLAG);
        flag.when = editable;
        frame.form().addField(flag);
        lists::SAYGET(6, "TESTO", 100, rt::bind(buf.ANOTE), 150, p, "XXXXX",
                      [this] { return mode < 3 && buf.AFLAG; });
        rt::FormField memo;
        memo.kind = rt::FormField::Kind::Memo;
        memo.label = "ANNOTAZIONI";
        memo.value = rt::bind(buf.AMEMO);
        frame.form().addField(memo);
        rt::FormField kind;
        kind.kind = rt::FormField::Kind::Combo;
        kind.label = "TIPO";
        kind.items = QStringList{"Interno", "Esterno"};
        kind.value = rt::bind(buf.ATIPO);
        frame.form().addField(kind);
    }
    int show() { return rt::showForm(frame.form()); }
};

class RecordDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::PC_COD = "@E 999,999";
        rt::PC_IMP = "@E 999,999,999.99";
    }
    FormDriver driver;
    test::ScriptedUi ui;
};

TEST_F(RecordDialogTest, ACompleteRecordIsSaved) {
    RecordDialog d(1);
    driver.then([](FormSession& s) {
        EXPECT_TRUE(s.type("CODICE", "12"));
        EXPECT_EQ(s.leave(), Form::Leave::Done);
        EXPECT_EQ(s.shown("CODICE"), "     12");
        s.type("DESCRIZIONE", "acquisto");
        s.type("QUANTITA'", "1234.5");  // either mark starts the decimals
        s.type("DATA", "29022024");
        EXPECT_TRUE(s.press("&SALVA"));  // completes the date being edited first
        EXPECT_FALSE(s.isOpen());
    });
    EXPECT_EQ(d.show(), 1);
    EXPECT_EQ(d.saves, std::vector<int>{1});
    EXPECT_EQ(d.buf.ACODCCA, 12);
    EXPECT_EQ(d.buf.ADESCCA.trimmed(), "ACQUISTO");
    EXPECT_EQ(d.buf.ADESCCA.size(), 50);
    EXPECT_EQ(d.buf.AKG, Decimal::parseOrZero("1234.5"));
    EXPECT_EQ(d.buf.ADATA, rt::Date::fromYmd(2024, 2, 29));
}

TEST_F(RecordDialogTest, BadInputIsRefusedAndNothingSaved) {
    RecordDialog d(1);
    d.buf.AKG = Decimal::fromInt(7);
    driver.then([this](FormSession& s) {
        // A required code: 0 counts as empty and keeps the focus.
        s.enter(s.field("CODICE"));
        EXPECT_EQ(s.leave(), Form::Leave::Invalid);
        EXPECT_EQ(s.focused(), s.field("CODICE"));
        EXPECT_FALSE(s.press("&SALVA"));
        // Letters into a number and digits past its template are refused.
        EXPECT_FALSE(s.type("CODICE", "1a2b3c4d5e6f7"));
        EXPECT_EQ(s.shown("CODICE"), "123456");
        EXPECT_EQ(s.leave(), Form::Leave::Done);
        // A date that does not exist: refused and told, the focus stays on what was typed.
        s.type("DATA", "31042024");
        EXPECT_EQ(s.leave(), Form::Leave::BadEntry);
        EXPECT_EQ(ui.texts("alert"), QStringList{"Data non valida !"});
        EXPECT_EQ(s.focused(), s.field("DATA"));
        EXPECT_EQ(s.shown("DATA"), "31-04-2024");
        EXPECT_FALSE(s.press("&SALVA"));
        s.editor()->home();
        s.type("DATA", "30");
        EXPECT_EQ(s.leave(), Form::Leave::Done);
        // Typing past the template: five characters, no more.
        s.set(s.field("Note"), rt::Value(true));
        EXPECT_FALSE(s.type("TESTO", "abcdefgh"));
        EXPECT_EQ(s.shown("TESTO"), "abcde");
        EXPECT_EQ(s.leave(), Form::Leave::Done);
        // The description, never visited, is still empty: no save, and the focus goes there.
        EXPECT_FALSE(s.press("&SALVA"));
        EXPECT_TRUE(s.isOpen());
        EXPECT_EQ(s.focused(), s.field("DESCRIZIONE"));
        EXPECT_TRUE(s.press("&ESCI"));
    });
    EXPECT_EQ(d.show(), 0);
    EXPECT_TRUE(d.saves.empty());
    EXPECT_EQ(d.buf.ADATA, rt::Date::fromYmd(2024, 4, 30));
    EXPECT_EQ(d.buf.ANOTE, QString("abcde").leftJustified(20));
    EXPECT_EQ(d.buf.AKG, Decimal::fromInt(7));
}

// A text that came other than by typing (filled in from elsewhere) with a character the
// tables cannot hold is not saved as '?': the save is refused, naming the field and the
// character, and the field takes the focus.
TEST_F(RecordDialogTest, TextTheTablesCannotHoldIsNotSaved) {
    RecordDialog d(2);
    d.buf.ACODCCA = 3;
    d.buf.ADESCCA = QString::fromUtf8("PREZZO IN €").leftJustified(50);
    d.buf.AMEMO = QString::fromUtf8("caffe\u0300\n");  // an accent never composed
    driver.then([](FormSession& s) {
        EXPECT_FALSE(s.press("&AGGIORNA"));
        EXPECT_EQ(s.focused(), s.field("DESCRIZIONE"));
        s.type("DESCRIZIONE", "prezzo in euro");
        EXPECT_FALSE(s.press("&AGGIORNA"));  // the memo next
        EXPECT_TRUE(s.isOpen());
        EXPECT_TRUE(s.press("&ESCI"));
    });
    EXPECT_EQ(d.show(), 0);
    EXPECT_TRUE(d.saves.empty());
    EXPECT_EQ(ui.texts("alert"),
              QStringList({QString::fromUtf8("Il campo \"DESCRIZIONE\" contiene il carattere \"€\" "
                                             "(U+20AC), che gli archivi non possono registrare."),
                           QString::fromUtf8("Il campo \"ANNOTAZIONI\" contiene il carattere "
                                             "\"\u0300\" (U+0300), che gli archivi non possono "
                                             "registrare.")}));
}

TEST_F(RecordDialogTest, WhenConditionsFollowModeAndOtherFields) {
    RecordDialog view(4);
    driver.then([](FormSession& s) {
        for (const char* label : {"CODICE", "DESCRIZIONE", "DATA", "Note"})
            EXPECT_FALSE(s.enabled(s.field(label))) << label;
        EXPECT_FALSE(s.type("CODICE", "1"));
        EXPECT_EQ(s.buttons(), QStringList{"&ESCI"});
    });
    view.show();
    EXPECT_EQ(view.buf.ACODCCA, 0);

    RecordDialog edit(2);
    driver.then([](FormSession& s) {
        const int note = s.field("TESTO");
        EXPECT_FALSE(s.enabled(note));
        const int before = s.refreshes();
        EXPECT_EQ(s.set(s.field("Note"), rt::Value(true)), Form::Leave::Done);
        EXPECT_GT(s.refreshes(), before);  // the host re-evaluates every when-condition
        EXPECT_TRUE(s.enabled(note));
        EXPECT_EQ(s.shown("TIPO"), "Interno");
        s.set(s.field("TIPO"), rt::Value(2));
        EXPECT_EQ(s.shown("TIPO"), "Esterno");
        // A memo takes text of any length after what it holds.
        EXPECT_TRUE(s.type("ANNOTAZIONI", QString(300, 'x')));
        EXPECT_EQ(s.leave(), Form::Leave::Done);
    });
    edit.show();
    EXPECT_TRUE(edit.buf.AFLAG);
    EXPECT_EQ(edit.buf.ATIPO, 2);
    EXPECT_EQ(edit.buf.AMEMO, "Riga 1\n" + QString(300, 'x'));
}

}  // namespace
