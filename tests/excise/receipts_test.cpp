/*
 * Exercises the consignee archive (DNS) and the IE818 receipt reports (RAP). It covers table
 * creation, consignee numbering and duplicate checks, the outcome picker, the report dialog, the
 * file run and its refusals, confirming a change to a sent report, and two processes adding
 * consignees at once. ReceiptsTest writes the sender settings, a stub signing program, one
 * register and one customs office, then runs LOAD_INIT and swaps the program starter for a
 * recorder. Dialogs and pick lists are driven by handlers queued with forms.then and picks.then
 * before the call that opens them; ui.answer sets the reply question boxes get.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <string>

#include "ExciseFixture.h"
#include "TelematicSettings.h"
#include "config/Settings.h"
#include "excise/telematic/Consignees.h"
#include "excise/telematic/Handover.h"
#include "excise/telematic/Receipts.h"
#include "support/AtOnce.h"
#include "xbase/Table.h"

using namespace excise;
using rt::Date;
using rt::Value;

namespace {

// The VAT number of the test consignees; addConsignee also copies it into ACCISA.
const QString kVat = QStringLiteral("12345678903");

// An unreadable path gives an empty array, so a missing file fails the comparison instead of the
// test run.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReceiptsTest : public test::ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        config::Settings s = test::senderSettings();
        // The file counter starts at 7; the file test expects 8 after one run and 9 after a
        // second.
        s.set("C_PROG", Value(7));
        s.set("C_DESUFF", Value("UFFICIO DI MILANO"));
        // The signing program the file is handed to.
        QDir().mkpath(dir.file("firma"));
        QFile program(dir.file("firma/firma.sh"));
        // A minimal script made executable, so the path stored in C_FIVER names a real, runnable
        // file.
        if (program.open(QIODevice::WriteOnly)) program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        s.set("C_FIVER", Value(dir.file("firma/firma.sh")));
        // The values are merged into the stored settings file and saved, so any later
        // Settings::read, such as cProg's, sees them.
        config::Settings file = config::Settings::read();
        for (const auto& [name, var] : s.vars()) file.set(name, var.value());
        file.save();
        // Register code and protocol 123 match the ones addReport writes.
        addRegister({"IT00ABC12345", "123", "GASOLIO", "OLIMDA", "E430"});
        // The office whose code is the dialog's default and whose description ends up in DESUFF.
        appendRow("UFFICI", {{"CODUFF", "IT079100"}, {"DESUFF", "UFFICIO DI MILANO"}});
        LOAD_INIT();
        // Nothing is launched: each program path is recorded in handedOver and reported as
        // started.
        setProgramStarter([this](const QString& program, const QStringList&, const QString&) {
            handedOver << program;
            return true;
        });
    }
    void TearDown() override {
        // Restores the real starter and drops any PIVA_CHK replacement a test registered, so
        // neither carries into the next test.
        setProgramStarter({});
        rt::unregisterFunction("PIVA_CHK");
        ExciseTest::TearDown();
    }

    void addConsignee(int code, const QString& name, const QString& vat = {},
                      const QString& fiscal = {}) {
        // ACCISA takes the VAT number, or IT00OWN when none is given.
        appendRow(kConsigneeTable, {{"CODDES", code},
                                    {"DESDES", name},
                                    {"DESAGG", "SEDE"},
                                    {"VIA", "VIA ROMA"},
                                    {"NUMCIV", "12/B"},
                                    {"CITTA", "MILANO"},
                                    {"PROV", "MI"},
                                    {"CAP", "20100"},
                                    {"PIVA", vat},
                                    {"CODFISC", fiscal},
                                    {"ACCISA", vat.isEmpty() ? QString("IT00OWN") : vat}});
    }

    // A report of receipt as the dialog saves it.
    void addReport(bool sent = false, const QString& note = "merce conforme") {
        // One report with item number 3 and outcome 1, its delivery split between consignee 1 and
        // place 2.
        appendRow(kReceiptTable, {{"TRACK", sent},
                                  {"TIPREG", "M"},
                                  {"CODACC", "IT00ABC12345"},
                                  {"PROTO", "123"},
                                  {"ANNO", "2024"},
                                  {"DATAARC", Date::fromYmd(2024, 3, 10)},
                                  {"NOMEARC", "24ITD0000000000123456"},
                                  {"PROGARC", 3},
                                  {"DATAARR", Date::fromYmd(2024, 3, 12)},
                                  {"ESITO", 1},
                                  {"NOTE", note},
                                  {"CODUFF", "IT079100"},
                                  {"CODDES", 1},
                                  {"CODIDE", "IT00ABC12345"},
                                  {"DESDES", "Deposito Nord"},
                                  {"DESAGG", "SEDE"},
                                  {"VIA", "VIA ROMA"},
                                  {"NUMCIV", "12/B"},
                                  {"CITTA", "MILANO"},
                                  {"CAP", "20100"},
                                  {"CODDES2", 2},
                                  {"CODIDE2", "IT00ABC12345"},
                                  {"DESDES2", "Cantiere Est"},
                                  {"VIA2", "STRADA 5"},
                                  {"CITTA2", "SEGRATE"},
                                  {"CAP2", "20090"},
                                  {"CODFISC2", "VRDLGU70A01F205X"}});
    }

    std::shared_ptr<lists::ListScreen> openList(const char* action) {
        // The action is called by name, and the list it opened is then taken from the frame.
        rt::callFunction(QString::fromLatin1(action));
        return frame.lastList();
    }

    Value reportField(const char* field) {
        // Reads the first row; each test holds a single report.
        data::Table t(kReceiptTable);
        t->goTop();
        return t->get(QString::fromLatin1(field));
    }
    Value consigneeField(int code, const char* field) {
        data::Table t(kConsigneeTable);
        t->selectTag(1);
        t->seek(Value(code), false);
        return t->found() ? t->get(QString::fromLatin1(field)) : Value(QString("<none>"));
    }
    // Read from the settings file each time, so it sees what a run saved.
    int cProg() { return config::Settings::read().integer("C_PROG"); }
    QStringList files818() {
        // Hidden files are included and names are sorted, so the list can be compared whole.
        return QDir(dir.file("TRACK818")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Program paths passed to the replaced starter, in call order.
    QStringList handedOver;
};

// Both tables are made by the start with their fields and tags, and their lists and dialogs
// are reached by name.
TEST_F(ReceiptsTest, TablesAreCreatedWithTheirFieldsAndTags) {
    // Opened straight from its file, past the data layer, to check the layout as stored.
    auto consignees = xbase::Table::open(path(kConsigneeTable));
    ASSERT_EQ(consignees->fieldCount(), 19);
    EXPECT_EQ(consignees->fields().front().name, "ACCISA");
    EXPECT_EQ(consignees->fields().back().name, "SALDO");
    // The tag 1 key, CODDES, is what consigneeField seeks on.
    ASSERT_EQ(consignees->tagCount(), 14);
    EXPECT_EQ(consignees->tagInfo(1).keyExpr, "CODDES");
    EXPECT_EQ(consignees->tagInfo(14).keyExpr, "ACCISA");

    auto reports = xbase::Table::open(path(kReceiptTable));
    ASSERT_EQ(reports->fieldCount(), 38);
    const auto& f = reports->fields();
    EXPECT_EQ(f[0].name, "TRACK");
    EXPECT_EQ(f[0].type, 'L');
    EXPECT_EQ(f[7].name, "NOMEARC");
    EXPECT_EQ(f[7].width, 21u);
    EXPECT_EQ(f[15].name, "CODIDE");
    // The 18-character CODIDE shows in the file as the excise code padded with blanks.
    EXPECT_EQ(f[15].width, 18u);
    EXPECT_EQ(f[26].name, "CODDES2");
    EXPECT_EQ(f[37].name, "LINGUA2");
    ASSERT_EQ(reports->tagCount(), 7);
    EXPECT_EQ(reports->tagInfo(1).keyExpr, "DTOS(DATAARC)-NOMEARC");
    EXPECT_EQ(reports->tagInfo(7).keyExpr, "CODACC-PROTO-Str(PROG,8)");

    // The browse functions, the field getters for each prefix and the context function TRK_818
    // must already be registered after start-up.
    for (const char* name : {"DNS_BRW", "RAP_BRW"}) EXPECT_TRUE(rt::hasFunction(name)) << name;
    for (const char* prefix : {"DNS", "RAP", "DRR_"}) EXPECT_TRUE(lists::hasGet(prefix)) << prefix;
    EXPECT_TRUE(lists::hasContextFunction("TRK_818"));
}

// A new consignee gets the next code; a VAT number without excise code becomes the excise code.
TEST_F(ReceiptsTest, NewConsigneesAreNumberedAndTakeTheirVatNumberAsExciseCode) {
    // DNS_BRW opens the consignee list; press(1) on it opens a new entry once per loop pass.
    auto list = openList("DNS_BRW");
    ASSERT_TRUE(list);
    for (int i = 0; i < 2; ++i) {
        // Queued before press(1), so it runs inside the form that press opens.
        forms.then([i](test::FormSession& s) {
            EXPECT_EQ(s.form().pages, QStringList{" Destinatario DAA "});
            // The code shown is the next free one (1, then 2) and cannot be edited.
            EXPECT_EQ(s.shown("CODICE").trimmed(), QString::number(i + 1));
            EXPECT_FALSE(s.enabled(s.field("CODICE")));
            EXPECT_TRUE(s.enter(s.field("RAGIONE SOCIALE")));
            EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);  // the name is required
            // Typed in lower case on the first pass and stored in upper case, as checked below.
            s.type("RAGIONE SOCIALE", i == 0 ? "deposito nord" : "CANTIERE EST");
            s.type("N. CIVICO", "12/B");
            // The second consignee has no VAT number, so its ACCISA stays blank.
            s.type("PARTITA IVA", i == 0 ? kVat : QString());
            EXPECT_TRUE(s.press("&SALVA"));
            EXPECT_FALSE(s.isOpen());
        });
        list->press(1);
    }
    EXPECT_EQ(rt::rtrim(consigneeField(1, "DESDES").text()), "DEPOSITO NORD");
    EXPECT_EQ(rt::rtrim(consigneeField(1, "NUMCIV").text()), "12/B");
    EXPECT_EQ(rt::rtrim(consigneeField(1, "ACCISA").text()), kVat);
    EXPECT_EQ(rt::rtrim(consigneeField(2, "ACCISA").text()), "");
    // Two consignees saved, so the next code is 3.
    EXPECT_EQ(nextConsigneeCode(), 3);
}

// The check character is asked of the parties by name; a duplicate asks with the consignee's
// own texts, and No keeps the focus.
TEST_F(ReceiptsTest, VatNumberAndFiscalCodeChecks) {
    // Consignee 1 holds both the VAT number and the fiscal code that the checks below repeat for
    // consignee 2.
    addConsignee(1, "DEPOSITO NORD", kVat, "RSSMRA85T10A562S");
    const QString text =
        "Attenzione: Partita IVA 12345678903 già presente in archivio !\n"
        "Codice Destinatario DAA: 1\nDEPOSITO NORD SEDE\nVIA ROMA\n"
        "20100  MILANO  MI\nConfermi ugualmente ?";
    ui.answer(false);
    // No to the duplicate question refuses the value.
    EXPECT_FALSE(DNS_PIVA(kVat, 2));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].title, "Controllo Partita IVA");
    EXPECT_EQ(ui.boxes()[0].text, text);
    ui.clear();
    ui.answer(true);
    // Yes accepts the duplicate fiscal code.
    EXPECT_TRUE(DNS_CF("RSSMRA85T10A562S", 2));
    EXPECT_EQ(ui.boxes().at(0).title, "Controllo Codice Fiscale");
    EXPECT_TRUE(ui.boxes()[0].text.startsWith(
        "Attenzione: Codice Fiscale RSSMRA85T10A562S già presente in archivio !\n"));
    // Its own value and an empty one raise nothing.
    ui.clear();
    // Code 1 is the row that already holds the number, so it is no duplicate.
    EXPECT_TRUE(DNS_PIVA(kVat, 1));
    EXPECT_TRUE(DNS_CF("", 2));
    EXPECT_TRUE(ui.boxes().empty());

    // A wrong check character refused by the parties' check: no duplicate box after it.
    QStringList checked;
    // Replaces the registered check with one that rejects every value and records what it was
    // asked.
    rt::registerFunction("PIVA_CHK", [&checked](const rt::Args& a) {
        checked << a[0].text();
        return Value(false);
    });
    // DNS_PIVA asks PIVA_CHK first and returns false on its refusal without reaching the duplicate
    // question.
    EXPECT_FALSE(DNS_PIVA(kVat, 2));
    EXPECT_EQ(checked, QStringList{kVat});
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ReceiptsTest, OutcomePickerTakesAnExactCodeAndOpensTheListOtherwise) {
    // An exact code fills the description without opening a pick list.
    int code = 21;
    QString description;
    EXPECT_TRUE(SELE_ESITO(code, description));
    EXPECT_EQ(description, "Uscita accettata e soddisfacente");
    EXPECT_TRUE(picks.titles.isEmpty());

    // 7 has no exact match here, so the list opens; the handler picks the last row.
    code = 7;
    picks.then([](lists::PickList& list) {
        list.grid().goBottom();
        list.choose();
    });
    EXPECT_TRUE(SELE_ESITO(code, description));
    EXPECT_EQ(picks.titles, QStringList{"T023 - Seleziona esito globale ricezione"});
    // The code and description are replaced by the chosen row's values.
    EXPECT_EQ(code, 23);
    EXPECT_EQ(description, "Uscita rifiutata");
    // No handler is queued this time; on false the code is left as it was.
    code = 9;
    EXPECT_FALSE(SELE_ESITO(code, description));  // the list closed without a choice
    EXPECT_EQ(code, 9);
    // The one-argument form returns the description of a code, empty for 9.
    EXPECT_EQ(excise::SELE_ESITO(9), "");
}

// The report dialog: its defaults, the required fields, the item number limit, the pickers
// of the register, the consignee and the place of delivery, and what the save writes.
TEST_F(ReceiptsTest, NewReportIsEnteredThroughItsPickersAndSaved) {
    addConsignee(1, "DEPOSITO NORD", kVat);
    addConsignee(2, "CANTIERE EST", {}, "VRDLGU70A01F205X");
    // RAP_BRW opens the report list; press(1) below opens a new report.
    auto list = openList("RAP_BRW");
    ASSERT_TRUE(list);
    forms.then([this](test::FormSession& s) {
        EXPECT_EQ(s.form().title, "Nuovo Rapporto Ricezione IE818");
        // Defaults: today's date, the office from UFFICI, and outcome 1.
        EXPECT_EQ(s.shown("Data trasmiss. ARC"), Date::today().toDisplay());
        EXPECT_EQ(s.shown("Ufficio Doganale").trimmed(), "IT079100");
        EXPECT_EQ(s.shown("Esito Ricezione").trimmed(), "1");
        EXPECT_TRUE(s.enter(s.field("Riferimento ARC")));
        // The ARC reference is required, so leaving it empty is Invalid.
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        s.type("Riferimento ARC", "24itd0000000000123456");
        // An item number of 100 is refused with an alert and keeps the focus; 3 is then accepted.
        s.type("Prog. ARC n.", "100");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Invalid);
        EXPECT_TRUE(ui.texts("alert").value(0).startsWith("PROGRESSIVO ARC 100 NON AMMESSO !"));
        s.type("Prog. ARC n.", "3");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        // A code without its protocol opens the register list on it.
        picks.then([](lists::PickList& list) { list.choose(); });
        // The handler queued just before this chooses the current row of the register list that
        // the bare code opens.
        s.type("CODICE ACCISA", "IT00ABC12345");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        // Consignee 1, typed by code, is accepted as it is.
        s.type("DESTINATARIO", "1");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(s.shown("DESTINATARIO").trimmed(), "1");
        // The place of delivery chosen from the pick list, opened near the typed name.
        picks.then([](lists::PickList& list) {
            EXPECT_EQ(test::cellOf(list.grid(), 0), "CANTIERE EST SEDE");
            list.choose();
        });
        s.type("Luogo Consegna", "cant");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        // The chosen row's code, 2, replaces the typed name.
        EXPECT_EQ(s.shown("Luogo Consegna").trimmed(), "2");
        s.type("Data Arrivo Merce", "12/03/2024");
        s.type("Esito Ricezione", "21");
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        s.type("Note Aggiuntive", "consegna parziale");
        EXPECT_TRUE(s.press("&SALVA"));
        EXPECT_FALSE(s.isOpen());
    });
    list->press(1);
    // Two pick lists opened: the register list, then the consignee archive for the place of
    // delivery.
    ASSERT_EQ(picks.titles.size(), 2);
    EXPECT_EQ(picks.titles[1], "Archivio Destinatari - F1=Ins - F2=Mod - F3=Can");
    EXPECT_EQ(reportField("TRACK").logical(), false);
    // Typed in lower case, stored in upper case.
    EXPECT_EQ(rt::rtrim(reportField("NOMEARC").text()), "24ITD0000000000123456");
    EXPECT_EQ(reportField("PROGARC").number().toInt(), 3);
    EXPECT_EQ(rt::rtrim(reportField("PROTO").text()), "123");
    EXPECT_EQ(reportField("CODDES").number().toInt(), 1);
    // The VAT number comes from consignee 1 and the second side's fiscal code from consignee 2.
    EXPECT_EQ(rt::rtrim(reportField("PIVA").text()), kVat);
    // Both sides are identified by the register's excise code, whatever the consignee's is.
    EXPECT_EQ(rt::rtrim(reportField("CODIDE").text()), "IT00ABC12345");
    EXPECT_EQ(rt::rtrim(reportField("CODIDE2").text()), "IT00ABC12345");
    EXPECT_EQ(rt::rtrim(reportField("CODFISC2").text()), "VRDLGU70A01F205X");
    EXPECT_EQ(reportField("ESITO").number().toInt(), 21);
    EXPECT_EQ(reportField("DATAARR").date(), Date::fromYmd(2024, 3, 12));
    // The office description is stored with the report.
    EXPECT_EQ(rt::rtrim(reportField("DESUFF").text()), "UFFICIO DI MILANO");
}

// The file of the current report, byte for byte as the record layout gives it, then marked
// sent; a second run asks first.
TEST_F(ReceiptsTest, TheIe818FileIsWrittenIntoTrack818AndTheReportMarkedSent) {
    addReport();
    auto list = openList("RAP_BRW");
    ASSERT_TRUE(list);
    // Runs the file job on the list's current report.
    TRK_818(list->context());
    // The name is a fixed prefix, today's date without its year and the extension; dtos gives
    // YYYYMMDD, so mid(4) keeps month and day.
    const QString name =
        QStringLiteral("AB12%1.C07").arg(QString::fromStdString(Date::today().dtos()).mid(4));
    ASSERT_EQ(files818(), QStringList{name});
    // A header line, then the IE818 record, each ending in CRLF. Pieces inside the record are
    // tab-separated, and the note appears in upper case.
    const std::string expected =
        "AB12            " + name.toStdString() +
        "            079100    01234567897     001 00002\r\n"
        "IE818IT00ABC12345      24ITD000000000012345620240310J\t0001\t0001\t000\t3\t"
        "IT00ABC12345      \tDEPOSITO NORD SEDE\tVIA ROMA\t12/B\t20100\tMILANO\tit\t"
        "VRDLGU70A01F205X  \tCANTIERE EST\tSTRADA 5\t\t20090\tSEGRATE\tit\t"
        "IT079100\t20240312\t1\tMERCE CONFORME\tit\t\t\t\t\t\t000\t\t\t\t\t\t\r\n";
    EXPECT_EQ(fileBytes(dir.file("TRACK818/" + name)).toStdString(), expected);
    EXPECT_TRUE(reportField("TRACK").logical());
    // One run moves the counter from 7 to 8.
    EXPECT_EQ(cProg(), 8);
    const QString path = QDir::toNativeSeparators(dir.file("TRACK818/" + name));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].title, "Tracciato Telematico IE818 ");
    EXPECT_EQ(ui.boxes()[0].text,
              "TRACCIATO TELEMATICO IE818 GENERATO CON SUCCESSO.\n\n"
              "Il file del tracciato è stato creato in " +
                  path + "\n\n");
    // The first column of the list now shows OK for the sent report.
    EXPECT_EQ(list->grid().model().cell(0).trimmed(), "OK");
    // Handed to the signing program.
    EXPECT_EQ(handedOver, QStringList{dir.file("firma/firma.sh")});
    // A copy of the file waits in the signing program's dafirmare folder.
    EXPECT_TRUE(QFileInfo::exists(dir.file("firma/dafirmare/" + name)));

    // Again: the already-sent question, No preselected; No writes nothing.
    ui.clear();
    TRK_818(list->context());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].kind, "yesno");
    EXPECT_EQ(ui.boxes()[0].text,
              "ATTENZIONE: IL MOVIMENTO E' STATO GIA' TRASMESSO !\n\n"
              "CONTINUARE LA GENERAZIONE DEL TRACCIATO ?");
    // Nothing is written and the counter stays at 8.
    EXPECT_EQ(files818().size(), 1);
    EXPECT_EQ(cProg(), 8);
    // Yes goes on: a second file, and the counter reaches 9.
    ui.answer(true);
    TRK_818(list->context());
    EXPECT_EQ(files818().size(), 2);
    EXPECT_EQ(cProg(), 9);
}

// A report without notes has an empty piece 24; an item number above 99 is refused and
// writes nothing; an operator without the insert right is stopped.
TEST_F(ReceiptsTest, RefusedRunsWriteNothing) {
    // The note is empty for the later check of its blank piece.
    addReport(false, "");
    {
        data::Table t(kReceiptTable);
        t->goTop();
        ASSERT_TRUE(t.lockRow());
        // PROGARC is forced to 120 under a row lock, above the 99 allowed.
        t->put("PROGARC", Value(120));
        t->commit();
        t->unlock();
    }
    auto list = openList("RAP_BRW");
    // The run stops on the item number: no file, not marked sent, counter still 7, nothing handed
    // over.
    TRK_818(list->context());
    EXPECT_TRUE(ui.texts("alert").value(0).startsWith("PROGRESSIVO ARC 120 NON AMMESSO !"));
    EXPECT_TRUE(files818().isEmpty());
    EXPECT_FALSE(reportField("TRACK").logical());
    EXPECT_EQ(cProg(), 7);
    EXPECT_TRUE(handedOver.isEmpty());

    ui.clear();
    // Operator level 4 lacks the insert right; the level is set back to 9 afterwards.
    rt::PRG_LVOP = 4;
    TRK_818(list->context());
    EXPECT_EQ(ui.texts("alert"),
              QStringList{"Non si dispone delle autorizzazioni necessarie a compiere questa "
                          "operazione"});
    rt::PRG_LVOP = 9;

    {
        data::Table t(kReceiptTable);
        t->goTop();
        ASSERT_TRUE(t.lockRow());
        // 99 is the highest item number the run accepts.
        t->put("PROGARC", Value(99));
        t->commit();
        t->unlock();
    }
    ui.clear();
    // TRK_DAARAP writes the file for the report under the alias with the given date and returns
    // its path.
    const QString written = TRK_DAARAP(list->context()->alias, Date::fromYmd(2024, 3, 15));
    ASSERT_FALSE(written.isEmpty());
    const QByteArray bytes = fileBytes(written);
    // The item number 99 and the padded identifier appear as pieces of the record.
    EXPECT_TRUE(bytes.contains("\t99\tIT00ABC12345      \t")) << bytes.toStdString();
    // The empty note leaves its piece blank, so the record ends in a run of empty tab-separated
    // pieces.
    EXPECT_TRUE(bytes.endsWith("\t1\t\t\t\t\t\t\t\t000\t\t\t\t\t\t\r\n")) << bytes.toStdString();
}

// A sent report opened to be changed asks first; No shows it read-only.
TEST_F(ReceiptsTest, ASentReportIsChangedOnlyWhenConfirmed) {
    // A report already marked sent.
    addReport(true);
    auto list = openList("RAP_BRW");
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, "Mostra Rapporto Ricezione IE818");
        EXPECT_FALSE(s.enabled(s.field("Riferimento ARC")));
        EXPECT_EQ(s.shown("Esito Ricezione").trimmed(), "1");
    });
    // press(2) asks to change it; with No as the reply, the queued handler meets the read-only
    // Mostra form.
    list->press(2);
    EXPECT_TRUE(ui.texts("yesno").value(0).startsWith(
        "ATTENZIONE: IL MOVIMENTO E' STATO TRASMESSO ALL'AGENZIA DELLE DOGANE.\n"));
    ui.clear();
    // Yes this time, so the form opens as Modifica.
    ui.answer(true);
    forms.then([](test::FormSession& s) {
        EXPECT_EQ(s.form().title, "Modifica Rapporto Ricezione IE818");
        // The note is padded to 50 characters; the check below trims it when reading back.
        s.type("Note Aggiuntive", QString("rettifica").leftJustified(50));
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    list->press(2);
    EXPECT_EQ(rt::rtrim(reportField("NOTE").text()), "rettifica");
    EXPECT_TRUE(reportField("TRACK").logical());  // the save never touches the sent flag
}

// Two workstations adding consignees at once: every row gets a code of its own, and the index
// holds them all.
TEST_F(ReceiptsTest, TwoProcessesSavingConsigneesAtOnceGetDistinctCodes) {
    // 150 consignees per process, 300 in all.
    constexpr int kEach = 150;
    // runAtOnce starts the function in two processes, with who as 0 or 1, and yields each exit
    // status.
    for (int status : test::runAtOnce(2, [](int who) {
             data::Table t(kConsigneeTable);
             auto context = std::make_shared<lists::XBRW_CTX>();
             context->alias = t.alias();
             context->prefix = "DNS";
             for (int i = 0; i < kEach; ++i) {
                 ConsigneeBuffer b = consigneeModule().blank();
                 // Both processes may read the same next code here. The check below needs codes 1
                 // to 300 each once, so the save itself must settle any clash.
                 b.ACODDES = static_cast<int>(nextConsigneeCode());
                 b.ADESDES = who == 0 ? "PRIMO" : "SECONDO";
                 b.APIVA = kVat;
                 // A refused save exits with 2, so the status check fails.
                 if (!saveNewConsignee(context, b, true)) return 2;
             }
             return 0;
         }))
        EXPECT_EQ(status, 0);
    // Opened raw after both processes have ended.
    auto t = xbase::Table::open(path(kConsigneeTable));
    std::vector<qint64> codes;
    t->forEach([&](xbase::Table& row) {
        codes.push_back(static_cast<qint64>(row.fieldNumber(1)));
        // Field 0 is ACCISA, which took the VAT number padded with trailing blanks.
        EXPECT_EQ(std::string(row.fieldBytes(0)), kVat.toStdString() + "  ");  // ACCISA
    });
    std::sort(codes.begin(), codes.end());
    std::vector<qint64> expected(2 * kEach);
    std::iota(expected.begin(), expected.end(), 1);
    // Every code from 1 to 300 appears exactly once: no clash and no gap.
    EXPECT_EQ(codes, expected);
    // An empty report means the index agrees with the rows.
    EXPECT_EQ(t->verifyIndex(), "");
}

}  // namespace
