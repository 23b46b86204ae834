#include "shell/MainMenu.h"

#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "shell/Guides.h"

namespace shell {

namespace {

// One row of a fixed pop-up; a row without prompt is a separator.
struct Row {
    const char* prompt;
    const char* action;
    const char* bitmap;
};
constexpr Row sep{nullptr, nullptr, nullptr};

template <size_t N>
void addRows(MenuBuilder& menu, const Row (&rows)[N]) {
    for (const Row& row : rows) {
        if (!row.prompt)
            menu.separator();
        else
            menu.item(QString::fromUtf8(row.prompt), QString::fromLatin1(row.action),
                      QString::fromLatin1(row.bitmap));
    }
}

constexpr Row exciseRows[] = {
    {"Tabella Codici Accise", "ACC_BRW", "ACC_MEN"},
    {"TA13 - Prodotti Energetici", "ENE_BRW", "ENE_MEN"},
    sep,
    {"TA03 - Uffici Doganali", "UFF_BRW", "UFF_MEN"},
    {"TA05 - Tipi Documento", "TDC_BRW", "TDC_MEN"},
    {"TA06 - Tabella Nazioni", "NAZ_BRW", "NAZ_MEN"},
    {"TA08 - Causali Carico", "CCA_BRW", "CCA_MEN"},
    {"TA08 - Causali Scarico", "CSC_BRW", "CSC_MEN"},
    {"TA09 - Tabella Periodi", "PRD_BRW", "PRD_MEN"},
    {"TA10 - Tabella Tributi", "TRB_BRW", "TRB_MEN"},
    {"TA12 - Posizioni Fiscali", "POS_BRW", "POS_MEN"},
    {"TA17 - Tipi di Record", "TRC_BRW", "TRC_MEN"},
    sep,
    {"TA26 - Tabella Errori", "ERR_BRW", "ERR_MEN"},
};

constexpr Row partiesRowsBeforeVat[] = {
    {"Anagrafica Fornitori", "FOR_BRW", "FOR_MEN"},
    {"Anagrafica Clienti", "CLI_BRW", "CLI_MEN"},
    sep,
    {"Anagrafica Articoli", "ART_BRW", "ART_MEN"},
};

constexpr Row partiesRowsAfterVat[] = {
    {"Codici Pagamento", "PAG_BRW", "PAG_MENU"},
    sep,
    {"Causali Trasporto", "CTR_BRW", "CTR_MENU"},
    {"Aspetto dei Beni", "ABN_BRW", "ABN_MENU"},
    {"Tabella Porto", "PRT_BRW", "PRT_MENU"},
    {"Tabella Vettori", "VET_BRW", "VET_MENU"},
    {"Tabella Trasportatori", "CND_BRW", "CND_MENU"},
    {"Tabella Operatori", "OPE_BRW", "OPE_MEN"},
    sep,
    {"Emittenti Documento", "EMI_BRW", "EMI_MENU"},
};

constexpr Row warehouseRows[] = {
    {"Inventario di Magazzino", "INV_ART", "INV_MENU"},
    {"Scheda Movimenti Articolo", "SCH_ART", "ART_MEN"},
    sep,
    {"Rimanenze Iniziali di Magazzino", "SCH_RIM", "GIA_MEN"},
    {"Carico Magazzino", "MCAR_MAG", "CAR_MEN"},
    {"Scarico Magazzino", "MSCA_MAG", "SCA_MEN"},
    sep,
    {"Verifica Giacenze di Magazzino", "VER_GIA", "RET_MENU"},
    sep,
    {"Scheda Carichi di Magazzino", "SCH_CAR", "CAR_MEN"},
    {"Scheda Rettifiche di Magazzino", "SCH_RET", "RET_MENU"},
    {"Scheda Scarichi di Magazzino", "SCH_SCA", "SCA_MEN"},
};

constexpr Row voucherRows[] = {
    {"Assegnazione Buoni Clienti", "BUO_BRW", "BUO_MEN"},
    sep,
    {"Movimenti Buoni Prelievo Clienti", "MBUO_BRW", "MBUO_MEN"},
    sep,
    {"Scheda Buoni Prelievo Cliente", "SCH_BUO", "SBUO_MEN"},
    sep,
    {"Riepilogo Buoni Assegnati e Prelievi", "RIE_BUO", "IBUO_MEN"},
    {"Riepilogo Buoni Assegnati Non Esauriti", "BUO_NON", "DBUO_MEN"},
};

constexpr Row invoiceRowsAfterNew[] = {
    {"Scheda Fatture", "FAT_BRW", "SFAT_MENU"},
    {"Scheda Note Credito", "NOT_BRW", "SNOT_MENU"},
    {"Scheda DAS Trasferimento", "DTA_BRW", "SDTA_MENU"},
    sep,
    {"Riepilogo Fatturato", "RIE_FAT", "RIE_MENU"},
    {"Riepilogo I.V.A.", "RIE_IVA", "RVA_MENU"},
    sep,
    {"Analisi del Fatturato", "ANA_FAT", "ANA_MENU"},
};

constexpr Row registerRows[] = {
    {"Situazione Giacenze Registri Accise", "SITUAZ", "SIT_MEN"},    sep,
    {"Vidimazione Registro Accise", "VID_REG", "VID_MEN"},           sep,
    {"Stampa Registro Carico Scarico Accise", "REG_MCS", "RAC_MEN"},
};

constexpr Row ediRows[] = {
    {"Tracciato Telematico IDOC", "TRK_ACC", "TRK_MEN"},
    {"Firma e Verifica", "OPEN_FIRMA", "FIR_MEN"},
    sep,
    {"Storico dei Tracciati IDOC", "DBSTO_TRACK", "STO_MEN"},
};

constexpr Row daaRows[] = {
    {"Destinatari DAA", "DNS_BRW", "DNS_MEN"},
    sep,
    {"Rapporti Ricezione IE818", "RAP_BRW", "DAA_MEN"},
    sep,
};

constexpr Row utilityRows[] = {
    {"Rubrica Telefonica", "RUB_TEL", "RUB_MENU"}, sep,
    {"Verifica Archivi", "IND_DBF", "XINDX_MEN"},  sep,
    {"Configurazione", "CFG_PRG", "XCNFG_MEN"},    sep,
    {"Seleziona Gestione", "SEL_GES", "SLG_MENU"}, {"Chiusura Gestione", "CMB_GES", "CGE_MENU"},
};

template <size_t N>
void addFixedPopup(MenuBuilder& menu, const QString& title, const Row (&rows)[N]) {
    menu.popup(title);
    addRows(menu, rows);
    menu.endPopup();
}

void addParties(MenuBuilder& menu) {
    menu.popup(QStringLiteral("Anagrafiche"));
    addRows(menu, partiesRowsBeforeVat);
    // The VAT list window opens, then the list used by the documents is loaded again.
    menu.item(QStringLiteral("Codici IVA"), QStringLiteral("IVA_BRW"), QStringLiteral("IVA_MENU"));
    menu.last().run = [] {
        rt::callFunction(QStringLiteral("IVA_BRW"));
        rt::callFunction(QStringLiteral("LOAD_IVA"));
    };
    addRows(menu, partiesRowsAfterVat);
    menu.endPopup();
}

void addAccounts(MenuBuilder& menu) {
    menu.popup(QStringLiteral("Contabilità"));
    menu.item(QStringLiteral("Movimenti Fornitori"), QStringLiteral("MFOR_BRW"),
              QStringLiteral("MFOR_MENU"));
    menu.item(QStringLiteral("Scheda Fornitore"), QStringLiteral("SFOR_BRW"),
              QStringLiteral("SFOR_MENU"));
    menu.item(QStringLiteral("Riepilogo Partite Fornitori"), QStringLiteral("RFOR_PA"),
              QStringLiteral("RFOR_MENU"));
    menu.item(QStringLiteral("Scadenzario Fornitori"), QStringLiteral("SCAD_BRW"),
              QStringLiteral("FSCA_MENU"), {rt::Value("F")});
    menu.separator();
    menu.item(QStringLiteral("Movimenti Clienti"), QStringLiteral("MCLI_BRW"),
              QStringLiteral("MCLI_MENU"));
    menu.item(QStringLiteral("Scheda Cliente"), QStringLiteral("SCLI_BRW"),
              QStringLiteral("SCLI_MENU"));
    menu.item(QStringLiteral("Riepilogo Partite Clienti"), QStringLiteral("RCLI_PA"),
              QStringLiteral("RCLI_MENU"));
    menu.item(QStringLiteral("Scadenzario Clienti"), QStringLiteral("SCAD_BRW"),
              QStringLiteral("CSDE_MENU"), {rt::Value("C")});
    menu.separator();
    menu.item(QStringLiteral("Stampa Prima Nota"), QStringLiteral("STA_PNT"),
              QStringLiteral("ELEPN_MENU"));
    menu.endPopup();
}

void addInvoices(MenuBuilder& menu) {
    menu.popup(QStringLiteral("Fatturazione"));
    menu.item(QStringLiteral("Fatturazione"), QStringLiteral("FAT_GET"), QStringLiteral("FAT_MENU"),
              {rt::Value(1)});
    menu.item(QStringLiteral("Nota di Credito"), QStringLiteral("NOT_GET"),
              QStringLiteral("NOT_MENU"), {rt::Value(1)});
    menu.item(QStringLiteral("DAS Trasferimento"), QStringLiteral("DTA_GET"),
              QStringLiteral("DTA_MENU"), {rt::Value(1)});
    menu.separator();
    addRows(menu, invoiceRowsAfterNew);
    menu.endPopup();
}

// Last three characters of a register's layout code: "OLIMDA" gives "MDA".
QString layoutSuffix(const QString& layout) {
    return rt::alltrim(layout).right(3);
}

RegisterMenuSource& registerSource() {
    static RegisterMenuSource source;
    return source;
}

void addRegisters(MenuBuilder& menu) {
    menu.popup(QStringLiteral("Registri"));
    const std::vector<RegisterMenuItem> registers =
        registerSource() ? registerSource()() : std::vector<RegisterMenuItem>();
    for (const RegisterMenuItem& entry : registers) {
        QString suffix = layoutSuffix(entry.layout);
        QString label = entry.label;
        // The four values travel as arguments, never as text to interpret, so a label may
        // hold any character; in the prompt an '&' of the label is shown, not a mnemonic.
        QString prompt = QString(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
        menu.item(prompt, QStringLiteral("MOV_BRW"), suffix + QStringLiteral("_MEN"),
                  {rt::Value(entry.code), rt::Value(entry.protocol), rt::Value(label),
                   rt::Value(suffix)});
    }
    if (!registers.empty()) menu.separator();
    addRows(menu, registerRows);
    menu.endPopup();
}

void addEdi(MenuBuilder& menu) {
    menu.popup(QStringLiteral("E.D.I."));
    addRows(menu, ediRows);
    menu.separator();
    menu.item(QStringLiteral("Servizio Telematico Doganale - Ambiente di Prova"),
              QStringLiteral("OPEN_EDI"), QStringLiteral("EDI_MEN"), {rt::Value(1)});
    menu.item(QStringLiteral("Servizio Telematico Doganale - AMBIENTE REALE"),
              QStringLiteral("OPEN_EDI"), QStringLiteral("EDI_MEN"), {rt::Value(2)});
    menu.endPopup();
}

void addDaa(MenuBuilder& menu) {
    menu.popup(QStringLiteral("DAA"));
    addRows(menu, daaRows);
    menu.item(QStringLiteral("Notifiche EMCS - Ambiente di Prova"), QStringLiteral("OPEN_EMCS"),
              QStringLiteral("EDI_MEN"), {rt::Value(1)});
    menu.item(QStringLiteral("Notifiche EMCS - AMBIENTE REALE"), QStringLiteral("OPEN_EMCS"),
              QStringLiteral("EDI_MEN"), {rt::Value(2)});
    menu.endPopup();
}

void addExport(MenuBuilder& menu) {
    if (!rt::EXP_TIM) return;
    menu.popup(QStringLiteral("Export"));
    menu.item(QStringLiteral("Export dati TEAMSYSTEM"), QStringLiteral("EXP_TEAM"),
              QStringLiteral("EXP_MEN"));
    menu.endPopup();
}

void addUtility(MenuBuilder& menu) {
    menu.popup(QStringLiteral("Utility"));
    addRows(menu, utilityRows);
    // Closing the year is only offered on the running year's data.
    menu.last().when = [] { return rt::PRG_GES.isEmpty(); };
    menu.endPopup();
}

void addGuides(MenuBuilder& menu) {
    loadGuides();
    if (PDF_X.empty()) return;
    menu.popup(QStringLiteral("Guide"));
    for (size_t i = 0; i < PDF_X.size(); ++i) {
        if (PDF_X[i].second.isEmpty()) {
            menu.separator();
            continue;
        }
        int n = static_cast<int>(i) + 1;
        menu.item(PDF_X[i].first, QString(), QStringLiteral("PDF_MEN"), {rt::Value(n)});
        menu.last().run = [n] { MOSTRA_PDF(n); };
    }
    menu.endPopup();
}

MenuItem windowItem(const char* prompt, const char* bitmap, void (rt::Frame::*op)(),
                    int minChildren) {
    MenuItem entry =
        MenuItem::make(QString::fromLatin1(prompt), QString(), QString::fromLatin1(bitmap));
    entry.run = [op] { (rt::frame().*op)(); };
    entry.when = [minChildren] { return rt::frame().childCount() >= minChildren; };
    return entry;
}

}  // namespace

void addWindowMenu(MenuBuilder& menu) {
    menu.popup(QStringLiteral("&Finestra"));
    menu.item(
        windowItem("Affianca &Orizzontalmente", "XWORZ_MEN", &rt::Frame::tileHorizontally, 1));
    menu.item(windowItem("Affianca &Verticalmente", "XWVRT_MEN", &rt::Frame::tileVertically, 1));
    menu.item(windowItem("&Sovrapponi finestre", "XWSOV_MEN", &rt::Frame::cascade, 1));
    menu.item(
        windowItem("&Prossima finestra\tCTRL+F6", "XWPRO_MEN", &rt::Frame::activateNextChild, 2));
    menu.separator();
    menu.item(
        windowItem("&Disponi le finestre iconizzate", "XWDIS_MEN", &rt::Frame::arrangeIcons, 1));
    menu.item(windowItem("&Riduci tutte le finestre a icona", "XWRID_MEN",
                         &rt::Frame::minimiseAllChildren, 1));
    menu.item(
        windowItem("&Chiudi tutte le finestre", "XWCHI_MEN", &rt::Frame::closeAllChildren, 1));
    menu.endPopup();
    menu.last().windowList = true;
}

void addInfoMenu(MenuBuilder& menu) {
    menu.popup(QStringLiteral("?"));
    menu.item(QStringLiteral("&Informazioni"), QStringLiteral("PRG_INFO"),
              QStringLiteral("XINFO_MEN"));
    if (!helpFile().isEmpty()) {
        menu.separator();
        menu.item(QStringLiteral("&Guida in Linea"), QString(), QStringLiteral("XHELP_MEN"));
        menu.last().run = [] { showHelp(); };
    }
    menu.endPopup();
}

void setRegisterMenuSource(RegisterMenuSource source) {
    registerSource() = std::move(source);
}

MenuItem PRG_MENU() {
    MenuBuilder menu;
    addFixedPopup(menu, QStringLiteral("Accise"), exciseRows);
    addParties(menu);
    addAccounts(menu);
    addFixedPopup(menu, QStringLiteral("Magazzino"), warehouseRows);
    addFixedPopup(menu, QStringLiteral("Buoni"), voucherRows);
    addInvoices(menu);
    addRegisters(menu);
    addEdi(menu);
    addDaa(menu);
    addExport(menu);
    addUtility(menu);
    addWindowMenu(menu);
    addInfoMenu(menu);
    addGuides(menu);
    return menu.take();
}

}  // namespace shell
