/*
 * Tests the menu bar that shell::PRG_MENU builds, using members of the ShellTest fixture: record
 * registers an action name, calls logs each action run along with its arguments, frame stands in
 * for the main window, and dir and touch create files under the program folder. The checks cover
 * the order and content of the fixed pop-ups, enabled states that are re-read on every query
 * rather than fixed when the menu is built, and the arguments each item passes. They also cover
 * the Registri, Export, Guide and help entries that depend on a source, a setting or files on
 * disk, along with the plainPrompt helper.
 */
#include <QDir>

#include "ShellFixture.h"
#include "shell/Guides.h"
#include "shell/MainMenu.h"
#include "support/ScriptedUi.h"

namespace {

using shell::MenuItem;
using test::ShellTest;

// A pop-up as a list of lines: "-" for a separator, else "prompt|action|bitmap".
QStringList lines(const MenuItem& popup) {
    QStringList out;
    // Only direct items are visited, so a nested pop-up would show as a single line with its own
    // prompt; empty action or bitmap fields remain as empty slots, as in "||XWORZ_MEN".
    for (const MenuItem& entry : popup.items) {
        if (entry.isSeparator())
            out << QStringLiteral("-");
        else
            out << entry.prompt + QLatin1Char('|') + entry.action + QLatin1Char('|') + entry.bitmap;
    }
    return out;
}

// Returns the raw prompts in bar order, mnemonic ampersands included, which is why the expected
// list holds "&Finestra".
QStringList titles(const MenuItem& bar) {
    QStringList out;
    for (const MenuItem& entry : bar.items) out << entry.prompt;
    return out;
}

// Looking up "Finestra" finds "&Finestra", so lookup ignores mnemonics; throwing on a miss makes
// the test fail with the missing title named instead of dereferencing null.
const MenuItem& popup(const MenuItem& bar, const QString& title) {
    const MenuItem* found = bar.find(title);
    if (!found) throw std::runtime_error("no pop-up " + title.toStdString());
    return *found;
}

// Parameters arrive as code, layout, label, protocol but are stored in the struct's field order:
// label, layout, code, protocol.
shell::RegisterMenuItem registerEntry(const QString& code, const QString& layout,
                                      const QString& label, const QString& protocol) {
    return {label, layout, code, protocol};
}

TEST_F(ShellTest, MainMenuPopupsInOrder) {
    MenuItem bar = shell::PRG_MENU();
    EXPECT_EQ(titles(bar), QStringList({"Accise", "Anagrafiche", "Contabilità", "Magazzino",
                                        "Buoni", "Fatturazione", "Registri", "E.D.I.", "DAA",
                                        "Utility", "&Finestra", "?"}));
    // Every top-level entry of the bar is itself a pop-up; none is a direct command.
    for (const MenuItem& entry : bar.items) EXPECT_TRUE(entry.popup);
}

TEST_F(ShellTest, FixedPopupsHoldTheirItemsInOrder) {
    MenuItem bar = shell::PRG_MENU();
    EXPECT_EQ(
        lines(popup(bar, "Accise")),
        QStringList(
            {"Tabella Codici Accise|ACC_BRW|ACC_MEN", "TA13 - Prodotti Energetici|ENE_BRW|ENE_MEN",
             "-", "TA03 - Uffici Doganali|UFF_BRW|UFF_MEN", "TA05 - Tipi Documento|TDC_BRW|TDC_MEN",
             "TA06 - Tabella Nazioni|NAZ_BRW|NAZ_MEN", "TA08 - Causali Carico|CCA_BRW|CCA_MEN",
             "TA08 - Causali Scarico|CSC_BRW|CSC_MEN", "TA09 - Tabella Periodi|PRD_BRW|PRD_MEN",
             "TA10 - Tabella Tributi|TRB_BRW|TRB_MEN", "TA12 - Posizioni Fiscali|POS_BRW|POS_MEN",
             "TA17 - Tipi di Record|TRC_BRW|TRC_MEN", "-",
             "TA26 - Tabella Errori|ERR_BRW|ERR_MEN"}));
    EXPECT_EQ(
        lines(popup(bar, "Anagrafiche")),
        QStringList({"Anagrafica Fornitori|FOR_BRW|FOR_MEN", "Anagrafica Clienti|CLI_BRW|CLI_MEN",
                     "-", "Anagrafica Articoli|ART_BRW|ART_MEN", "Codici IVA|IVA_BRW|IVA_MENU",
                     "Codici Pagamento|PAG_BRW|PAG_MENU", "-", "Causali Trasporto|CTR_BRW|CTR_MENU",
                     "Aspetto dei Beni|ABN_BRW|ABN_MENU", "Tabella Porto|PRT_BRW|PRT_MENU",
                     "Tabella Vettori|VET_BRW|VET_MENU", "Tabella Trasportatori|CND_BRW|CND_MENU",
                     "Tabella Operatori|OPE_BRW|OPE_MEN", "-",
                     "Emittenti Documento|EMI_BRW|EMI_MENU"}));
    EXPECT_EQ(lines(popup(bar, "Contabilità")),
              QStringList(
                  {"Movimenti Fornitori|MFOR_BRW|MFOR_MENU", "Scheda Fornitore|SFOR_BRW|SFOR_MENU",
                   "Riepilogo Partite Fornitori|RFOR_PA|RFOR_MENU",
                   "Scadenzario Fornitori|SCAD_BRW|FSCA_MENU", "-",
                   "Movimenti Clienti|MCLI_BRW|MCLI_MENU", "Scheda Cliente|SCLI_BRW|SCLI_MENU",
                   "Riepilogo Partite Clienti|RCLI_PA|RCLI_MENU",
                   "Scadenzario Clienti|SCAD_BRW|CSDE_MENU", "-",
                   "Stampa Prima Nota|STA_PNT|ELEPN_MENU"}));
    EXPECT_EQ(
        lines(popup(bar, "Magazzino")),
        QStringList({"Inventario di Magazzino|INV_ART|INV_MENU",
                     "Scheda Movimenti Articolo|SCH_ART|ART_MEN", "-",
                     "Rimanenze Iniziali di Magazzino|SCH_RIM|GIA_MEN",
                     "Carico Magazzino|MCAR_MAG|CAR_MEN", "Scarico Magazzino|MSCA_MAG|SCA_MEN", "-",
                     "Verifica Giacenze di Magazzino|VER_GIA|RET_MENU", "-",
                     "Scheda Carichi di Magazzino|SCH_CAR|CAR_MEN",
                     "Scheda Rettifiche di Magazzino|SCH_RET|RET_MENU",
                     "Scheda Scarichi di Magazzino|SCH_SCA|SCA_MEN"}));
    EXPECT_EQ(lines(popup(bar, "Buoni")),
              QStringList({"Assegnazione Buoni Clienti|BUO_BRW|BUO_MEN", "-",
                           "Movimenti Buoni Prelievo Clienti|MBUO_BRW|MBUO_MEN", "-",
                           "Scheda Buoni Prelievo Cliente|SCH_BUO|SBUO_MEN", "-",
                           "Riepilogo Buoni Assegnati e Prelievi|RIE_BUO|IBUO_MEN",
                           "Riepilogo Buoni Assegnati Non Esauriti|BUO_NON|DBUO_MEN"}));
    EXPECT_EQ(
        lines(popup(bar, "Fatturazione")),
        QStringList({"Fatturazione|FAT_GET|FAT_MENU", "Nota di Credito|NOT_GET|NOT_MENU",
                     "DAS Trasferimento|DTA_GET|DTA_MENU", "-", "Scheda Fatture|FAT_BRW|SFAT_MENU",
                     "Scheda Note Credito|NOT_BRW|SNOT_MENU",
                     "Scheda DAS Trasferimento|DTA_BRW|SDTA_MENU", "-",
                     "Riepilogo Fatturato|RIE_FAT|RIE_MENU", "Riepilogo I.V.A.|RIE_IVA|RVA_MENU",
                     "-", "Analisi del Fatturato|ANA_FAT|ANA_MENU"}));
    EXPECT_EQ(lines(popup(bar, "E.D.I.")),
              QStringList({"Tracciato Telematico IDOC|TRK_ACC|TRK_MEN",
                           "Firma e Verifica|OPEN_FIRMA|FIR_MEN", "-",
                           "Storico dei Tracciati IDOC|DBSTO_TRACK|STO_MEN", "-",
                           "Servizio Telematico Doganale - Ambiente di Prova|OPEN_EDI|EDI_MEN",
                           "Servizio Telematico Doganale - AMBIENTE REALE|OPEN_EDI|EDI_MEN"}));
    EXPECT_EQ(lines(popup(bar, "DAA")),
              QStringList({"Destinatari DAA|DNS_BRW|DNS_MEN", "-",
                           "Rapporti Ricezione IE818|RAP_BRW|DAA_MEN", "-",
                           "Notifiche EMCS - Ambiente di Prova|OPEN_EMCS|EDI_MEN",
                           "Notifiche EMCS - AMBIENTE REALE|OPEN_EMCS|EDI_MEN"}));
    EXPECT_EQ(lines(popup(bar, "Utility")),
              QStringList(
                  {"Rubrica Telefonica|RUB_TEL|RUB_MENU", "-", "Verifica Archivi|IND_DBF|XINDX_MEN",
                   "-", "Configurazione|CFG_PRG|XCNFG_MEN", "-",
                   "Seleziona Gestione|SEL_GES|SLG_MENU", "Chiusura Gestione|CMB_GES|CGE_MENU"}));
    EXPECT_EQ(
        lines(popup(bar, "Finestra")),
        QStringList({"Affianca &Orizzontalmente||XWORZ_MEN", "Affianca &Verticalmente||XWVRT_MEN",
                     "&Sovrapponi finestre||XWSOV_MEN", "&Prossima finestra\tCTRL+F6||XWPRO_MEN",
                     "-", "&Disponi le finestre iconizzate||XWDIS_MEN",
                     "&Riduci tutte le finestre a icona||XWRID_MEN",
                     "&Chiudi tutte le finestre||XWCHI_MEN"}));
    EXPECT_EQ(lines(popup(bar, "?")), QStringList({"&Informazioni|PRG_INFO|XINFO_MEN"}));
}

// No module is recorded here, so any item whose action is unregistered starts disabled.
TEST_F(ShellTest, ItemsOfUnregisteredModulesAreDisabled) {
    MenuItem bar = shell::PRG_MENU();
    const MenuItem* item = popup(bar, "Anagrafiche").find(QStringLiteral("Anagrafica Clienti"));
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->enabled());
    item->trigger();  // does nothing, and does not fail
    // A disabled item's trigger runs nothing, so nothing is logged.
    EXPECT_TRUE(calls.isEmpty());

    // The module registering later makes the same item live without a rebuild.
    record(QStringLiteral("CLI_BRW"));
    // enabled() is evaluated on each call, so registering CLI_BRW after the bar was built turns
    // the existing item on.
    EXPECT_TRUE(item->enabled());
    item->trigger();
    EXPECT_EQ(calls, QStringList({"CLI_BRW"}));
}

TEST_F(ShellTest, ItemsPassTheirArguments) {
    // All four actions are registered before the build so every picked item is enabled when
    // triggered.
    for (const char* name : {"SCAD_BRW", "FAT_GET", "OPEN_EDI", "OPEN_EMCS"}) record(name);
    MenuItem bar = shell::PRG_MENU();
    const std::pair<const char*, const char*> picks[] = {
        {"Contabilità", "Scadenzario Fornitori"},
        {"Contabilità", "Scadenzario Clienti"},
        {"Fatturazione", "Fatturazione"},
        {"E.D.I.", "Servizio Telematico Doganale - AMBIENTE REALE"},
        {"DAA", "Notifiche EMCS - Ambiente di Prova"},
    };
    // Each log entry is the action name followed by its arguments, separated by spaces; the two
    // Scadenzario items share SCAD_BRW and differ only by F or C, and the two EDI items share
    // OPEN_EDI, with this one passing 2.
    for (const auto& [title, prompt] : picks) popup(bar, title).find(prompt)->trigger();
    EXPECT_EQ(calls,
              QStringList({"SCAD_BRW F", "SCAD_BRW C", "FAT_GET 1", "OPEN_EDI 2", "OPEN_EMCS 1"}));
}

TEST_F(ShellTest, VatCodesReloadTheVatListAfterTheWindowOpens) {
    record(QStringLiteral("IVA_BRW"));
    record(QStringLiteral("LOAD_IVA"));
    MenuItem bar = shell::PRG_MENU();
    // A single item runs two actions in order: the browse window first, then the VAT list reload.
    popup(bar, "Anagrafiche").find(QStringLiteral("Codici IVA"))->trigger();
    EXPECT_EQ(calls, QStringList({"IVA_BRW", "LOAD_IVA"}));
}

TEST_F(ShellTest, RegistersPopupFollowsTheRegisterList) {
    // Before any source is set in this test, the pop-up holds only its three fixed entries with
    // separators between them.
    MenuItem empty = shell::PRG_MENU();
    EXPECT_EQ(lines(popup(empty, "Registri")),
              QStringList({"Situazione Giacenze Registri Accise|SITUAZ|SIT_MEN", "-",
                           "Vidimazione Registro Accise|VID_REG|VID_MEN", "-",
                           "Stampa Registro Carico Scarico Accise|REG_MCS|RAC_MEN"}));

    // Labels and codes travel as they stand, whatever characters they hold.
    shell::setRegisterMenuSource([] {
        return std::vector<shell::RegisterMenuItem>{
            registerEntry("IT00ABC123   ", "OLIMDA", "IT00ABC123/A1 - GASOLIO \"AUTO\"", "A1  "),
            registerEntry("IT00XYZ999", "OLLUDA", "IT00XYZ999/7 - OLI; rm -rf", "7"),
            registerEntry("IT00XYZ999", "OLIMOP", "IT00XYZ999/8 - R&S", "8")};
    });
    // Every register line uses MOV_BRW, so it has to be registered for the lines to be enabled.
    record(QStringLiteral("MOV_BRW"));
    MenuItem bar = shell::PRG_MENU();
    const MenuItem& registers = popup(bar, "Registri");
    // The register lines come first, then a separator, then the fixed entries; each bitmap is
    // built from the layout, so "OLIMDA" gives "MDA_MEN", "OLLUDA" gives "UDA_MEN" and "OLIMOP"
    // gives "MOP_MEN". In the prompt, "&" becomes "&&" so it does not act as a mnemonic.
    EXPECT_EQ(lines(registers).mid(0, 5),
              QStringList({"IT00ABC123/A1 - GASOLIO \"AUTO\"|MOV_BRW|MDA_MEN",
                           "IT00XYZ999/7 - OLI; rm -rf|MOV_BRW|UDA_MEN",
                           "IT00XYZ999/8 - R&&S|MOV_BRW|MOP_MEN", "-",
                           "Situazione Giacenze Registri Accise|SITUAZ|SIT_MEN"}));
    const MenuItem& first = registers.items[0];
    // The arguments are code, protocol, label and layout suffix; trailing spaces in the code and
    // protocol are kept exactly.
    ASSERT_EQ(first.args.size(), 4u);
    EXPECT_EQ(first.args[0].text(), QStringLiteral("IT00ABC123   "));
    EXPECT_EQ(first.args[1].text(), QStringLiteral("A1  "));
    EXPECT_EQ(first.args[2].text(), QStringLiteral("IT00ABC123/A1 - GASOLIO \"AUTO\""));
    EXPECT_EQ(first.args[3].text(), QStringLiteral("MDA"));
    // Lookup by the plain label finds the item even though its prompt holds the doubled ampersand.
    EXPECT_NE(registers.find(QStringLiteral("IT00XYZ999/8 - R&S")), nullptr);
    // The label passed as an argument keeps its single ampersand; only the prompt doubles it.
    EXPECT_EQ(registers.items[2].args[2].text(), QStringLiteral("IT00XYZ999/8 - R&S"));
    registers.items[1].trigger();
    // The quotes, semicolon and other characters in the label reach the action unchanged.
    EXPECT_EQ(calls, QStringList({"MOV_BRW IT00XYZ999 7 IT00XYZ999/7 - OLI; rm -rf UDA"}));
}

TEST_F(ShellTest, ExportPopupOnlyWhileTheSettingIsOn) {
    // The setting is read when the bar is built, unlike enabled states, which are read when
    // queried.
    rt::EXP_TIM = true;
    MenuItem bar = shell::PRG_MENU();
    EXPECT_EQ(titles(bar).indexOf(QStringLiteral("Export")),
              titles(bar).indexOf(QStringLiteral("DAA")) + 1);
    EXPECT_EQ(lines(popup(bar, "Export")),
              QStringList({"Export dati TEAMSYSTEM|EXP_TEAM|EXP_MEN"}));
    rt::EXP_TIM = false;
    // A build done with the setting off has no Export pop-up at all.
    EXPECT_EQ(shell::PRG_MENU().find(QStringLiteral("Export")), nullptr);
}

TEST_F(ShellTest, YearClosingOnlyOnTheRunningYear) {
    record(QStringLiteral("CMB_GES"));
    record(QStringLiteral("SEL_GES"));
    MenuItem bar = shell::PRG_MENU();
    const MenuItem* closing = popup(bar, "Utility").find(QStringLiteral("Chiusura Gestione"));
    const MenuItem* select = popup(bar, "Utility").find(QStringLiteral("Seleziona Gestione"));
    // With rt::PRG_GES empty, closing is allowed.
    EXPECT_TRUE(closing->enabled());
    // A past archive selected after the build: the condition follows at the next opening.
    rt::PRG_GES = QStringLiteral("GESTIONE 2023");
    // A non-empty rt::PRG_GES turns closing off at the next query, without a rebuild, while
    // selecting another one stays available.
    EXPECT_FALSE(closing->enabled());
    EXPECT_TRUE(select->enabled());
    closing->trigger();
    // The disabled closing item logs nothing when triggered.
    EXPECT_TRUE(calls.isEmpty());
    rt::PRG_GES.clear();
    // Clearing the name enables closing again.
    EXPECT_TRUE(closing->enabled());
}

TEST_F(ShellTest, WindowMenuFollowsTheChildWindows) {
    MenuItem bar = shell::PRG_MENU();
    const MenuItem& windows = popup(bar, "Finestra");
    // Lookups use the plain text; "Prossima finestra" matches a prompt that carries a mnemonic and
    // a "\tCTRL+F6" hint.
    const MenuItem* tile = windows.find(QStringLiteral("Affianca Orizzontalmente"));
    const MenuItem* next = windows.find(QStringLiteral("Prossima finestra"));
    const MenuItem* closeAll = windows.find(QStringLiteral("Chiudi tutte le finestre"));
    ASSERT_TRUE(tile && next && closeAll);
    struct Case {
        int children;
        bool others, nextOne;
    };
    // With 0 children all three items are off, with 1 tiling and close-all turn on, and "next
    // window" needs at least 2.
    for (Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        // The child count is changed after the build to show that each enabled() call reads
        // frame.children directly.
        frame.children.assign(static_cast<std::size_t>(c.children),
                              std::make_shared<rt::ChildContent>());
        EXPECT_EQ(tile->enabled(), c.others) << c.children;
        EXPECT_EQ(closeAll->enabled(), c.others) << c.children;
        EXPECT_EQ(next->enabled(), c.nextOne) << c.children;
    }
}

TEST_F(ShellTest, GuidesPopupFromTheGuideFolder) {
    // With no guide folder there is no Guide pop-up, and shell::PDF_X stays empty.
    EXPECT_EQ(shell::PRG_MENU().find(QStringLiteral("Guide")), nullptr);
    EXPECT_TRUE(shell::PDF_X.empty());

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("guide")));
    // A folder holding only the transmission guide gives a pop-up that begins with a separator
    // before that entry.
    touch(QStringLiteral("guide/InvioTelematico.pdf"));
    MenuItem bar = shell::PRG_MENU();
    // The Guide pop-up is the last one on the bar.
    EXPECT_EQ(titles(bar).last(), QStringLiteral("Guide"));
    EXPECT_EQ(lines(popup(bar, "Guide")),
              QStringList({"-", "Procedura di Trasmissione Telematica||PDF_MEN"}));

    for (const char* file :
         {"OLIMDA.pdf", "OLIMDC.pdf", "OLIMOP.pdf", "OLLUDA.pdf", "GuidaRapidaDogane.pdf"})
        touch(QStringLiteral("guide/") + QLatin1String(file));
    // Rebuilding picks up the new files, so the pop-up reflects the folder contents at the latest
    // build.
    bar = shell::PRG_MENU();
    EXPECT_EQ(lines(popup(bar, "Guide")),
              QStringList({"OLIMDA - Depositari Autorizzati||PDF_MEN",
                           "OLIMDC - Depositi Commerciali||PDF_MEN",
                           "OLIMOP - Operatori Professionali||PDF_MEN",
                           "OLLUDA - Oli Lubrificanti e Bitumi di Petrolio||PDF_MEN", "-",
                           "Guida Rapida Servizio Telematico Doganale||PDF_MEN", "-",
                           "Procedura di Trasmissione Telematica||PDF_MEN"}));
    // shell::PDF_X has one slot for each of the eight pop-up lines, separators included.
    EXPECT_EQ(shell::PDF_X.size(), 8u);

    // Choosing an entry opens its file with the desktop's program.
    popup(bar, "Guide").find(QStringLiteral("OLIMDC - Depositi Commerciali"))->trigger();
    // Triggering an entry passes its full path, prefixed by rt::PRG_DIR, to frame for opening
    // instead of logging an action.
    EXPECT_EQ(frame.opened, QStringList({rt::PRG_DIR + "guide/OLIMDC.pdf"}));
}

TEST_F(ShellTest, GuideFolderAndFilesFoundInAnyLetterCase) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("GUIDE")));
    // The folder name and the file name both differ in case from "guide" and "OLIMOP.pdf", and
    // they are still matched.
    touch(QStringLiteral("GUIDE/olimop.PDF"));
    MenuItem bar = shell::PRG_MENU();
    EXPECT_EQ(lines(popup(bar, "Guide")),
              QStringList({"OLIMOP - Operatori Professionali||PDF_MEN"}));
    popup(bar, "Guide").find(QStringLiteral("OLIMOP - Operatori Professionali"))->trigger();
    // The opened path uses the case found on disk, not the case of the expected names.
    EXPECT_EQ(frame.opened, QStringList({rt::PRG_DIR + "GUIDE/olimop.PDF"}));
}

TEST_F(ShellTest, MissingGuideGivesTheAlert) {
    test::ScriptedUi ui;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("guide")));
    touch(QStringLiteral("guide/OLIMOP.pdf"));
    // The menu is built while the file still exists, so the entry exists; removing the file
    // afterwards means opening fails.
    shell::PRG_MENU();
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("guide/OLIMOP.pdf"))));
    // With OLIMOP as the only guide, position 1 addresses it.
    shell::MOSTRA_PDF(1);
    EXPECT_TRUE(frame.opened.isEmpty());
    // The alert names the full missing path, nothing is opened, and the box is titled with
    // rt::PRG_TIT.
    EXPECT_EQ(ui.texts(QStringLiteral("alert")),
              QStringList({"La guida " + rt::PRG_DIR + "guide/OLIMOP.pdf non è stata trovata !"}));
    EXPECT_EQ(ui.boxes().at(0).title, rt::PRG_TIT);

    // Out of range and separator entries do nothing.
    ui.clear();
    shell::MOSTRA_PDF(0);
    shell::MOSTRA_PDF(9);
    // Positions 0 and 9 lie outside the single entry, so no box appears.
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ShellTest, GuideThatNoProgramOpensIsReported) {
    test::ScriptedUi ui;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("guide")));
    touch(QStringLiteral("guide/OLIMOP.pdf"));
    shell::PRG_MENU();
    // The file exists but frame reports that opening failed, which gives exactly one alert.
    frame.openSucceeds = false;
    shell::MOSTRA_PDF(1);
    EXPECT_EQ(ui.texts(QStringLiteral("alert")).size(), 1);
}

TEST_F(ShellTest, HelpItemOnlyWithTheHelpFile) {
    // The help item is added only when GUIDA.CHM exists in the program folder, after a separator
    // that follows Informazioni.
    touch(QStringLiteral("GUIDA.CHM"));
    MenuItem bar = shell::PRG_MENU();
    EXPECT_EQ(lines(popup(bar, "?")),
              QStringList({"&Informazioni|PRG_INFO|XINFO_MEN", "-", "&Guida in Linea||XHELP_MEN"}));
    popup(bar, "?").find(QStringLiteral("Guida in Linea"))->trigger();
    // The help file is opened through frame by its full path, just as the guides are.
    EXPECT_EQ(frame.opened, QStringList({rt::PRG_DIR + "GUIDA.CHM"}));
}

TEST(MenuPrompt, PlainPromptDropsMnemonicAndHint) {
    // A single "&" mnemonic is dropped, along with the tab and any hint after it.
    EXPECT_EQ(shell::plainPrompt(QStringLiteral("&Prossima finestra\tCTRL+F6")),
              QStringLiteral("Prossima finestra"));
    // "&&" collapses to a literal "&" instead of being dropped.
    EXPECT_EQ(shell::plainPrompt(QStringLiteral("Salva && Esci")), QStringLiteral("Salva & Esci"));
    // A prompt with no mnemonic or hint is returned unchanged.
    EXPECT_EQ(shell::plainPrompt(QStringLiteral("Accise")), QStringLiteral("Accise"));
}

}  // namespace
