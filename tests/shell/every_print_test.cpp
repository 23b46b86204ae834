// Every list and report the menu reaches, previewed over a data folder whose rows hold the
// longest values their fields allow and the long values of a real depot: no code, name,
// heading, figure or total is cut, broken, replaced by asterisks or by zero, and nothing runs
// off its column or its page.
#include <QDirIterator>
#include <QFile>
#include <map>

#include "accounts/AccountsModule.h"
#include "config/ConfigDialog.h"
#include "config/Settings.h"
#include "excise/ExciseFixture.h"
#include "excise/tables/Registers.h"
#include "excise/telematic/RegisterRun.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "parties/PartiesModule.h"
#include "runtime/CanvasRecorder.h"
#include "runtime/Date.h"
#include "runtime/Picture.h"
#include "sales/SalesModule.h"
#include "shell/Operators.h"
#include "shell/Start.h"
#include "tables/PhoneBook.h"
#include "tables/TablesModule.h"
#include "warehouse/WarehouseModule.h"
#include "xbase/Table.h"

namespace test {
namespace {

using rt::Value;

// The realistic long values of a depot.
const QString kLongName = QStringLiteral("SOCIETA' AGRICOLA MONTEMAGGIORE DOMENICO & FIGLI");
const QString kCompanyCode = QStringLiteral("MONDOGAS01");
const QString kItemCode = QStringLiteral("GASOLIOAGRICOLO");
const QString kItemText = QStringLiteral("GASOLIO PER AUTOTRAZIONE AGRICOLO ADDITIVATO");
// A name as long as a consignee or a phone book entry can be.
const QString kShortName = QStringLiteral("AZIENDA AGRICOLA MONTEVERDE SS");
const QString kBookName = QStringLiteral("STUDIO COMMERCIALISTA DOTT. MONTEVERDI");
const QString kRegisterCode = QStringLiteral("IT00RMA00123Z");
const QString kRegisterProtocol = QStringLiteral("P/2024");

// A text field's longest value: a code (16 characters or fewer) is one word of wide capitals;
// a longer text is made of words of them, a blank between, to its last character.
QString longestText(int width) {
    if (width <= 16) return QString(width, QLatin1Char('W'));
    QString s;
    while (s.size() < width) s += s.size() % 8 == 7 ? QLatin1Char(' ') : QLatin1Char('M');
    if (s.endsWith(QLatin1Char(' '))) s.back() = QLatin1Char('M');
    return s;
}

// A numeric field's largest value: nines in every position.
rt::Decimal largest(int width, int decimals) {
    const int digits = std::max(1, width - (decimals > 0 ? decimals + 1 : 0));
    std::string nines(static_cast<std::size_t>(digits), '9');
    if (decimals > 0) nines += '.' + std::string(static_cast<std::size_t>(decimals), '9');
    return rt::Decimal::parseOrZero(nines);
}

class EveryPrintTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        // The program's own pictures, as its start sets them.
        rt::PC_QTA = QStringLiteral("@E 999999999.999");
        rt::PZ_QTA = QStringLiteral("@ZE 999999999.999");
        rt::PC_OLI = QStringLiteral("@E 999999.999");
        rt::PZ_OLI = QStringLiteral("@ZE 999999.999");
        rt::PC_DEN = QStringLiteral("@E 9.9999");
        rt::PZ_DEN = QStringLiteral("@ZE 9.9999");
        rt::PC_COS = QStringLiteral("@E 99999.9999");
        rt::PZ_COS = QStringLiteral("@ZE 99999.9999");
        rt::PC_PU = QStringLiteral("@E 99999.9999");
        rt::PZ_PU = QStringLiteral("@ZE 99999.9999");
        rt::PC_IMP = QStringLiteral("@E 999,999,999.99");
        rt::PZ_IMP = QStringLiteral("@ZE 999,999,999.99");
        rt::PC_COD = QStringLiteral("@E 999,999");
        rt::PZ_COD = QStringLiteral("@ZE 999,999");
        lists::registerDialogs();
        lists::installSaveProtocol();
        shell::registerShellActions();
        shell::registerOperators();
        config::registerConfig();
        parties::registerParties();
        tables::registerTables();
        warehouse::registerWarehouse();
        sales::registerSales();
        accounts::registerAccounts();
        data::GEN_DBF();
        fill();
        excise::LOAD_INIT();
        ui.clear();
    }

    // Appends to table a row whose every field holds its longest value, then the values
    // given.
    void appendLongest(const QString& table, const std::vector<std::pair<QString, Value>>& values) {
        data::Table t(table);
        ASSERT_TRUE(t) << table.toStdString();
        ASSERT_TRUE(t->append());
        const auto& fields = t->table().fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto& f = fields[i];
            const QString name = QString::fromStdString(f.name);
            switch (f.type) {
                case 'C':
                    t->put(name, Value(longestText(static_cast<int>(f.width))));
                    break;
                case 'N':
                case 'F':
                    t->put(name, Value(largest(static_cast<int>(f.width), f.decimals)));
                    break;
                case 'D':
                    t->put(name, Value(rt::Date::today()));
                    break;
                case 'L':
                    t->put(name, Value(true));
                    break;
                case 'M':
                    t->put(name, Value(longestText(200)));
                    break;
                default:
                    break;
            }
        }
        for (const auto& [field, value] : values) t->put(field, value);
        t->commit();
        t->unlock();
    }

    // Appends to table a row of the values given, those of fields the table does not have
    // left out.
    void appendKnown(const QString& table, const std::vector<std::pair<QString, Value>>& values) {
        data::Table t(table);
        ASSERT_TRUE(t) << table.toStdString();
        ASSERT_TRUE(t->append());
        for (const auto& [field, value] : values)
            if (t->fieldIndex(field) >= 0) t->put(field, value);
        t->commit();
        t->unlock();
    }

    void fill();

  public:
    // The list the action opened, previewed with F5.
    void previewOpenedList(const char* action) {
        auto shown = frame.lastList();
        ASSERT_TRUE(shown) << action << ": no list opened";
        ASSERT_TRUE(shown->key(Qt::Key_F5)) << action;
    }

    // Opens the list of a menu action and previews it with F5.
    void listPreview(const char* action, const rt::Args& args) {
        ASSERT_TRUE(rt::hasFunction(QString::fromLatin1(action))) << action;
        rt::callFunction(QString::fromLatin1(action), args);
        previewOpenedList(action);
    }

    // Opens the list of a menu action and runs one of its buttons.
    void buttonPreview(const char* action, const rt::Args& args, int number) {
        rt::callFunction(QString::fromLatin1(action), args);
        auto shown = frame.lastList();
        ASSERT_TRUE(shown) << action << ": no list opened";
        ASSERT_TRUE(shown->press(number)) << action << ": no button " << number;
    }

    // The register's movements, as its item of the menu "Registri" opens them.
    rt::Args registerArgs() {
        const excise::RegisterEntry* r = excise::findRegister(kRegisterCode, kRegisterProtocol);
        EXPECT_TRUE(r);
        if (!r) return {};
        return {Value(r->CODACC), Value(r->PROTO), Value(r->label), Value(QStringLiteral("MDA"))};
    }

    // A menu action whose pick list is answered by script, then previewed as it prints.
    void pickPreview(const char* action, std::function<void(lists::PickList&)> script,
                     bool thenList) {
        picks.then(std::move(script));
        rt::callFunction(QString::fromLatin1(action), {});
        EXPECT_EQ(picks.pending(), 0) << action << ": no pick list";
        if (thenList) previewOpenedList(action);
    }

    // The phone book's dialog, previewed from its popup.
    void phoneBookPreview() {
        forms.then([](FormSession& s) {
            ASSERT_EQ(s.form().grids.size(), 1u);
            for (const rt::FormMenuItem& item : s.form().grids.front().menu())
                if (item.text == QStringLiteral("&Anteprima\tF5") && item.run) item.run();
        });
        rt::callFunction(QStringLiteral("RUB_TEL"), {});
    }

    // The check of a written register file, whose records miss fields: the list of what is
    // missing, as the telematic run shows it.
    void missingFieldsPreview() {
        const std::string header =
            "AB12            AB120315.C07            079100    01234567897     001 00003\r\n";
        const std::string a =
            "OLIMDAIT00ABC12345 00000000A01234567897     \t1\t0\t0\t0\t0\t2\t\r\n";
        std::string stock =
            "OLIMDAIT00ABC12345 20240101BI\tD\tIT079100\t2024\t123\t\t\t\t00000001000.000\t"
            "00000001196.888\t\t\t\t\t\t\t\t\t\t\tG\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n";
        QFile file(dir.file(QStringLiteral("AB120315.C07")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(header + a + stock));
        file.close();
        excise::TrackCheckTitles titles{kRegisterCode, kRegisterProtocol, file.fileName(),
                                        rt::Date::today(), rt::Date::today()};
        EXPECT_FALSE(excise::TRK_VERTRK(file.fileName(), titles));
    }

    // Runs a menu action whose dialog is confirmed after typing into its fields; thenList:
    // the action opens a list, which is previewed with F5.
    void confirmPreview(const char* action, const std::vector<std::pair<QString, QString>>& typed,
                        bool thenList) {
        forms.then([typed](FormSession& s) {
            for (const auto& [label, text] : typed) {
                ASSERT_GE(s.field(label), 0) << label.toStdString();
                // An option or a check box is ticked; any other field takes the text typed.
                if (text.isEmpty()) {
                    s.set(s.field(label), Value(true));
                    continue;
                }
                s.type(label, text);
                s.leave();
            }
            EXPECT_TRUE(s.press(QStringLiteral("&CONFERMA")))
                << s.buttons().join('|').toStdString();
            EXPECT_FALSE(s.isOpen()) << s.form().title.toStdString();
        });
        rt::callFunction(QString::fromLatin1(action), {});
        EXPECT_EQ(forms.pending(), 0) << action << ": no dialog";
        if (thenList) previewOpenedList(action);
    }
};

void EveryPrintTest::fill() {
    const rt::Date today = rt::Date::today();
    // Every table the prints read: one row of the longest values, the fields that select the
    // row into its lists set as they would be.
    tables::RUB_DBF();
    QDirIterator tables(rt::PRG_ARC, {QStringLiteral("*.DBF")}, QDir::Files);
    QStringList names;
    while (tables.hasNext()) names << QFileInfo(tables.next()).completeBaseName().toUpper();
    names.sort();
    for (const QString& name : names) appendLongest(name, {});

    // The long values of a real depot.
    const auto dec = [](const char* v) { return Value(rt::Decimal::parseOrZero(v)); };
    appendKnown(QStringLiteral("CLIENTI"), {{"CODCLI", 1},
                                            {"DESCLI", kLongName},
                                            {"CODITTA", kCompanyCode},
                                            {"CITTA", QStringLiteral("SAN GIOVANNI IN PERSICETO")},
                                            {"PIVA", QStringLiteral("01234567890")}});
    appendKnown(QStringLiteral("ARTICOLI"), {{"CODART", kItemCode},
                                             {"DESART", kItemText},
                                             {"UM", QStringLiteral("LT")},
                                             {"TIPART", QStringLiteral("C")},
                                             {"INIQT", dec("45000")}});
    for (const char* table : {"RIMANENZ", "CARICO", "SCARICO", "RETTIFI"})
        appendKnown(QString::fromLatin1(table), {{"DATAREG", today},
                                                 {"CODART", kItemCode},
                                                 {"DESART", kItemText},
                                                 {"UM", QStringLiteral("LT")},
                                                 {"QT", dec("45000")},
                                                 {"DESCLI", kLongName},
                                                 {"DESFOR", kLongName}});
    for (const char* amount : {"45000", "4999900"})
        appendKnown(QStringLiteral("SCADECLI"), {{"SCADENZA", today},
                                                 {"CODCLI", 1},
                                                 {"DESCLI", kLongName},
                                                 {"IMPORTO", dec(amount)},
                                                 {"DES1", QStringLiteral("RATA FATTURA")}});
    // A year of ledger rows that add up to more than a hundred million.
    for (int i = 0; i < 13; ++i)
        appendKnown(QStringLiteral("CONTACLI"), {{"DATAREG", today},
                                                 {"CODCLI", 1},
                                                 {"DESCLI", kLongName},
                                                 {"TOTDOC", dec("9500000")},
                                                 {"DES1", QStringLiteral("FATTURA")}});
    appendKnown(QStringLiteral("BUONI"), {{"DATABUO", today},
                                          {"CODPROT", QStringLiteral("P1")},
                                          {"CODCLI", 1},
                                          {"CODITTA", kCompanyCode},
                                          {"DESCLI", kLongName},
                                          {"CODART1", kItemCode},
                                          {"DESART1", kItemText},
                                          {"CARLT1", dec("45000")},
                                          {"ESILT1", dec("45000")}});
    appendKnown(QStringLiteral("MOVBUO"), {{"BUODEL", today},
                                           {"BUONUM", 1},
                                           {"CODPROT", QStringLiteral("P1")},
                                           {"CODCLI", 1},
                                           {"CODITTA", kCompanyCode},
                                           {"DESCLI", kLongName},
                                           {"CODART", kItemCode},
                                           {"DESART", kItemText},
                                           {"QTART", dec("45000")},
                                           {"IMPORTO", dec("4999900")}});
    appendKnown(QStringLiteral("FATTURE2"), {{"FATDEL", today},
                                             {"CODCLI", 1},
                                             {"CODART", kItemCode},
                                             {"DESART", kItemText},
                                             {"CITTA", QStringLiteral("SAN GIOVANNI IN PERSICETO")},
                                             {"QT", dec("45000")},
                                             {"IMP", dec("4999900")}});
    appendKnown(QStringLiteral("ACCISE"), {{"CODACC", kRegisterCode},
                                           {"PROTO", kRegisterProtocol},
                                           {"DESACC", QStringLiteral("DEPOSITO COMMERCIALE DI "
                                                                     "GASOLIO E BENZINA")},
                                           {"CODTRK", QStringLiteral("OLIMDA")},
                                           {"CODENE", QStringLiteral("E43000000000000000")},
                                           {"TIPREG", QStringLiteral("M")},
                                           {"ANNO", QStringLiteral("2024")},
                                           {"PROG", 1}});
    for (const char* kind : {"G", "C", "S"})
        appendKnown(QStringLiteral("MOVIME"), {{"CODACC", kRegisterCode},
                                               {"PROTO", kRegisterProtocol},
                                               {"DATAREG", today},
                                               {"MOV", QString::fromLatin1(kind)},
                                               {"CODENE", QStringLiteral("E43000000000000000")},
                                               {"DESTINA", kShortName},
                                               {"QTKG", dec("9500000")},
                                               {"QTLT", dec("9500000")},
                                               {"QTLA", dec("9500000")}});
    appendKnown(QStringLiteral("RUBTEL"), {{"NOME", kBookName},
                                           {"VIA", QStringLiteral("VIA DEI CADUTI SUL LAVORO")},
                                           {"TEL1", QStringLiteral("051 2345678")}});
    appendKnown(QStringLiteral("FORNITO"), {{"CODFOR", 1}, {"DESFOR", kLongName}});
    for (const char* table : {"CONTAFOR", "SCADEFOR"})
        appendKnown(QString::fromLatin1(table), {{"DATAREG", today},
                                                 {"SCADENZA", today},
                                                 {"CODFOR", 1},
                                                 {"DESFOR", kLongName},
                                                 {"TOTDOC", dec("9500000")},
                                                 {"IMPORTO", dec("4999900")},
                                                 {"DES1", QStringLiteral("FATTURA")}});
    appendKnown(QStringLiteral("FATTURE"), {{"FATDEL", today},
                                            {"FATNUM", 1},
                                            {"FATLET", QStringLiteral("A")},
                                            {"CODCLI", 1},
                                            {"DESCLI", kLongName},
                                            {"TOTFAT", dec("4999900")}});
}

// The texts of each column of the pages, by the column's left edge, in reading order, a
// blank between one line and the next.
std::map<int, QString> columnTexts(const std::vector<rt::RecordedPage>& pages) {
    std::map<int, QString> out;
    for (const rt::RecordedPage& page : pages) {
        std::vector<const rt::TextCall*> texts = page.texts();
        std::stable_sort(
            texts.begin(), texts.end(),
            [](const rt::TextCall* a, const rt::TextCall* b) { return a->row < b->row; });
        for (const rt::TextCall* t : texts) out[t->col] += t->text + QLatin1Char(' ');
    }
    for (auto& [col, text] : out) text = text.simplified();
    return out;
}

// Whether value is printed whole: one text equal to it (a code, a figure), or the lines of
// one column that hold it in order, broken only between its words (a name going on under
// itself). A code split over two lines or a word broken inside is not whole.
bool printedWhole(const std::vector<rt::RecordedPage>& pages, const QString& value) {
    const QString words = value.simplified();
    for (const rt::RecordedPage& page : pages)
        for (const rt::TextCall* t : page.texts())
            if (t->text.simplified() == words) return true;
    for (auto& [col, text] : columnTexts(pages))
        if (text.contains(words)) return true;
    return false;
}

QString dumpPages(const std::vector<rt::RecordedPage>& pages) {
    QString all;
    for (const rt::RecordedPage& p : pages) all += p.dump() + QStringLiteral("\n----\n");
    return all;
}

// A column total of a print: the sum of a field over every row of its table, in a picture.
struct Total {
    const char* table;
    const char* field;
    const char* picture;
};

// What such a total prints: the sum in the picture's whole form.
QString sumOf(const Total& t) {
    rt::Decimal sum;
    data::Table rows{QString::fromLatin1(t.table)};
    if (rows) rows->forEach([&](rt::WorkArea& r) { sum += r.get(t.field).number(); });
    return rt::alltrim(rt::transformWhole(Value(sum), QString::fromLatin1(t.picture)));
}

struct PrintCase {
    const char* name;
    std::function<void(EveryPrintTest&)> open;
    QStringList whole;  // values printed whole: codes and figures exactly, names in their lines
    std::vector<Total> totals = {};
};

void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.name;
}

// What a user does to reach each print from the menu, and what it must print whole.
std::vector<PrintCase> everyPrint() {
    const auto list = [](const char* action, rt::Args args = {}) {
        return [action, args](EveryPrintTest& t) { t.listPreview(action, args); };
    };
    // The menu action's dialog: the fields typed, then "&CONFERMA"; then, for a list, F5.
    const auto confirmed = [](const char* action,
                              std::vector<std::pair<QString, QString>> typed = {},
                              bool thenList = false) {
        return [action, typed, thenList](EveryPrintTest& t) {
            t.confirmPreview(action, typed, thenList);
        };
    };
    const QString item = longestText(15);
    const QString today = rt::Date::today().toDisplay();
    return {
        {"Tabella Codici Accise", list("ACC_BRW"), {}},
        {"TA13 - Prodotti Energetici", list("ENE_BRW"), {}},
        {"TA03 - Uffici Doganali", list("UFF_BRW"), {}},
        {"TA05 - Tipi Documento", list("TDC_BRW"), {}},
        {"TA06 - Tabella Nazioni", list("NAZ_BRW"), {}},
        {"TA08 - Causali Carico", list("CCA_BRW"), {}},
        {"TA08 - Causali Scarico", list("CSC_BRW"), {}},
        {"TA09 - Tabella Periodi", list("PRD_BRW"), {}},
        {"TA10 - Tabella Tributi", list("TRB_BRW"), {}},
        {"TA12 - Posizioni Fiscali", list("POS_BRW"), {}},
        {"TA17 - Tipi di Record", list("TRC_BRW"), {}},
        {"TA26 - Tabella Errori", list("ERR_BRW"), {}},
        {"Anagrafica Fornitori", list("FOR_BRW"), {}},
        {"Anagrafica Clienti", list("CLI_BRW"), {kCompanyCode, kLongName}},
        {"Anagrafica Articoli", list("ART_BRW"), {kItemCode, item, kItemText}},
        {"Codici IVA", list("IVA_BRW"), {}},
        {"Codici Pagamento", list("PAG_BRW"), {}},
        {"Causali Trasporto", list("CTR_BRW"), {}},
        {"Aspetto dei Beni", list("ABN_BRW"), {}},
        {"Tabella Porto", list("PRT_BRW"), {}},
        {"Tabella Vettori", list("VET_BRW"), {}},
        {"Tabella Trasportatori", list("CND_BRW"), {}},
        {"Tabella Operatori", list("OPE_BRW"), {}},
        {"Emittenti Documento", list("EMI_BRW"), {}},
        {"Movimenti Fornitori",
         list("MFOR_BRW"),
         {kLongName},
         {{"CONTAFOR", "TOTDOC", "@E 999,999,999.99"}}},
        {"Movimenti Clienti",
         list("MCLI_BRW"),
         {kLongName},
         {{"CONTACLI", "TOTDOC", "@E 999,999,999.99"}}},
        {"Scadenzario Fornitori",
         list("SCAD_BRW", {Value("F")}),
         {kLongName, "4.999.900,00"},
         {{"SCADEFOR", "IMPORTO", "@E 999,999.99"}}},
        {"Scadenzario Clienti",
         list("SCAD_BRW", {Value("C")}),
         {kLongName, "4.999.900,00"},
         {{"SCADECLI", "IMPORTO", "@E 999,999.99"}}},
        {"Rimanenze Iniziali di Magazzino", list("SCH_RIM"), {kItemCode, item, kItemText}},
        {"Assegnazione Buoni Clienti", list("BUO_BRW"), {kCompanyCode, kLongName}},
        {"Movimenti Buoni Prelievo Clienti",
         list("MBUO_BRW"),
         {kCompanyCode, kLongName, kItemCode}},
        {"Scheda Fatture",
         list("FAT_BRW"),
         {kLongName, "4.999.900,00"},
         {{"FATTURE", "TOTFAT", "@E 999,999,999.99"}}},
        {"Scheda Note Credito", list("NOT_BRW"), {}},
        {"Scheda DAS Trasferimento", list("DTA_BRW"), {}},
        {"Destinatari DAA", list("DNS_BRW"), {}},
        {"Rapporti Ricezione IE818", list("RAP_BRW"), {}},
        {"Scheda Carichi di Magazzino",
         confirmed("SCH_CAR", {}, true),
         {kItemCode, item, kItemText, kLongName}},
        {"Scheda Rettifiche di Magazzino",
         confirmed("SCH_RET", {}, true),
         {kItemCode, item, kItemText}},
        {"Scheda Scarichi di Magazzino",
         confirmed("SCH_SCA", {}, true),
         {kItemCode, item, kItemText, kLongName}},
        {"Inventario di Magazzino", confirmed("INV_ART"), {kItemCode, kItemText}},
        {"Scheda Movimenti Articolo", confirmed("SCH_ART", {{"Codice", kItemCode}}), {kItemText}},
        {"Scheda Fornitore", confirmed("SFOR_BRW", {{"Codice", "1"}}, true), {"9.500.000,00"}},
        {"Scheda Cliente", confirmed("SCLI_BRW", {{"Codice", "1"}}, true), {"9.500.000,00"}},
        {"Riepilogo Partite Fornitori", confirmed("RFOR_PA"), {kLongName}},
        {"Riepilogo Partite Clienti", confirmed("RCLI_PA"), {kLongName}},
        {"Stampa Prima Nota",
         confirmed("STA_PNT", {{"DALLA DATA", today}, {"ALLA DATA", today}}),
         {"9.500.000,00"}},
        {"Riepilogo Buoni Assegnati e Prelievi", confirmed("RIE_BUO"), {}},
        {"Riepilogo Buoni Assegnati Non Esauriti", confirmed("BUO_NON"), {kCompanyCode, kLongName}},
        {"Riepilogo Fatturato", confirmed("RIE_FAT"), {"4.999.900,00"}},
        {"Riepilogo I.V.A.", confirmed("RIE_IVA", {{"Annuale", ""}}), {kLongName}},
        {"Analisi del Fatturato", confirmed("ANA_FAT"), {kLongName, kItemText, "4.999.900,00"}},
        {"Listino Prezzi Articoli",
         [](EveryPrintTest& t) { t.buttonPreview("ART_BRW", {}, 8); },
         {kItemCode, item, kItemText}},
        {"Movimenti del Registro",
         [](EveryPrintTest& t) { t.listPreview("MOV_BRW", t.registerArgs()); },
         {kShortName, "9500000.000"}},
        {"Movimenti Carico Scarico del Registro",
         [](EveryPrintTest& t) { t.buttonPreview("MOV_BRW", t.registerArgs(), 12); },
         {kShortName}},
        {"Giacenze Carico Scarico del Registro",
         [](EveryPrintTest& t) { t.buttonPreview("MOV_BRW", t.registerArgs(), 13); },
         {}},
        {"Situazione Giacenze Registri Accise",
         [](EveryPrintTest& t) {
             t.pickPreview(
                 "SITUAZ", [](lists::PickList& l) { l.doubleClick(); }, false);
         },
         {kRegisterCode, kRegisterProtocol}},
        {"Scheda Buoni Prelievo Cliente",
         [](EveryPrintTest& t) {
             t.pickPreview(
                 "SCH_BUO",
                 [](lists::PickList& l) {
                     // The customer of the depot's long name.
                     rt::ListModel& m = l.grid().model();
                     auto ours = [&m] {
                         for (int c = 0; c < m.columnCount(); ++c)
                             if (m.cell(c).contains(QStringLiteral("MONTEMAGGIORE"))) return true;
                         return false;
                     };
                     m.goTop();
                     while (!m.atEnd() && !ours() && m.skip(1) == 1) {
                     }
                     l.choose();
                 },
                 true);
         },
         {kItemCode, kItemText, "4.999.900,00"}},
        {"Rubrica Telefonica", [](EveryPrintTest& t) { t.phoneBookPreview(); }, {kBookName}},
        {"Tracciato Telematico IDOC",
         [](EveryPrintTest& t) { t.missingFieldsPreview(); },
         {kRegisterCode}},
    };
}

class EveryPrint : public EveryPrintTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(EveryPrint, CutsNoValueAndStaysInsideItsColumnsAndPage) {
    const PrintCase& c = GetParam();
    c.open(*this);
    const std::vector<rt::RecordedPage>& pages = preview.pages;
    ASSERT_FALSE(pages.empty()) << c.name << ": nothing previewed";
    EXPECT_FALSE(ui.shown(QStringLiteral("Larghezza"))) << c.name;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const rt::DeviceMetrics& m = preview.metrics[p];
        rt::CanvasRecorder measure(m);
        for (const rt::TextCall* t : pages[p].texts()) {
            const int w = measure.textWidth(t->text, t->font);
            const rt::TextPlacement at = rt::placeText(*t, w, measure.textHeight(t->font));
            EXPECT_FALSE(t->text.contains(QLatin1Char('*')))
                << c.name << ": " << t->text.toStdString();
            if (t->width > 0) {
                EXPECT_LE(w, t->width) << c.name << ": cut " << t->text.toStdString();
            }
            EXPECT_GE(at.x, 0) << c.name << ": " << t->text.toStdString();
            EXPECT_LE(at.x + (t->width > 0 ? std::min(w, t->width) : w), m.horzRes)
                << c.name << ": off the page " << t->text.toStdString();
        }
    }
    QStringList whole = c.whole;
    for (const Total& t : c.totals) whole << sumOf(t);
    for (const QString& v : whole)
        EXPECT_TRUE(printedWhole(pages, v)) << c.name << ": " << v.toStdString() << " not whole\n"
                                            << dumpPages(pages).toStdString();
}

INSTANTIATE_TEST_SUITE_P(FromTheMenu, EveryPrint, ::testing::ValuesIn(everyPrint()),
                         [](const ::testing::TestParamInfo<PrintCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
}  // namespace test
