#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "PartiesFixture.h"
#include "runtime/Form.h"
#include "support/AtOnce.h"
#include "xbase/Table.h"

namespace test {
namespace {

const QString kValidVat = QStringLiteral("12345678903");
const QString kWrongVat = QStringLiteral("12345678901");  // wrong check digit

TEST_F(PartiesTest, BothTablesAreCreatedWithTheirFieldsAndFourteenTagsAndCounted) {
    struct Expected {
        QString table;
        int fields;
        const char* first;
        const char* last;
        const char* tag14;
    };
    for (const Expected& e : {Expected{"FORNITO", 18, "ACCISA", "SALDO", "ACCISA"},
                              Expected{"CLIENTI", 23, "CODITTA", "DESPAG", "CODITTA"}}) {
        SCOPED_TRACE(e.table.toStdString());
        auto t = shared(e.table);
        ASSERT_EQ(t->fieldCount(), e.fields);
        EXPECT_EQ(t->fields().front().name, e.first);
        EXPECT_EQ(t->fields().back().name, e.last);
        ASSERT_EQ(t->tagCount(), 14);
        EXPECT_EQ(t->tagInfo(14).name, "VORKEL014");
        EXPECT_EQ(t->tagInfo(14).keyExpr, e.tag14);
    }
    for (const char* name : {"FOR_BRW", "CLI_BRW"}) EXPECT_TRUE(rt::hasFunction(name)) << name;
    for (const char* prefix : {"FOR", "CLI", "FRR_", "CLL_"})
        EXPECT_TRUE(lists::hasGet(prefix)) << prefix;

    addSupplier(1, "ROSSI");
    appendRow("CLIENTI", {{"CODCLI", 1}, {"DESCLI", "BIANCHI"}});
    appendRow("CLIENTI", {{"CODCLI", 2}, {"DESCLI", "VERDI"}});
    ui.answer(true);
    data::IND_DBF();
    const QString report = ui.texts("info").join("\n");
    EXPECT_TRUE(report.contains("2 CLIENTI")) << report.toStdString();
    EXPECT_TRUE(report.contains("1 FORNITORI")) << report.toStdString();
}

// The first supplier of an empty table gets code 1; a blank excise number takes the VAT number.
TEST_F(PartiesTest, ANewSupplierGetsTheNextCodeAndItsVatNumberAsExciseNumber) {
    auto list = openList("FOR_BRW");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->windowTitle().startsWith("Fornitori"));
    for (int i = 0; i < 2; ++i) {
        forms.then([i](FormSession& s) {
            EXPECT_EQ(s.form().pages, QStringList{" Anagrafica Fornitore "});
            EXPECT_EQ(s.shown("CODICE").trimmed(), QString::number(i + 1));
            EXPECT_FALSE(s.enabled(s.field("CODICE")));
            // The name is required: an empty one keeps the focus.
            EXPECT_TRUE(s.enter(s.field("RAGIONE SOCIALE")));
            EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
            s.type("RAGIONE SOCIALE", i == 0 ? "petroli srl" : "GAS SPA");
            s.type("PARTITA IVA", i == 0 ? kValidVat : QString());
            if (i == 1) s.type("CODICE ACCISA", "IT00ABC");
            EXPECT_TRUE(s.press("&SALVA"));
            EXPECT_FALSE(s.isOpen());
        });
        list->press(1);
    }
    EXPECT_EQ(ui.texts("info"), (QStringList{"Fornitore Salvato !", "Fornitore Salvato !"}));
    EXPECT_EQ(stored("FORNITO", "CODFOR", 1, "DESFOR"), "PETROLI SRL");
    EXPECT_EQ(stored("FORNITO", "CODFOR", 1, "ACCISA"), kValidVat);
    EXPECT_EQ(stored("FORNITO", "CODFOR", 2, "ACCISA"), "IT00ABC");
    EXPECT_EQ(parties::nextSupplierCode(), 3);
}

// Another workstation saved the code the dialog showed: the save draws the next one and says so.
TEST_F(PartiesTest, ACodeTakenMeanwhileIsDrawnAgainAndTheUserIsTold) {
    addSupplier(1, "ROSSI");
    auto list = openList("FOR_BRW");
    forms.then([this](FormSession& s) {
        EXPECT_EQ(s.shown("CODICE").trimmed(), "2");
        s.type("RAGIONE SOCIALE", "NERI");
        addSupplier(2, "ALTRA POSTAZIONE");
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    EXPECT_EQ(ui.texts("info"),
              QStringList{"Fornitore Salvato con il Codice 3 !\nIl Codice 2 è stato assegnato "
                          "nel frattempo da un'altra postazione."});
    EXPECT_EQ(stored("FORNITO", "CODFOR", 3, "DESFOR"), "NERI");
    EXPECT_EQ(stored("FORNITO", "CODFOR", 2, "DESFOR"), "ALTRA POSTAZIONE");
}

TEST_F(PartiesTest, ModifyKeepsTheCodeTheBalancesAndTheWebSiteTheDialogDoesNotShow) {
    appendRow("FORNITO", {{"CODFOR", 7},
                          {"DESFOR", "ROSSI"},
                          {"ACCISA", "IT00OWN"},
                          {"WEB", "www.rossi.it"},
                          {"SALDO", rt::Value(rt::Decimal::fromInt(150))}});
    auto list = openList("FOR_BRW");
    forms.then([](FormSession& s) {
        EXPECT_EQ(s.form().title, "Modifica Fornitore");
        s.type("TELEFONO", "0521 123456");
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    list->press(2);
    EXPECT_EQ(stored("FORNITO", "CODFOR", 7, "TELEFONO"), "0521 123456");
    EXPECT_EQ(stored("FORNITO", "CODFOR", 7, "WEB"), "www.rossi.it");
    EXPECT_EQ(stored("FORNITO", "CODFOR", 7, "ACCISA"), "IT00OWN");
    EXPECT_EQ(stored("FORNITO", "CODFOR", 7, "SALDO"), "150");
}

// The duplicate warning of a VAT number or fiscal code, answered No and Yes, on both tables.
TEST_F(PartiesTest, ADuplicateVatNumberOrFiscalCodeAsksAndNoKeepsTheFocus) {
    appendRow("FORNITO", {{"CODFOR", 1},
                          {"DESFOR", "ROSSI"},
                          {"DESAGG", "E FIGLI"},
                          {"PIVA", kValidVat},
                          {"VIA", "VIA ROMA 1"},
                          {"CITTA", "PARMA"},
                          {"PROV", "PR"},
                          {"CAP", "43100"}});
    appendRow("CLIENTI", {{"CODCLI", 4}, {"DESCLI", "BIANCHI"}, {"CODFISC", "RSSMRA85T10A562S"}});
    const QString supplierText =
        "Attenzione: Partita IVA 12345678903 già presente in archivio !\n"
        "Codice Fornitore: 1\nROSSI E FIGLI\nVIA ROMA 1\n43100  PARMA  PR\nConfermi ugualmente ?";
    const QString customerText =
        "Attenzione: Codice Fiscale RSSMRA85T10A562S già presente in archivio !\n"
        "Codice Cliente: 4\nBIANCHI\nConfermi ugualmente ?";
    struct Case {
        std::function<bool()> check;
        bool answer;
        QString title, text;
    };
    const Case cases[] = {
        {[] { return parties::FOR_PIVA(kValidVat, 2); }, false, "Controllo Partita IVA",
         supplierText},
        {[] { return parties::FOR_PIVA(" " + kValidVat, 2); }, true, "Controllo Partita IVA",
         supplierText},
        {[] { return parties::CLI_CF("RSSMRA85T10A562S", 9); }, false, "Controllo Codice Fiscale",
         customerText},
        {[] { return parties::CLI_CF("RSSMRA85T10A562S", 9); }, true, "Controllo Codice Fiscale",
         customerText},
    };
    for (const Case& c : cases) {
        ui.clear();
        ui.answer(c.answer);
        EXPECT_EQ(c.check(), c.answer);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].kind, "yesno");
        EXPECT_EQ(ui.boxes()[0].title, c.title);
        EXPECT_EQ(ui.boxes()[0].text, c.text);
    }
    // The record's own value raises nothing; neither does an empty one.
    ui.clear();
    EXPECT_TRUE(parties::FOR_PIVA(kValidVat, 1));
    EXPECT_TRUE(parties::FOR_CF("", 2));
    EXPECT_TRUE(parties::CLI_CF("RSSMRA85T10A562S", 4));
    EXPECT_TRUE(ui.boxes().empty());

    // A wrong check digit confirmed, then a duplicate confirmed: accepted. The wrong digit
    // refused: no second box.
    appendRow("FORNITO", {{"CODFOR", 2}, {"DESFOR", "VERDI"}, {"PIVA", kWrongVat}});
    ui.answers({true, true});
    EXPECT_TRUE(parties::FOR_PIVA(kWrongVat, 3));
    EXPECT_EQ(ui.texts("yesno").size(), 2);
    ui.clear();
    ui.answer(false);
    EXPECT_FALSE(parties::FOR_PIVA(kWrongVat, 3));
    EXPECT_EQ(ui.texts("yesno").size(), 1);
}

// The duplicate found behind the record's own row, which comes first in the tag.
TEST_F(PartiesTest, ADuplicateAfterTheRecordsOwnRowIsStillFound) {
    appendRow("CLIENTI", {{"CODCLI", 1}, {"DESCLI", "PRIMO"}, {"PIVA", kValidVat}});
    appendRow("CLIENTI", {{"CODCLI", 2}, {"DESCLI", "SECONDO"}, {"PIVA", kValidVat}});
    ui.answer(false);
    EXPECT_FALSE(parties::CLI_PIVA(kValidVat, 1));
    EXPECT_TRUE(ui.texts("yesno").value(0).contains("Codice Cliente: 2\nSECONDO\n"));
}

TEST_F(PartiesTest, TheVatCheckOfTheDialogKeepsTheFocusOnNo) {
    addSupplier(1, "ROSSI", kValidVat);
    auto list = openList("FOR_BRW");
    forms.then([](FormSession& s) {
        s.type("RAGIONE SOCIALE", "NERI");
        const int vat = s.field("PARTITA IVA");
        s.type(vat, kValidVat);
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        EXPECT_EQ(s.focused(), vat);
        s.type(vat, kValidVat);
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_TRUE(s.press("&SALVA"));
    });
    ui.answers({false, true});
    list->press(1);
    EXPECT_EQ(ui.texts("yesno").size(), 2);
    EXPECT_EQ(stored("FORNITO", "CODFOR", 2, "PIVA"), kValidVat);
}

TEST_F(PartiesTest, TheAddressLinesOfACustomer) {
    struct Case {
        const char* second;
        const char* vat;
        const char* fiscalCode;
        const char* phone;
        parties::AddressLines lines;
    };
    const Case cases[] = {
        {"E FIGLI",
         "",
         "RSSMRA85T10A562S",
         "0521 1",
         {"ROSSI SRL", "E FIGLI", "VIA ROMA 1", "43100  PARMA  PR",
          "Codice Fiscale: RSSMRA85T10A562S"}},
        {"E FIGLI",
         "12345678903",
         "RSSMRA85T10A562S",
         "",
         {"ROSSI SRL", "E FIGLI", "VIA ROMA 1", "43100  PARMA  PR", "Partita IVA: 12345678903"}},
        {"",
         "12345678903",
         "",
         " 0521 1 ",
         {"ROSSI SRL", "VIA ROMA 1", "43100  PARMA  PR", "Partita IVA: 12345678903",
          "Tel. 0521 1"}},
        {"  ", "", "", "", {"ROSSI SRL", "VIA ROMA 1", "43100  PARMA  PR", "", ""}},
    };
    for (const Case& c : cases) {
        parties::CustomerBuffer b = parties::customerModule().blank();
        b.ADESCLI = " ROSSI SRL  ";
        b.ADESAGG = c.second;
        b.AVIA = "VIA ROMA 1     ";
        b.ACAP = "43100";
        b.ACITTA = "PARMA ";
        b.APROV = "PR";
        b.APIVA = c.vat;
        b.ACODFISC = c.fiscalCode;
        b.ATELEFONO = c.phone;
        EXPECT_EQ(parties::CLI_DATI(b), c.lines) << c.second << "/" << c.vat;
    }
}

TEST_F(PartiesTest, ThePickListsFillTheDocumentsFields) {
    appendRow("FORNITO", {{"CODFOR", 3}, {"DESFOR", "ROSSI"}, {"CODFISC", "RSSMRA85T10A562S"}});
    parties::SupplierPick s;
    EXPECT_TRUE(parties::FOR_SEL("3", s));  // an exact code is taken at once
    EXPECT_EQ(s.ACODFOR, 3);
    EXPECT_EQ(rt::rtrim(s.ADESFOR), "ROSSI");
    EXPECT_EQ(rt::rtrim(s.ACFPIVA), "RSSMRA85T10A562S");

    appendRow("CLIENTI", {{"CODCLI", 5},
                          {"CODITTA", "D01"},
                          {"DESCLI", "BIANCHI"},
                          {"VIA", "VIA PO 2"},
                          {"CITTA", "PARMA"},
                          {"PROV", "PR"},
                          {"CAP", "43100"},
                          {"PIVA", kValidVat},
                          {"DES1", "CANTIERE"},
                          {"CODPAG", 12},
                          {"DESPAG", "RIMESSA DIRETTA"}});
    appendRow("CLIENTI", {{"CODCLI", 6}, {"CODITTA", "D02"}, {"DESCLI", "VERDI"}});
    parties::CustomerBlock c;
    EXPECT_TRUE(parties::CLI_SEL("D01", c));
    EXPECT_EQ(c.ACODCLI, 5);
    EXPECT_EQ(c.ACODPAG, 12);
    EXPECT_EQ(c.ASRCPAG, "   12");
    EXPECT_EQ(rt::rtrim(c.ADESPAG), "RIMESSA DIRETTA");
    EXPECT_EQ(rt::rtrim(c.ADES1), "CANTIERE");
    EXPECT_EQ(rt::rtrim(c.ACFPIVA), kValidVat);
    EXPECT_EQ(c.NCL[3], "Partita IVA: " + kValidVat);

    // Nothing picked: the block stays.
    picks.then([](lists::PickList& l) { l.closeWindow(); });
    EXPECT_FALSE(parties::CLI_CHG(c));
    EXPECT_EQ(c.ACODCLI, 5);
    // Another customer picked from the list.
    picks.then([](lists::PickList& l) {
        l.grid().model().goBottom();  // D02 in the order of the company code
        l.choose();
    });
    EXPECT_TRUE(parties::CLI_CHG(c));
    EXPECT_EQ(c.ACODCLI, 6);
    EXPECT_EQ(c.NCL[0], "VERDI");
    EXPECT_EQ(c.ACODPAG, 0);
}

// Two pages; the payment code is taken by the payment-term pick list called by name.
TEST_F(PartiesTest, TheCustomerDialogSavesBothPages) {
    rt::registerFunction("PAG_SEL", [](rt::Args& fields) {
        fields[0] = rt::Value("    7");
        fields[1] = rt::Value("RIBA 30 GG");
        return rt::Value(true);
    });
    auto list = openList("CLI_BRW");
    forms.then([](FormSession& s) {
        EXPECT_EQ(s.form().pages, (QStringList{" Anagrafica Cliente ", " Luogo Destinazione "}));
        s.type("RAGIONE SOCIALE", "BIANCHI");
        s.type("SITO WEB", "www.bianchi.it");
        s.type("CODICE DITTA", "d01");
        const int des1 = s.field("CODICE DITTA") + 2;  // after the code
        EXPECT_EQ(s.form().fields[des1].page, 1);
        s.type(des1, "CANTIERE NORD");
        s.type(des1 + 3, "7");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(s.shown(des1 + 4).trimmed(), "RIBA 30 GG");
        EXPECT_TRUE(s.press("&SALVA"));
    });
    list->press(1);
    EXPECT_EQ(ui.texts("info"), QStringList{"Cliente Salvato !"});
    EXPECT_EQ(stored("CLIENTI", "CODCLI", 1, "CODITTA"), "D01");
    EXPECT_EQ(stored("CLIENTI", "CODCLI", 1, "WEB"), "www.bianchi.it");
    EXPECT_EQ(stored("CLIENTI", "CODCLI", 1, "DES1"), "CANTIERE NORD");
    EXPECT_EQ(stored("CLIENTI", "CODCLI", 1, "CODPAG"), "7");
    EXPECT_EQ(stored("CLIENTI", "CODCLI", 1, "DESPAG"), "RIBA 30 GG");
    rt::unregisterFunction("PAG_SEL");
}

TEST_F(PartiesTest, TheOlderPickListsOpenTheDialogsWithTheirTitles) {
    addSupplier(1, "ROSSI");
    data::Table t(parties::kSupplierTable);
    auto context = std::make_shared<lists::XBRW_CTX>();
    context->alias = t.alias();
    context->prefix = "FRR_";
    context->singular = "Fornitore";
    const struct {
        QString prefix;
        lists::RecordMode mode;
        QString title;
    } cases[] = {{"FRR_", lists::RecordMode::Modify, "Modifica Fornitore"},
                 {"FRR_", lists::RecordMode::View, "Mostra Fornitore"},
                 {"CLL_", lists::RecordMode::New, "Nuovo Cliente"}};
    for (const auto& c : cases) {
        lists::GetRequest r;
        r.mode = c.mode;
        r.context = context;
        EXPECT_TRUE(lists::callGet(c.prefix, r));
        EXPECT_EQ(forms.titles().back(), c.title);
    }
}

// Two workstations save new suppliers at the same moment, 200 each: every code is given once.
TEST_F(PartiesTest, TwoProcessesSavingSuppliersAtOnceGetDistinctCodes) {
    constexpr int kEach = 200;
    const char* names[] = {"PRIMO", "SECONDO"};
    for (int status : test::runAtOnce(2, [&](int who) {
             data::Table t(parties::kSupplierTable);
             auto context = std::make_shared<lists::XBRW_CTX>();
             context->alias = t.alias();
             context->prefix = "FOR";
             context->singular = "Fornitore";
             for (int i = 0; i < kEach; ++i) {
                 parties::SupplierBuffer b = parties::supplierModule().blank();
                 b.ACODFOR = static_cast<int>(parties::nextSupplierCode());
                 b.ADESFOR = QString::fromLatin1(names[who]);
                 if (!parties::saveNewSupplier(context, b, true)) return 2;
             }
             return 0;
         }))
        EXPECT_EQ(status, 0);
    auto t = shared(parties::kSupplierTable);
    std::vector<qint64> codes;
    t->forEach(
        [&](xbase::Table& row) { codes.push_back(static_cast<qint64>(row.fieldNumber(1))); });
    std::sort(codes.begin(), codes.end());
    std::vector<qint64> expected(2 * kEach);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(t->verifyIndex(), "");
}

}  // namespace
}  // namespace test
