#include "PartiesFixture.h"
#include "parties/PartyPickers.h"

namespace test {
namespace {

// Suppliers and customers of a register's movements: three of each, with the identifiers
// the customs files carry set in turn (excise number, VAT number, fiscal code only).
class PartyPickersTest : public PartiesTest {
  protected:
    void SetUp() override {
        PartiesTest::SetUp();
        parties::registerPartyPickers();
        appendRow("FORNITO", {{"CODFOR", 1},
                              {"DESFOR", "ROSSI"},
                              {"DESAGG", "PETROLI"},
                              {"ACCISA", "IT00ABC"},
                              {"PIVA", "11111111111"},
                              {"CITTA", "PARMA"},
                              {"PROV", "PR"}});
        appendRow("FORNITO", {{"CODFOR", 2}, {"DESFOR", "BIANCHI"}, {"PIVA", "22222222222"}});
        appendRow("FORNITO", {{"CODFOR", 3}, {"DESFOR", "VERDI"}, {"CODFISC", "VRDMRA"}});
        // Customer 12 has the company code "5": a typed customer code 5 is customer 5.
        appendRow("CLIENTI", {{"CODCLI", 5},
                              {"CODITTA", "D01"},
                              {"DESCLI", "NERI"},
                              {"VIA", "  VIA PO 2"},
                              {"CITTA", "REGGIO"},
                              {"PROV", "RE"},
                              {"PIVA", "55555555555"},
                              {"CODFISC", "NREFNC"}});
        appendRow("CLIENTI",
                  {{"CODCLI", 12}, {"CODITTA", "5"}, {"DESCLI", "GIALLI"}, {"CODFISC", "GLLMRA"}});
        appendRow("CLIENTI", {{"CODCLI", 20}, {"DESCLI", "AZZURRI"}});
    }

    static QString text(const rt::Value& v) { return rt::rtrim(v.text()); }
};

TEST_F(PartyPickersTest, LookupsByCode) {
    const struct {
        const char* function;
        const char* kind;
        int code;
        const char* expected;
    } cases[] = {
        {"SRC_NOM", "C", 1, "ROSSI"},
        {"SRC_NOM", "S", 12, "GIALLI"},
        {"SRC_NOM", "S", 1, ""},
        {"SRC_NOM", "G", 1, ""},
        {"SRC_NOM", "C", 0, ""},
        {"SRC_DES", "C", 1, "IT00ABC"},
        {"SRC_DES", "C", 2, ""},  // the excise number only, as stored
        {"SRC_DES", "S", 5, "55555555555"},
        {"SRC_DES", "S", 12, "GLLMRA"},
        {"SRC_DES", "S", 20, ""},
        {"SRC_CIT", "C", 1, "PARMA"},
        {"SRC_CIT", "S", 5, "REGGIO"},
        {"SRC_PRV", "C", 1, "PR"},
        {"SRC_PRV", "S", 5, "RE"},
        {"SRC_PRV", "S", 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.kind + " " + std::to_string(c.code));
        EXPECT_EQ(text(rt::callFunction(c.function, {rt::Value(c.kind), rt::Value(c.code)})),
                  c.expected);
    }
    EXPECT_EQ(text(rt::callFunction("SRC_CODITTA", {rt::Value(12)})), "5");
    EXPECT_EQ(text(rt::callFunction("SRC_CODITTA", {rt::Value(7)})), "");
    // A code field's text serves as well as its number.
    EXPECT_EQ(text(rt::callFunction("SRC_NOM", {rt::Value("S"), rt::Value("    20")})), "AZZURRI");
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(PartyPickersTest, TheCodePickerTakesAnExactCodeAndClearsOnZero) {
    // By name, as the movement dialogs call it: (type, code, name, identifier).
    rt::Args a = {rt::Value("C"), rt::Value(1), rt::Value(), rt::Value()};
    EXPECT_TRUE(rt::callFunctionOn("SELE_NOM", a).logical());
    EXPECT_EQ(a[1].number().toInt(), 1);
    EXPECT_EQ(text(a[2]), "ROSSI");
    EXPECT_EQ(text(a[3]), "IT00ABC");

    a = {rt::Value("S"), rt::Value(5), rt::Value(), rt::Value()};
    EXPECT_TRUE(rt::callFunctionOn("SELE_NOM", a).logical());
    EXPECT_EQ(text(a[2]), "NERI");
    EXPECT_EQ(text(a[3]), "55555555555");
    a = {rt::Value("S"), rt::Value(12), rt::Value(), rt::Value()};
    EXPECT_TRUE(rt::callFunctionOn("SELE_NOM", a).logical());
    EXPECT_EQ(text(a[3]), "GLLMRA");
    EXPECT_TRUE(picks.titles.isEmpty());

    // An empty code clears the name and the identifier; another movement type stands as it is.
    a = {rt::Value("S"), rt::Value(0), rt::Value("X"), rt::Value("Y")};
    EXPECT_TRUE(rt::callFunctionOn("SELE_NOM", a).logical());
    EXPECT_EQ(a[2].text(), "");
    EXPECT_EQ(a[3].text(), "");
    a = {rt::Value("G"), rt::Value(9), rt::Value("X"), rt::Value("Y")};
    EXPECT_TRUE(rt::callFunctionOn("SELE_NOM", a).logical());
    EXPECT_EQ(a[2].text(), "X");
    EXPECT_TRUE(picks.titles.isEmpty());

    // An unknown code opens the list: closed, the field keeps the focus and its values.
    a = {rt::Value("S"), rt::Value(99), rt::Value("X"), rt::Value("Y")};
    EXPECT_FALSE(rt::callFunctionOn("SELE_NOM", a).logical());
    EXPECT_EQ(a[1].number().toInt(), 99);
    EXPECT_EQ(a[2].text(), "X");
    ASSERT_EQ(picks.titles.size(), 1);
    // Chosen from the list: the row's values.
    picks.then([](lists::PickList& l) {
        l.grid().goTop();
        l.choose();
    });
    parties::Counterpart c{99, "X", "Y"};
    EXPECT_TRUE(parties::SELE_NOM("C", c));
    EXPECT_EQ(text(c.name), "BIANCHI");  // the first by name
    EXPECT_EQ(c.code, 2);
    EXPECT_EQ(c.identifier.trimmed(), "");  // a supplier's excise number as it is stored
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(PartyPickersTest, TheCustomerDialogShowsTheRowsByNameFromTheCode) {
    picks.then([this](lists::PickList& p) {
        EXPECT_EQ(p.windowTitle(), "Archivio Clienti - F1=Ins - F2=Mod - F3=Can");
        EXPECT_EQ(p.setup().widthPixels, 740);
        EXPECT_EQ(p.setup().heightPixels, 400);
        EXPECT_EQ(p.setup().fontPixels, 20);
        EXPECT_EQ(p.setup().icon, "CLI_ICO");
        rt::ListModel& m = p.grid().model();
        ASSERT_EQ(m.columnCount(), 13);
        QStringList headers;
        for (int c = 0; c < m.columnCount(); ++c) headers << m.column(c).header;
        EXPECT_EQ(headers, (QStringList{"Nominativo", "Codice", "Indirizzo", "Citta'", "Prov.",
                                        "CAP", "Partita IVA", "Codice Fiscale", "Telefono", "Fax",
                                        "Cellulare", "e-mail", "Sito Web"}));
        EXPECT_EQ(m.column(0).width, 35);
        EXPECT_EQ(m.column(1).align, rt::CellAlign::Right);
        // Opened on customer 5, in name order.
        EXPECT_EQ(m.order(), 2);
        EXPECT_EQ(m.cell(0), "NERI ");
        EXPECT_EQ(m.cell(1), "      5 ");
        EXPECT_EQ(m.cell(2), "VIA PO 2");
        EXPECT_EQ(allRows(p.grid(), 0), (QStringList{"AZZURRI", "GIALLI", "NERI"}));
        // The headers choose the tags: name, code, then each column's own number.
        const int tags[][2] = {{0, 2}, {1, 1}, {4, 5}, {12, 13}};
        for (const auto& t : tags) {
            p.grid().headerClick(t[0]);
            EXPECT_EQ(m.order(), t[1]) << t[0];
        }
        // F8 searches by name, through the dialog's search.
        forms.then([](FormSession& s) {
            EXPECT_EQ(s.form().title, "Ricerca Nominativi");
            s.type(0, "gia");
            s.press("&CERCA");
        });
        EXPECT_TRUE(p.key(Qt::Key_F8));
        EXPECT_EQ(cellOf(p.grid(), 0), "GIALLI");
        // F1 opens the customer's record dialog under its own title.
        forms.then([](FormSession&) {});
        EXPECT_TRUE(p.key(Qt::Key_F1));
        EXPECT_EQ(forms.titles().back(), "Nuovo Cliente");
        p.key(Qt::Key_Return);
    });
    parties::Counterpart c{5, "", ""};
    EXPECT_TRUE(parties::SELE_CLI(c));
    EXPECT_EQ(c.code, 12);
    EXPECT_EQ(text(c.name), "GIALLI");
    EXPECT_EQ(text(c.identifier), "GLLMRA");
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(PartyPickersTest, ClosedWithoutAChoiceTheFieldsStayAndTheResultIsTrue) {
    rt::Args a = {rt::Value(20), rt::Value("NAME"), rt::Value("ID")};
    QString openedOn;
    picks.then([&openedOn](lists::PickList& p) { openedOn = cellOf(p.grid(), 0); });
    EXPECT_TRUE(rt::callFunctionOn("SELE_CLI", a).logical());
    EXPECT_EQ(openedOn, "AZZURRI");
    EXPECT_EQ(a[0].number().toInt(), 20);
    EXPECT_EQ(a[1].text(), "NAME");
    EXPECT_EQ(a[2].text(), "ID");
    // Code 0 opens on the first row; a code not in the table on the last name.
    for (const auto& [code, expected] : {std::pair{0, "NERI"}, std::pair{77, "NERI"}}) {
        picks.then([&openedOn](lists::PickList& p) { openedOn = cellOf(p.grid(), 0); });
        parties::Counterpart c{code, "", ""};
        EXPECT_TRUE(parties::SELE_CLI(c));
        EXPECT_EQ(openedOn, expected) << code;
        EXPECT_EQ(c.code, code);
    }
}

// The supplier's identifier is its excise number, else its VAT number, else its fiscal code;
// only the fields given by name receive the choice.
TEST_F(PartyPickersTest, TheSupplierDialogTakesTheIdentifierInItsOrder) {
    const struct {
        int code;
        const char* identifier;
    } cases[] = {{1, "IT00ABC"}, {2, "22222222222"}, {3, "VRDMRA"}};
    for (const auto& c : cases) {
        picks.then([](lists::PickList& p) {
            EXPECT_EQ(p.windowTitle(), "Archivio Fornitori - F1=Ins - F2=Mod - F3=Can");
            EXPECT_EQ(p.setup().widthPixels, 900);
            EXPECT_EQ(p.setup().heightPixels, 408);
            EXPECT_EQ(p.grid().model().column(0).width, 44);
            p.doubleClick();
        });
        rt::Args a = {rt::Value(c.code), rt::Value(), rt::Value()};
        EXPECT_TRUE(rt::callFunctionOn("SELE_FOR", a).logical());
        EXPECT_EQ(a[0].number().toInt(), c.code);
        EXPECT_EQ(text(a[2]), c.identifier);
    }
    picks.then([](lists::PickList& p) {
        EXPECT_EQ(p.grid().model().cell(0), "ROSSI PETROLI");
        p.choose();
    });
    rt::Args onlyCode = {rt::Value(1)};
    EXPECT_TRUE(rt::callFunctionOn("SELE_FOR", onlyCode).logical());
    EXPECT_EQ(onlyCode.size(), 1u);
}

}  // namespace
}  // namespace test
