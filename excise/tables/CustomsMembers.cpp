#include "excise/tables/CustomsTables.h"

namespace excise {

namespace {

// Columns of the two reason tables, which differ only in their field names and widths.
std::vector<CustomsColumn> reasonColumns(const char* code, const char* desc, double w1, double w2,
                                         double w3) {
    return {{"Codice", code, w1, true, 1},
            {"Descrizione", desc, w2, false, 2},
            {"", "DESAGG", w3, false, 2},
            {"Interno", "INTERNO", 7, false, 3},
            {"Esterno", "ESTERNO", 7, false, 4}};
}

std::vector<CustomsEntry> reasonEntries(const char* code, const char* desc) {
    return {{"CODICE", code, false, true},
            {"DESCRIZIONE", desc, false, true},
            {"", "DESAGG", false, false},
            {"Documento Interno", "INTERNO", true, false},
            {"Documento Esterno", "ESTERNO", true, false}};
}

std::vector<CustomsMember> buildMembers() {
    std::vector<CustomsMember> m;
    m.push_back(
        {"TA03 - Uffici Doganali",
         "UFF",
         "UFFICI",
         "Uffici Doganali",
         "Uffici Doganale/i",
         {{"CODUFF", 'C', 10}, {"DESUFF", 'C', 50}},
         {"CODUFF", "DESUFF"},
         "C1/C2",
         {{"Codice", "CODUFF", 15, false, 1}, {"Ufficio Doganale", "DESUFF", 50, false, 2}},
         {1, 2},
         {{"Codice", "CODUFF", 15, false, 1}, {"Ufficio Doganale", "DESUFF", 50, false, 2}},
         " Ufficio Doganale ",
         {{"CODICE UFFICIO", "CODUFF", true, true}, {"CITTA' UFFICIO", "DESUFF", false, true}}});
    m.push_back(
        {"TA05 - Tipi Documento",
         "TDC",
         "TIPIDOC",
         "Tipo Documenti",
         "Tipo Documento/i",
         {{"CODDOC", 'C', 10}, {"DESDOC", 'C', 50}, {"INTERNO", 'C', 1}, {"ESTERNO", 'C', 1}},
         {"CODDOC", "DESDOC", "INTERNO", "ESTERNO"},
         "C1/C2",
         {{"Codice", "CODDOC", 15, false, 1},
          {"Descrizione", "DESDOC", 50, false, 2},
          {"Interno", "INTERNO", 10, false, 3},
          {"Esterno", "ESTERNO", 10, false, 4}},
         {1, 2, 3, 4},
         {{"Codice", "CODDOC", 15, false, 1},
          {"Descrizione", "DESDOC", 50, false, 2},
          {"Interno", "INTERNO", 10, false, 3},
          {"Esterno", "ESTERNO", 10, false, 4}},
         " Tipo Documento ",
         {{"CODICE", "CODDOC", true, true},
          {"DESCRIZIONE", "DESDOC", false, true},
          {"Documento Interno", "INTERNO", true, false},
          {"Documento Esterno", "ESTERNO", true, false}}});
    m.push_back({"TA06 - Tabella Nazioni",
                 "NAZ",
                 "NAZIONI",
                 "Nazioni",
                 "Nazione/i",
                 {{"CODNAZ", 'C', 10}, {"DESNAZ", 'C', 50}},
                 {"CODNAZ", "DESNAZ"},
                 "C1/C2",
                 {{"Codice", "CODNAZ", 15, false, 1}, {"Nazione", "DESNAZ", 50, false, 2}},
                 {1, 2},
                 {{"Codice", "CODNAZ", 15, false, 1}, {"Nazione", "DESNAZ", 50, false, 2}},
                 " Nazione ",
                 {{"CODICE", "CODNAZ", true, true}, {"NAZIONE", "DESNAZ", false, true}}});
    m.push_back({"TA08 - Causali Carico",
                 "CCA",
                 "CAUCAR",
                 "Causali Carico",
                 "Causali Carico/o",
                 {{"CODCCA", 'N', 6},
                  {"DESCCA", 'C', 254},
                  {"DESAGG", 'C', 254},
                  {"INTERNO", 'C', 1},
                  {"ESTERNO", 'C', 1}},
                 {"CODCCA", "Left(DESCCA,50)", "INTERNO", "ESTERNO"},
                 "N1/C2",
                 reasonColumns("CODCCA", "DESCCA", 6, 38, 38),
                 {1, 2, 3},
                 {{"Codice", "CODCCA", 7, true, 1},
                  {"Descrizione", "DESCCA", 45, false, 2},
                  {"", "DESAGG", 35, false, 2}},
                 " Causali Carico ",
                 reasonEntries("CODCCA", "DESCCA")});
    m.push_back({"TA08 - Causali Scarico",
                 "CSC",
                 "CAUSCA",
                 "Causali Scarico",
                 "Causali Scarico/o",
                 {{"CODCSC", 'N', 6},
                  {"DESCSC", 'C', 254},
                  {"DESAGG", 'C', 254},
                  {"INTERNO", 'C', 1},
                  {"ESTERNO", 'C', 1}},
                 {"CODCSC", "Left(DESCSC,50)", "INTERNO", "ESTERNO"},
                 "N1/C2",
                 reasonColumns("CODCSC", "DESCSC", 6, 39, 39),
                 {1, 2, 3},
                 {{"Codice", "CODCSC", 7, true, 1},
                  {"Descrizione", "DESCSC", 35, false, 2},
                  {"", "DESAGG", 25, false, 2}},
                 " Causali Scarico ",
                 reasonEntries("CODCSC", "DESCSC")});
    m.push_back({"TA09 - Tabella Periodi",
                 "PRD",
                 "PERIODI",
                 "Periodi",
                 "Periodo/i",
                 {{"CODPRD", 'C', 10}, {"DESPRD", 'C', 50}},
                 {"CODPRD", "DESPRD"},
                 "C1/C2",
                 {{"Codice", "CODPRD", 10, false, 1}, {"Descrizione", "DESPRD", 50, false, 2}},
                 {1, 2},
                 {{"Codice", "CODPRD", 10, false, 1}, {"Descrizione", "DESPRD", 50, false, 2}},
                 " Periodo ",
                 {{"CODICE", "CODPRD", true, true}, {"DESCRIZIONE", "DESPRD", false, true}}});
    m.push_back({"TA10 - Tabella Tributi",
                 "TRB",
                 "TRIBUTI",
                 "Tributi",
                 "Tributo/i",
                 {{"CODTRB", 'C', 10}, {"DESTRB", 'C', 50}},
                 {"CODTRB", "DESTRB"},
                 "C1/C2",
                 {{"Codice", "CODTRB", 10, false, 1}, {"Descrizione", "DESTRB", 50, false, 2}},
                 {1, 2},
                 {{"Codice", "CODTRB", 10, false, 1}, {"Descrizione", "DESTRB", 50, false, 2}},
                 " Tributo ",
                 {{"CODICE", "CODTRB", true, true}, {"DESCRIZIONE", "DESTRB", false, true}}});
    m.push_back({"TA12 - Posizioni Fiscali",
                 "POS",
                 "POSFIS",
                 "Posizioni Fiscali",
                 "Posizione Fiscale/i",
                 {{"CODPOS", 'N', 6}, {"DESPOS", 'C', 254}},
                 {"CODPOS", "Left(DESPOS,50)"},
                 "N1/C2",
                 {{"Codice", "CODPOS", 9, true, 1}, {"Descrizione", "DESPOS", 90, false, 2}},
                 {1, 2},
                 {{"Codice", "CODPOS", 10, true, 1}, {"Descrizione", "DESPOS", 50, false, 2}},
                 " Posizione Fiscale ",
                 {{"CODICE", "CODPOS", false, true}, {"DESCRIZIONE", "DESPOS", false, true}}});
    m.push_back({"TA17 - Tipi di Record",
                 "TRC",
                 "TIPIREC",
                 "Tipo Rercord",
                 "Tipo Record/i",
                 {{"CODREC", 'C', 10}, {"DESREC", 'C', 60}, {"SETTORE", 'C', 30}},
                 {"CODREC", "DESREC", "SETTORE"},
                 "C1/C2",
                 {{"Codice", "CODREC", 15, false, 1},
                  {"Descrizione", "DESREC", 50, false, 2},
                  {"Settore", "SETTORE", 30, false, 3}},
                 {1, 2, 3},
                 {{"Codice", "CODREC", 15, false, 1},
                  {"Descrizione", "DESREC", 50, false, 2},
                  {"Settore", "SETTORE", 10, false, 3}},
                 " Tipo Record ",
                 {{"CODICE", "CODREC", true, true},
                  {"DESCRIZIONE", "DESREC", false, true},
                  {"SETTORE", "SETTORE", false, false}}});
    m.push_back({"TA26 - Tabella Errori",
                 "ERR",
                 "ERRORI",
                 "Tabella Errori",
                 "Tabella Errore/i",
                 {{"CODERR", 'N', 6}, {"DESERR", 'C', 254}, {"TIPERR", 'C', 1}},
                 {"CODERR", "Left(DESERR,50)"},
                 "N1/C2",
                 {{"Codice", "CODERR", 7, true, 1},
                  {"Tipo", "TIPERR", 5, false, 2},
                  {"Descrizione", "DESERR", 80, false, 2}},
                 {1, 2, 3},
                 {{"Codice", "CODERR", 7, true, 1},
                  {"Tipo", "TIPERR", 5, false, 2},
                  {"Descrizione", "DESERR", 50, false, 2}},
                 " Errore ",
                 {{"CODICE", "CODERR", false, true},
                  {"TIPO", "TIPERR", false, true},
                  {"DESCRIZIONE", "DESERR", false, true}}});
    return m;
}

// The member's table from its fields and tags: each field edited in its value of the
// buffer, the long descriptions in 50 characters.
void declareTable(CustomsMember& m) {
    lists::TableModule<CustomsBuffer>& t = m.module;
    t.prefix = QString::fromLatin1(m.prefix);
    t.table = QString::fromLatin1(m.table);
    t.title = QString::fromUtf8(m.title);
    for (std::size_t i = 0; i < m.fields.size(); ++i) {
        const CustomsField& f = m.fields[i];
        lists::Member<CustomsBuffer> member(
            [i](CustomsBuffer& b) { return rt::bind(b.values[i]); });
        const int editWidth = f.width == kLongDescription ? kShortDescription : 0;
        t.fields.push_back({f.name, f.type, f.width, 0, member, lists::Repl::Always, editWidth});
    }
    for (const char* key : m.tags) t.tags.push_back(QString::fromLatin1(key));
}

}  // namespace

const std::vector<CustomsMember>& customsMembers() {
    static const std::vector<CustomsMember> members = [] {
        std::vector<CustomsMember> m = buildMembers();
        for (CustomsMember& member : m) declareTable(member);
        return m;
    }();
    return members;
}

const CustomsMember* customsMember(const QString& prefix) {
    for (const CustomsMember& m : customsMembers())
        if (prefix.compare(QLatin1String(m.prefix), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

}  // namespace excise
