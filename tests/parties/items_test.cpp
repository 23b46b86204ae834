#include <QFile>

#include "config/Settings.h"
#include "excise/tables/Registers.h"
#include "lists/Brw.h"
#include "lists/TableModel.h"
#include "parties/Items.h"
#include "parties/PartiesFixture.h"
#include "print/PrinterSystem.h"
#include "support/AtOnce.h"

using rt::operator""_dec;

namespace test {
namespace {

// The item dialog's pickers of other subsystems, as stand-ins called by name: each records
// its call and answers as the test says.
struct StandIn {
    QStringList calls;
    bool answer = true;
    QString code, description;  // left in the fields on a pick when not empty
};

class ItemTest : public PartiesTest {
  protected:
    void SetUp() override {
        PartiesTest::SetUp();
        rt::PC_QTA = QStringLiteral("@E 999,999,999.999");
        rt::PC_PU = QStringLiteral("@E 999,999.9999");
        rt::PC_OLI = QStringLiteral("@E 99,999.999");
        parties::registerItems();
        data::GEN_DBF();
        for (auto& [name, standIn] : standIns_) {
            StandIn* s = &standIn;
            rt::registerFunction(name, [s, name](rt::Args& a) {
                s->calls << (name + QLatin1Char(':') +
                             rt::alltrim(a.empty() ? QString() : a[0].toString()));
                if (s->answer && !s->code.isEmpty()) {
                    a.resize(std::max<std::size_t>(a.size(), 2));
                    a[0] = name == QLatin1String("IVA_SEL") ? rt::Value(s->code.toInt())
                                                            : rt::Value(s->code);
                    a[1] = rt::Value(s->description);
                }
                return rt::Value(s->answer);
            });
        }
        ui.clear();
    }
    void TearDown() override {
        for (auto& [name, standIn] : standIns_) rt::unregisterFunction(name);
        PartiesTest::TearDown();
    }

    StandIn& standIn(const QString& name) { return standIns_[name]; }

    void addItem(const QString& code, const QString& description, const QString& unit,
                 std::vector<std::pair<QString, rt::Value>> more = {}) {
        std::vector<std::pair<QString, rt::Value>> values = {
            {"CODART", code}, {"DESART", description}, {"UM", unit}};
        for (auto& v : more) values.push_back(v);
        appendRow(parties::kItemTable, values);
    }

    // The stored rows, "CODART|DESART" in physical order.
    QStringList rows() {
        QStringList out;
        data::Table t(parties::kItemTable);
        t->selectTag(0);
        for (t->goTop(); !t->eof(); t->skip(1))
            out << rt::alltrim(t->get("CODART").text()) + "|" +
                       rt::alltrim(t->get("DESART").text());
        return out;
    }

    std::shared_ptr<lists::ListScreen> openItems() {
        rt::callFunction("ART_BRW");
        return frame.lastList();
    }

    std::map<QString, StandIn> standIns_{{"IVA_SEL", {}}, {"SELE_ENE", {}}, {"SELE_TDC", {}}};
};

TEST_F(ItemTest, StockValuesByUnitOnExactDecimals) {
    struct Case {
        const char* unit;
        const char *ini, *car, *sca, *kgcf, *ltcf, *cost;
        const char *qt, *kg, *lt, *value;
    };
    const Case cases[] = {
        // 20 pieces of 0.9 kg and 1 l: 18 kg, 20 litres, worth 20 × the cost.
        {"PZ", "5", "20", "5", "0.9", "1", "3.1415", "20", "18", "20", "62.83"},
        // The litres of pieces are rounded to 3 decimals before the cost: 0.4995 is 0.5 l.
        {"PZ", "0", "1.5", "0", "0.333", "0.333", "1.01", "1.5", "0.5", "0.5", "0.51"},
        {"pz", "0", "7", "0", "1.25", "0.5", "1", "7", "8.75", "3.5", "3.5"},  // unit in capitals
        {"LT", "100.5", "0", "0.25", "0", "0", "1.3333", "100.25", "0", "100.25", "133.66"},
        // Kilograms are worth nothing: the value is computed on litres.
        {"KG", "10", "5", "2.5", "0", "0", "99.9999", "12.5", "12.5", "0", "0"},
        {"NR", "1", "1", "0", "1", "1", "5", "2", "0", "0", "0"},
        {"LT", "0", "0", "4", "0", "0", "1.5", "-4", "0", "-4", "-6"},  // issued beyond stock
    };
    int n = 0;
    for (const Case& c : cases) {
        addItem(QStringLiteral("ART%1").arg(++n), "PROVA", c.unit,
                {{"INIQT", rt::Decimal::parseOrZero(c.ini)},
                 {"CARQT", rt::Decimal::parseOrZero(c.car)},
                 {"SCAQT", rt::Decimal::parseOrZero(c.sca)},
                 {"KGCF", rt::Decimal::parseOrZero(c.kgcf)},
                 {"LTCF", rt::Decimal::parseOrZero(c.ltcf)},
                 {"PRCOS", rt::Decimal::parseOrZero(c.cost)}});
    }
    data::Table t(parties::kItemTable);
    t->selectTag(0);
    t->goTop();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.car);
        EXPECT_EQ(parties::ESI_QT(*t), rt::Decimal::parseOrZero(c.qt));
        EXPECT_EQ(parties::ESI_KG(*t), rt::Decimal::parseOrZero(c.kg));
        EXPECT_EQ(parties::ESI_LT(*t), rt::Decimal::parseOrZero(c.lt));
        EXPECT_EQ(parties::ESI_IMP(t.alias()), rt::Decimal::parseOrZero(c.value));
        t->skip(1);
    }
    // By name, over an alias; past the end of the table nothing is counted.
    EXPECT_EQ(rt::callFunction("ESI_QT", {rt::Value(t.alias())}).number(), rt::Decimal());
    t->goTop();
    EXPECT_EQ(rt::callFunction("ESI_KG", {rt::Value(t.alias())}).number(), "18"_dec);
}

TEST_F(ItemTest, TypesLabelsAndNotes) {
    EXPECT_EQ(parties::ART_TIPO().labels,
              (QStringList{"Carb. Agricolo", "Carb. Autotrazione", "Oli Lubrificanti", "Altro"}));
    EXPECT_EQ(parties::ART_CATE("O"), "Oli Lubrificanti");
    EXPECT_EQ(parties::ART_CATE("X"), "X");
    EXPECT_EQ(parties::ART_CATE(" "), " ");

    addItem("OLIO5W30", "OLIO MOTORE", "PZ", {{"NOTE", "  Conforme ACEA C3  "}});
    addItem("GASOLIO", "GASOLIO", "LT");
    EXPECT_EQ(parties::SRC_NOTEART("OLIO5W30"), "Conforme ACEA C3");
    EXPECT_EQ(parties::SRC_NOTEART(" OLIO5W30 "), "Conforme ACEA C3");
    EXPECT_EQ(parties::SRC_NOTEART("GASOLIO"), "");
    EXPECT_EQ(parties::SRC_NOTEART("OLIO"), "");  // a prefix is no item
    EXPECT_EQ(parties::SRC_NOTEART("NESSUNO"), "");
    EXPECT_EQ(rt::callFunction("SRC_NOTEART", {rt::Value("OLIO5W30")}).text(), "Conforme ACEA C3");
    EXPECT_TRUE(rt::openAreas().empty());
}

TEST_F(ItemTest, SaveWithoutExciseCodeBlanksTheRegisterLinkAndNeverTheCounters) {
    addItem("GASOLIO", "GASOLIO AGRICOLO", "LT",
            {{"INIQT", "100"_dec}, {"MEDCOS", "1.2"_dec}, {"IMPCOS", "120"_dec}});
    parties::ItemBuffer b = parties::itemModule().blank();
    {
        data::Table t(parties::kItemTable);
        t->goTop();
        parties::itemModule().load(b, *t);
    }
    b.ACODACC = "IT00ABC";
    b.APROTO = "P1";
    b.ATIPREG = "F";
    b.AANNO = "2024";
    b.ACODENE = "GASOLIO";
    b.ACODNC = "27102011";
    b.ATDCCAR = "DAS";
    b.ATDCSCA = "FAT";
    b.ACAUCAR = 12;
    b.ACAUSCA = 34;
    b.AINIQT = "5"_dec;  // never written by the dialog
    b.AMEDCOS = "9"_dec;
    auto field = [](const char* name) {
        data::Table t(parties::kItemTable);
        t->goTop();
        return rt::alltrim(t->get(name).toString());
    };
    {
        data::Table t(parties::kItemTable);
        t->goTop();
        ASSERT_TRUE(t.lockRow());
        parties::ART_REPL(t.alias(), b);
        t->commit();
        t->unlock();
    }
    EXPECT_EQ(field("PROTO"), "P1");
    EXPECT_EQ(field("CAUSCA"), "34");
    EXPECT_EQ(field("INIQT"), "100");
    EXPECT_EQ(field("MEDCOS"), "1.2");

    b.ACODACC = QString(13, ' ');
    {
        data::Table t(parties::kItemTable);
        t->goTop();
        ASSERT_TRUE(t.lockRow());
        parties::ART_REPL(t.alias(), b);
        t->commit();
        t->unlock();
    }
    for (const char* name :
         {"CODACC", "PROTO", "TIPREG", "ANNO", "CODENE", "CODNC", "TDCCAR", "TDCSCA"})
        EXPECT_EQ(field(name), "") << name;
    EXPECT_EQ(field("CAUCAR"), "0");
    EXPECT_EQ(field("CAUSCA"), "0");
    EXPECT_EQ(field("DESART"), "GASOLIO AGRICOLO");
    EXPECT_EQ(field("IMPCOS"), "120");
}

TEST_F(ItemTest, PickerTakesACodeAtOnceAndOpensOnADescriptionPrefix) {
    addItem("ZZ1", "BENZINA", "LT", {{"CODIVA", 22}, {"PRVEN", "1.85"_dec}, {"CODNC", "27101245"}});
    addItem("A10", "OLIO IDRAULICO", "PZ", {{"LTCF", "5"_dec}, {"KGCF", "4.5"_dec}});
    addItem("A20", "OLIO MOTORE", "PZ", {{"INIQT", "12"_dec}});
    addItem("B1", "GASOLIO", "LT");

    QString code = " ZZ1 ", description;
    parties::ItemPick pick;
    EXPECT_TRUE(parties::ART_SEL(&code, &description, false, &pick));
    EXPECT_TRUE(picks.titles.isEmpty());
    EXPECT_EQ(rt::alltrim(code), "ZZ1");
    EXPECT_EQ(rt::alltrim(description), "BENZINA");
    EXPECT_EQ(pick.ACODIVA, 22);
    EXPECT_EQ(pick.APRVEN, "1.85"_dec);
    EXPECT_EQ(rt::alltrim(pick.ADASENE), "27101245");

    // A description prefix in lower case: the list opens on the first description at or after
    // it, in description order, and Enter picks.
    QString openedOn, stock;
    picks.then([&](lists::PickList& p) {
        openedOn = cellOf(p.grid(), 1);
        p.grid().goDown();
        stock = cellOf(p.grid(), 3);
        EXPECT_EQ(p.grid().model().cell(2), " PZ");
        p.key(Qt::Key_Return);
    });
    code = "olio";
    ASSERT_TRUE(parties::ART_SEL(&code, nullptr, false, &pick));
    EXPECT_EQ(picks.titles, QStringList{"Archivio Prodotti - F1=Ins - F2=Mod - F3=Can"});
    EXPECT_EQ(rt::alltrim(openedOn), "OLIO IDRAULICO");
    EXPECT_EQ(rt::alltrim(stock), "12,000");
    EXPECT_EQ(rt::alltrim(code), "A20");
    EXPECT_EQ(rt::alltrim(pick.AUM), "PZ");

    // Past the last description the list opens on the last row; closed, nothing is picked.
    picks.then([&](lists::PickList& p) { openedOn = cellOf(p.grid(), 1); });
    code = "ZUCCHERO";
    EXPECT_FALSE(parties::ART_SEL(&code, &description));
    EXPECT_EQ(rt::alltrim(openedOn), "OLIO MOTORE");
    EXPECT_EQ(code, "ZUCCHERO");

    // Optional and empty: accepted without a list; not optional, the list opens.
    const int shown = picks.titles.size();
    code = "   ";
    EXPECT_TRUE(parties::ART_SEL(&code, &description, true));
    EXPECT_EQ(picks.titles.size(), shown);
    EXPECT_FALSE(parties::ART_SEL(&code, &description, false));
    EXPECT_EQ(picks.titles.size(), shown + 1);
    EXPECT_TRUE(rt::openAreas().empty());

    // By name, as the documents call it.
    rt::Args args{rt::Value("B1"), rt::Value(), rt::Value(false)};
    EXPECT_TRUE(rt::callFunctionOn("ART_SEL", args).logical());
    EXPECT_EQ(rt::alltrim(args[1].text()), "GASOLIO");
    EXPECT_EQ(rt::alltrim(args[3].text()), "LT");
}

TEST_F(ItemTest, ListWindowColumnsOrderSearchAndPriceListButton) {
    addItem("Z9", "ADDITIVO", "PZ", {{"TIPART", "O"}, {"INIQT", "3"_dec}});
    addItem("A1", "GASOLIO", "LT", {{"TIPART", "A"}, {"INIQT", "1500.5"_dec}});
    addItem("M5", "BENZINA", "LT", {{"TIPART", "Q"}});
    auto list = openItems();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "ARCHIVIO PRODOTTI");
    rt::ListModel& m = list->grid().model();
    QStringList headers;
    for (int c = 0; c < 5; ++c) headers << m.column(c).header;
    EXPECT_EQ(headers, (QStringList{"Codice", "Descrizione", "Tipologia", "U.M.", "Giacenza"}));
    // Description order; the type's label, or the code itself when it is not in the table.
    EXPECT_EQ(allRows(list->grid(), 1), (QStringList{"ADDITIVO", "BENZINA", "GASOLIO"}));
    EXPECT_EQ(allRows(list->grid(), 2), (QStringList{"Oli Lubrificanti", "Q", "Carb. Agricolo"}));
    m.goTop();
    EXPECT_EQ(m.cell(3), " PZ");
    list->grid().goBottom();
    EXPECT_EQ(m.cell(4), "      1.500,500 ");
    list->grid().headerClick(0);
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 1);

    // Buttons: the seven of the pattern and the price list.
    ASSERT_TRUE(list->button(8));
    EXPECT_EQ(list->button(8)->caption, "Listino  ");
    EXPECT_EQ(list->button(8)->tooltip, "Listino Prezzi");
    EXPECT_EQ(list->button(1)->tooltip, "[F1] Nuovo Prodotto");

    // The search seeks the code in capitals, whatever the order on screen.
    list->grid().headerClick(1);
    forms.then([](FormSession& s) {
        EXPECT_EQ(s.form().title, "Ricerca Prodotto");
        EXPECT_TRUE(s.type(s.field("Prodotto da ricercare:"), "m5"));
        EXPECT_TRUE(s.press("&CERCA"));
    });
    list->key(Qt::Key_F8);
    EXPECT_EQ(cellOf(list->grid(), 0), "M5");
    EXPECT_EQ(lists::selectedTag(list->context()->alias), 1);
    // Past the last code: the last row.
    forms.then([](FormSession& s) {
        EXPECT_TRUE(s.type(s.field("Prodotto da ricercare:"), "ZZZ"));
        EXPECT_TRUE(s.press("&CERCA"));
    });
    list->key(Qt::Key_F8);
    EXPECT_EQ(cellOf(list->grid(), 0), "Z9");
}

TEST_F(ItemTest, NewItemFromTheListWithValidationsAndADuplicateCode) {
    addItem("GASOLIO", "GASOLIO AGRICOLO", "LT");
    standIn("IVA_SEL").code = "22";
    standIn("IVA_SEL").description = "IVA ORDINARIA 22%";
    auto list = openItems();
    ASSERT_TRUE(list);
    forms.then([this](FormSession& s) {
        EXPECT_EQ(s.form().title, "Nuovo Prodotto");
        EXPECT_EQ(s.form().pages, (QStringList{" Anagrafica Prodotto ", " Descrizione in Fattura ",
                                               " Registro Accise "}));
        // The counters are shown, never edited.
        EXPECT_FALSE(s.enabled(s.field("PROTOCOLLO N.")));
        EXPECT_TRUE(s.type("CODICE", "gasolio"));
        EXPECT_EQ(rt::alltrim(s.shown("CODICE")), "GASOLIO");
        EXPECT_TRUE(s.type("DESCRIZIONE", "gasolio autotrazione"));
        EXPECT_EQ(s.set(s.field("TIPOLOGIA"), rt::Value("Carb. Autotrazione")),
                  rt::Form::Leave::Done);
        // The unit is required: left empty, it keeps the focus.
        EXPECT_TRUE(s.enter(s.field("UNITA' DI MISURA")));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        EXPECT_TRUE(s.type("UNITA' DI MISURA", "lt"));
        EXPECT_TRUE(s.type("CODICE I.V.A.", "22"));
        EXPECT_TRUE(s.type("PREZZO VENDITA ", "1,789"));
        const int memo = s.field("NOTE");
        EXPECT_EQ(s.set(memo, rt::Value("Nota in fattura")), rt::Form::Leave::Done);
        EXPECT_TRUE(s.press("&SALVA"));
        EXPECT_FALSE(s.isOpen());
    });
    EXPECT_TRUE(list->key(Qt::Key_F1));
    EXPECT_EQ(standIn("IVA_SEL").calls, QStringList{"IVA_SEL:22"});
    // A code already in use is a second row.
    EXPECT_EQ(rows(), (QStringList{"GASOLIO|GASOLIO AGRICOLO", "GASOLIO|GASOLIO AUTOTRAZIONE"}));
    data::Table t(parties::kItemTable);
    t->goTo(2);
    EXPECT_EQ(t->get("TIPART").text(), "C");
    EXPECT_EQ(t->get("UM").text(), "LT");
    EXPECT_EQ(t->get("CODIVA").number(), "22"_dec);
    EXPECT_EQ(t->get("PRVEN").number(), "1.789"_dec);
    EXPECT_EQ(parties::SRC_NOTEART("GASOLIO"), "");  // the first row holds the code
    EXPECT_EQ(rt::alltrim(t->get("NOTE").text()), "Nota in fattura");
}

TEST_F(ItemTest, RegisterPageFillsTheLinkFromTheRegisterAndBlanksIt) {
    excise::registerRegisters();
    data::GEN_DBF();
    appendRow(excise::kRegisterTable, {{"CODACC", "IT00ABC"},
                                       {"PROTO", "P1"},
                                       {"TIPREG", "F"},
                                       {"ANNO", "2024"},
                                       {"CODENE", "GASOLIO"},
                                       {"DESACC", "DEPOSITO GASOLIO"}});
    excise::LOAD_INIT();
    addItem("GAS", "GASOLIO", "LT", {{"CODIVA", 22}});
    standIn("SELE_TDC").code = "DAS";
    standIn("SELE_TDC").description = "DOCUMENTO DI ACCOMPAGNAMENTO";
    auto list = openItems();
    // The item has no protocol yet: the register list opens on the code, and Enter picks.
    picks.then([](lists::PickList& p) { p.key(Qt::Key_Return); });
    forms.then([this](FormSession& s) {
        EXPECT_EQ(s.form().title, "Modifica Prodotto");
        EXPECT_TRUE(s.type("CODICE ACCISA", "it00abc"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(rt::alltrim(s.shown("PROTOCOLLO N.")), "P1");
        EXPECT_EQ(rt::alltrim(s.shown("ANNO Protocollo")), "2024");
        EXPECT_EQ(rt::alltrim(s.shown("PRODOTTO")), "GASOLIO");
        EXPECT_TRUE(s.type(s.field("Tipo Documento"), "das"));
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    EXPECT_TRUE(list->key(Qt::Key_F2));
    EXPECT_EQ(standIn("SELE_TDC").calls, QStringList{"SELE_TDC:DAS"});
    {
        data::Table t(parties::kItemTable);
        t->goTop();
        EXPECT_EQ(rt::alltrim(t->get("CODACC").text()), "IT00ABC");
        EXPECT_EQ(rt::alltrim(t->get("PROTO").text()), "P1");
        EXPECT_EQ(t->get("TIPREG").text(), "F");
        EXPECT_EQ(rt::alltrim(t->get("CODENE").text()), "GASOLIO");
        EXPECT_EQ(t->get("TDCCAR").text(), "DAS");
    }
    // A code that names no register opens the register list; closed, the field is refused.
    forms.then([](FormSession& s) {
        EXPECT_TRUE(s.type("CODICE ACCISA", "NESSUNO"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
    });
    list->key(Qt::Key_F2);
    // Emptied: the whole link goes.
    forms.then([](FormSession& s) {
        ASSERT_TRUE(s.enter(s.field("CODICE ACCISA")));
        for (int i = 0; i < 13; ++i) s.editor()->deleteChar();
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(rt::alltrim(s.shown("PROTOCOLLO N.")), "");
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    EXPECT_TRUE(list->key(Qt::Key_F2));
    data::Table t(parties::kItemTable);
    t->goTop();
    for (const char* name : {"CODACC", "PROTO", "TIPREG", "ANNO", "CODENE", "TDCCAR"})
        EXPECT_EQ(rt::alltrim(t->get(name).text()), "") << name;
}

TEST_F(ItemTest, RegisterRewriteReachesTheItemsOfTheOldRegister) {
    addItem("ART1", "PRIMO", "LT", {{"CODACC", "A1234"}, {"PROTO", "A1234/1"}, {"NOTE", "nota"}});
    addItem("ART2", "SECONDO", "LT", {{"CODACC", "A1234"}, {"PROTO", "A1234/2"}});
    excise::RegisterChange c;
    c.oldCode = "A1234";
    c.oldProtocol = "A1234/1";
    c.CODACC = "A1234";
    c.PROTO = "A1234/9";
    c.TIPREG = "F";
    c.ANNO = "2025";
    c.CODENE = "BENZINA";
    excise::cascadeRegister(c);
    data::Table t(parties::kItemTable);
    t->goTo(1);
    EXPECT_EQ(rt::alltrim(t->get("PROTO").text()), "A1234/9");
    EXPECT_EQ(t->get("ANNO").text(), "2025");
    EXPECT_EQ(rt::alltrim(t->get("CODENE").text()), "BENZINA");
    EXPECT_EQ(t->get("NOTE").text(), "nota");
    EXPECT_EQ(t->get("UM").text(), "LT");
    t->goTo(2);
    EXPECT_EQ(rt::alltrim(t->get("PROTO").text()), "A1234/2");
}

TEST_F(ItemTest, ListPrintWithStockTotalAndPriceList) {
    print::RecordingPrinterSystem printers;
    printers.install();
    config::Settings settings =
        config::Settings::read({{"C_RAG1", QString()}, {"C_RAG2", QString()}});
    settings.set("C_RAG1", QStringLiteral("DEPOSITO"));
    settings.set("C_RAG2", QStringLiteral("ALFA"));
    settings.save();
    addItem("GAS", "GASOLIO", "LT", {{"TIPART", "A"}, {"INIQT", "1000"_dec}, {"PRVEN", "1.5"_dec}});
    addItem("OLIO", "OLIO MOTORE", "PZ", {{"TIPART", "O"}, {"CARQT", "24.5"_dec}});
    addItem("ZGPL", "VENDITA GPL PER AUTOTRAZIONE E PER RISCALDAMENTO", "LT", {{"TIPART", "C"}});
    auto list = openItems();
    list->grid().goDown();
    EXPECT_TRUE(list->key(Qt::Key_F6));
    std::vector<rt::RecordedPage> pages = printers.printedPages();
    ASSERT_EQ(pages.size(), 1u);
    for (const char* text :
         {"DEPOSITO ALFA", "ARCHIVIO PRODOTTI", "Tipologia", "Giacenza", "Carb. Agricolo",
          "Oli Lubrificanti", "OLIO MOTORE", "1.024,500", "Pag.   1"})
        EXPECT_TRUE(pages.front().findTextContaining(QString::fromUtf8(text)))
            << text << "\n"
            << pages.front().dump().toStdString();
    // The longest type label whole; a description longer than its column goes on under it.
    EXPECT_TRUE(pages.front().findText("Carb. Autotrazione")) << pages.front().dump().toStdString();
    rt::CanvasRecorder measure(rt::a4Metrics(600));
    for (const rt::TextCall* t : pages.front().texts())
        if (t->width > 0)
            EXPECT_LE(measure.textWidth(t->text, t->font), t->width) << t->text.toStdString();
    // The description whole, on one line or broken between its words only.
    EXPECT_TRUE(pages.front().findTextContaining("RISCALDAMENTO"));
    for (const rt::TextCall* t : pages.front().texts()) {
        if (t->text.contains("RISC")) EXPECT_TRUE(t->text.contains("RISCALDAMENTO"));
        if (t->text.contains("AUTOTRA")) EXPECT_TRUE(t->text.contains("AUTOTRAZIONE"));
    }
    EXPECT_EQ(cellOf(list->grid(), 0), "OLIO");  // the window's row is restored
}

// Two workstations add items at once: every row arrives whole and the index holds them all.
TEST_F(ItemTest, TwoProcessesSaveItemsAtOnce) {
    constexpr int kEach = 30;
    rt::closeAllAreas();
    const std::vector<int> statuses = runAtOnce(2, [](int who) {
        data::Table t(parties::kItemTable);
        if (!t) return 1;
        auto context = std::make_shared<lists::XBRW_CTX>();
        context->alias = t.alias();
        context->prefix = QStringLiteral("ART_");
        context->singular = QStringLiteral("Prodotto");
        for (int i = 0; i < kEach; ++i) {
            parties::ItemBuffer b = parties::itemModule().blank();
            b.ACODART = QStringLiteral("P%1-%2").arg(who).arg(i, 3, 10, QLatin1Char('0'));
            b.ADESART = QStringLiteral("PRODOTTO %1 %2").arg(who).arg(i);
            b.AUM = "PZ";
            if (!lists::BRW_REG(lists::RecordMode::New, context,
                                [&b](rt::WorkArea& row, bool appended) {
                                    parties::writeItem(row, b, appended);
                                }))
                return 2;
        }
        return 0;
    });
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    data::Table t(parties::kItemTable);
    t->selectTag(1);
    QStringList codes;
    for (t->goTop(); !t->eof(); t->skip(1)) codes << rt::alltrim(t->get("CODART").text());
    ASSERT_EQ(codes.size(), 2 * kEach);
    EXPECT_EQ(codes.front(), "P0-000");
    EXPECT_EQ(codes.back(), "P1-029");
}

}  // namespace
}  // namespace test
