#include "config/Catalogue.h"

#include "runtime/Text.h"

namespace config {

namespace {

const QString kGenerale = QStringLiteral(" Generale ");
const QString kOpzioni = QStringLiteral(" Opzioni ");
const QString kTelematico = QStringLiteral(" Invio Telematico ");
const QString kFatture = QStringLiteral(" Dati Fatture ");
const QString kDas = QStringLiteral(" Dati DAS ");
const QString kDocumenti = QStringLiteral(" Documenti ");
const QString kPrinter = QStringLiteral(" Printer ");
const QString kExport = QStringLiteral(" Export ");

SettingDef txt(const char* name, int width, const QString& page, const char* label,
               const char* value = "") {
    return {QString::fromLatin1(name),
            'C',
            width,
            rt::Value(width > 0 ? rt::padRight(QString::fromLatin1(value), width)
                                : QString::fromLatin1(value)),
            page,
            QString::fromUtf8(label)};
}

SettingDef num(const char* name, int value, const QString& page = {}, const char* label = "") {
    return {QString::fromLatin1(name), 'N', 0, rt::Value(value), page, QString::fromUtf8(label)};
}

SettingDef flag(const char* name, bool value, const QString& page = {}, const char* label = "") {
    return {QString::fromLatin1(name), 'L', 0, rt::Value(value), page, QString::fromUtf8(label)};
}

std::vector<SettingDef> generale() {
    return {
        txt("C_RAG1", 50, kGenerale, "RAGIONE SOCIALE"),
        txt("C_RAG2", 50, kGenerale, ""),
        txt("C_VIA", 50, kGenerale, "INDIRIZZO"),
        txt("C_CITTA", 30, kGenerale, "COMUNE"),
        txt("C_PROV", 4, kGenerale, "PROV."),
        txt("C_CAP", 5, kGenerale, "C.A.P."),
        txt("C_PIVA", 11, kGenerale, "PARTITA IVA"),
        txt("C_CF", 16, kGenerale, "CODICE FISCALE"),
        txt("C_TEL", 50, kGenerale, "TELEFONO"),
        txt("C_FAX", 50, kGenerale, "FAX"),
        txt("C_EMAIL", 50, kGenerale, "E-Mail"),
        txt("C_WEB", 50, kGenerale, "Sito Web"),
    };
}

std::vector<SettingDef> opzioni() {
    return {
        num("C_CBRIG", 4, kOpzioni, "N. ETICHETTE X RIGO"),
        num("C_CBCOL", 12, kOpzioni, "N. ETICHETTE X COLONNA"),
        num("C_CBTOP", 11, kOpzioni, "MARGINE SOPRA"),
        num("C_CBLEFT", 280, kOpzioni, "MARGINE SINISTRO"),
        num("C_CBWW", -40, kOpzioni, "TRA COLONNE ETICHETTE"),
        num("C_CBHH", 14, kOpzioni, "TRA RIGHE ETICHETTE"),
        num("C_CBLDES", 26, kOpzioni, "LUNGHEZZA DESCRIZIONE"),
        num("C_CBALT", 1),
        flag("C_ELEFAT", false, kOpzioni, "SCHEDA FATTURE X TIPOLOGIA DOCUMENTO"),
        flag("C_ASSDAS", false, kOpzioni, "ASSEGNAZIONE AUTOMATICA PROGRESSIVO DAS"),
        flag("C_PULT", false, kOpzioni, "Gestire OLIO a PZ ( UM=PZ IMP=QTLT*PU )"),
        flag("C_OPER", false, kOpzioni, "ATTIVARE GESTIONE OPERATORI"),
        flag("C_PSWD", false, kOpzioni, "ATTIVA PASSWORD AD INIZIO PROGRAMMA"),
        txt("C_PASS", 15, kOpzioni, ""),
    };
}

std::vector<SettingDef> telematico() {
    return {
        txt("C_CODUTE", 4, kTelematico, "Codice Utente Abilitato"),
        txt("C_CODSED", 3, kTelematico, "Codice Sede Utente Abilitato"),
        num("C_PROG", 1, kTelematico, "Progressivo di Interscambio"),
        txt("C_EDIUSER", 20, kTelematico, "E.D.I. - User Name:"),
        txt("C_EDIPASS", 20, kTelematico, "E.D.I. - Password:"),
        txt("C_FIVER", 50, kTelematico, "Programma Firma e Verifica"),
        txt("C_CODUFF", 8, kTelematico, "CODICE UFFICIO DOGANALE"),
        txt("C_DESUFF", 50, kTelematico, ""),
        txt("C_TIPRIC", 1, kTelematico, "TIPO RICHIESTA"),
        txt("C_DESRIC", 50, kTelematico, ""),
        txt("C_CODNAZ", 10, kTelematico, "PROVENIENZA"),
        txt("C_DESNAZ", 50, kTelematico, ""),
    };
}

std::vector<SettingDef> fatture() {
    return {
        txt("C_CAUTRA", 30, kFatture, "Causale Trasporto"),
        txt("C_ASPBENI", 30, kFatture, "Aspetto dei beni"),
        txt("C_PORTO", 30, kFatture, "Porto"),
        txt("C_MEZZO", 1, kFatture,
            "Trasporto a mezzo: Mittente / Destinatario / Vettore ( M / D / V )"),
        txt("C_DESVET1", 50, kFatture, "Dati Vettore"),
        txt("C_DESVET2", 50, kFatture, ""),
        txt("C_NOTE1", 50, kFatture, "Note"),
        txt("C_NOTE2", 50, kFatture, ""),
        num("C_FATCOP", 1, kFatture, "COPIE FATTURA"),
        flag("C_IVACON", false, kFatture, "FATTURAZIONE IVA COMPRESA"),
    };
}

std::vector<SettingDef> das() {
    return {
        txt("C_DASATB1", 50, kDas, "Trasportatore / Mezzo"),
        txt("C_DASATB2", 50, kDas, ""),
        txt("C_IMPRE1", 50, kDas, "Impresa e n. di telefono del firmatario"),
        txt("C_IMPRE2", 50, kDas, ""),
        txt("C_IMPRE3", 50, kDas, ""),
        txt("C_FIRMA", 50, kDas, "Nome del Firmatario"),
        num("C_DASCOP", 1, kDas, "COPIE DAS"),
    };
}

std::vector<SettingDef> documenti() {
    return {
        flag("C_FATSTD", true, kDocumenti, " USA MODELLO STANDARD PREINSERITO"),
        flag("C_STDINT", false, kDocumenti, " Usa Carta Intestata"),
        num("C_STDTOP", 5, kDocumenti, "Margine SOPRA"),
        num("C_STDBOT", 5, kDocumenti, "Margine SOTTO"),
        flag("C_STDEMF", false, kDocumenti, " Logo Intestazione (.EMF)"),
        txt("C_EMFARC", 30, kDocumenti, ""),
        num("C_EMFLFT", 250, kDocumenti, "MARGINE SINISTRO:"),
        num("C_EMFTOP", 250, kDocumenti, "SUPERIORE:"),
        num("C_EMFWDT", 1800, kDocumenti, "-  LARG."),
        num("C_EMFHGH", 1100, kDocumenti, "ALTEZZA"),
        flag("C_STDQTA", true, kDocumenti, " Corpo Documento - Stampa Colonna Quantita'"),
        flag("C_STDPRE", true, kDocumenti, " Corpo Documento - Stampa Colonna Prezzo Unitario"),
        flag("C_STDIMP", true, kDocumenti, " Corpo Documento - Stampa Colonna Importo"),
        flag("C_STAIVA", true, kDocumenti, " Riquadro Dettaglio IVA"),
        flag("C_FATPER", false, kDocumenti, " USA MODELLO PERSONALIZZATO A COORDINATE"),
    };
}

std::vector<SettingDef> printer() {
    return {
        flag("C_PRINT", false, kPrinter, "Imposta Stampante in base al tipo di documento"),
        num("C_FATOLI", 1, kPrinter, "COPIE FATTURA OLIO"),
        num("C_EMIA", 0, kPrinter, "COD.EMI.FATT.CARB.AGRICOLO"),
        txt("C_PORA", 0, kPrinter, "Stampante"),
        num("C_EMIC", 0, kPrinter, "COD.EMI.FATT.CARB.AUTOTRAZIONE"),
        txt("C_PORC", 0, kPrinter, "Stampante"),
        num("C_EMIO", 0, kPrinter, "COD.EMI.FATT.OLI LUBRIFICANTI"),
        txt("C_PORO", 0, kPrinter, "Stampante"),
        num("C_EMIZ", 0, kPrinter, "COD.EMI.FATT.ALTRI PRODOTTI"),
        txt("C_PORZ", 0, kPrinter, "Stampante"),
        flag("C_OLEIMM", false, kPrinter,
             "Stampare la Fattura Oli Lubrificanti con il modello personalizzato a coordinate "
             "Fattura Immediata"),
        flag("C_DASWIN", false, kPrinter, "Stampa DAS Driver Windows"),
        txt("C_PRNDAS", 0, kPrinter, "Stampante"),
        txt("C_STADAS", 4, kPrinter, "Stampare DAS in DOS su Porta Stampante:", "WIN "),
    };
}

std::vector<SettingDef> exportPage() {
    return {
        txt("C_TMREGNUM", 2, kExport, "REGISTRO IVA VENDITE N.", "02"),
        txt("C_TMCAUFAT", 3, kExport, "CAUSALE FATTURA:", "V01"),
        txt("C_TMCAUNOT", 3, kExport, "CAUSALE NOTA CREDITO:", "V03"),
        txt("C_TMINCCAU", 3, kExport, "CAUSALE RISCOSSIONE:", "I07"),
        txt("C_TMCONCLI", 8, kExport, "CONTO CLIENTE:", "110101"),
        txt("C_TMCONFAT", 8, kExport, "CONTO IMPONIBILE FATTURA:", "510111"),
        txt("C_TMCONNOT", 8, kExport, "CONTO IMPONIBILE NOTA CREDITO:", "510901"),
        txt("C_TMCONIVA", 8, kExport, "CONTO IVA VENDITE:", "274101"),
        txt("C_TMCONCAS", 8, kExport, "CONTO CASSA:", "150501"),
        txt("C_TMCONCNT", 8, {}, "", "274711"),
        txt("C_TMCONRIT", 8, {}, "", "274309"),
        flag("C_EXPORT", false, kExport, "ABILITA EXPORT DATI TEAMSYSTEM"),
    };
}

// Settings with no field: some carry behaviour, the rest are written with their defaults and
// read by nothing, and the last two are read but never written.
std::vector<SettingDef> withoutField() {
    std::vector<SettingDef> defs = {
        flag("C_FATMEZ", false), num("C_RITIMP", 0),           num("C_BOLBOL", 0),
        num("C_BOLIMP", 0),      num("C_LUNLIB", 70),          num("C_RICBASE", 0),
        flag("C_ORDINT", true),  flag("C_DDTINT", true),       flag("C_CNTRSN", false),
        num("C_CNTRPER", 0),     txt("C_CNTRDES", 50, {}, ""), flag("C_RITESN", false),
        num("C_RITEPER", 20),    num("C_RITEIMP", 100),        flag("C_RITECNT", false),
        flag("C_CNRTOK", false), flag("C_DASFAT", true),       flag("C_EXPIPS", false),
        flag("C_EXPDYL", false),
    };
    defs[defs.size() - 1].saved = false;
    defs[defs.size() - 2].saved = false;
    return defs;
}

std::vector<SettingDef> build() {
    std::vector<SettingDef> all;
    for (auto part : {generale(), opzioni(), telematico(), fatture(), das(), documenti(), printer(),
                      exportPage(), withoutField()}) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace

const std::vector<SettingDef>& catalogue() {
    static const std::vector<SettingDef> all = build();
    return all;
}

const SettingDef* catalogueEntry(const QString& name) {
    for (const SettingDef& def : catalogue()) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0) return &def;
    }
    return nullptr;
}

QStringList cataloguePages() {
    return {kGenerale, kOpzioni, kTelematico, kFatture, kDas, kDocumenti, kPrinter, kExport};
}

Defaults catalogueDefaults() {
    Defaults out;
    for (const SettingDef& def : catalogue()) {
        if (def.saved) out.emplace_back(def.name, def.value);
    }
    return out;
}

Settings readCatalogue() {
    return Settings::read(catalogueDefaults());
}

}  // namespace config
