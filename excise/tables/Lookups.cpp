#include "excise/tables/Lookups.h"

#include <QStringList>
#include <utility>
#include <vector>

#include "data/Table.h"
#include "excise/tables/CustomsTables.h"
#include "excise/tables/Energy.h"
#include "excise/tables/Registers.h"
#include "lists/PickList.h"
#include "runtime/Text.h"

namespace excise {

namespace {

using CodeList = std::vector<std::pair<const char*, const char*>>;

const CodeList kStorage = {{"S", "SFUSO"}, {"C", "CONFEZIONATO"}};
const CodeList kRequest = {{"I", "INSERIMENTO"},
                           {"C", "CANCELLAZIONE"},
                           {"A", "Inserimento Rientro Terza DAA"},
                           {"D", "Cancellazione Rientro Terza DAA"}};
const CodeList kBiodiesel = {{"001", "Biodiesel del contingente 2008"},
                             {"002", "Biodiesel del contingente 2009"}};
const CodeList kRegisterType = {{"M", "Materie Prime e Semilavorati"}, {"F", "Prodotti Finiti"}};

QString describe(const CodeList& list, const QString& code) {
    const QString wanted = rt::alltrim(code);
    for (const auto& [c, d] : list)
        if (QString::fromLatin1(c) == wanted) return QString::fromUtf8(d);
    return {};
}

bool pickFrom(const CodeList& list, const char* title, QString& code, QString& description) {
    std::vector<QStringList> rows;
    for (const auto& [c, d] : list) rows.push_back({QString::fromLatin1(c), QString::fromUtf8(d)});
    const int n = lists::XARR_SEL(
        rows, {{QStringLiteral("Tipo"), 20, true}, {QStringLiteral("Descrizione"), 80, false}},
        code, QString::fromUtf8(title));
    if (n < 1) return false;
    code = rows[static_cast<std::size_t>(n - 1)][0];
    description = rows[static_cast<std::size_t>(n - 1)][1];
    return true;
}

// The description of a code in a table, by tag 1: texts compared without outer blanks,
// numbers exactly.
QString tableLookup(const QString& table, const rt::Value& code, const char* codeField,
                    const char* descField) {
    data::Table t(table);
    if (!t) return {};
    t->selectTag(1);
    const bool numeric = code.isNumber();
    t->seek(numeric ? code : rt::Value(rt::alltrim(code.text())));
    if (t->eof()) return {};
    const rt::Value stored = t->get(QString::fromLatin1(codeField));
    const bool same = numeric ? stored.number() == code.number()
                              : rt::alltrim(stored.text()) == rt::alltrim(code.text());
    return same ? t->get(QString::fromLatin1(descField)).text() : QString();
}

}  // namespace

QString SRC_STK(const QString& code) {
    return describe(kStorage, code);
}
QString SRC_RIC(const QString& code) {
    return describe(kRequest, code);
}
QString SRC_BIO(const QString& code) {
    return describe(kBiodiesel, code);
}
QString SRC_REG(const QString& code) {
    return describe(kRegisterType, code);
}

bool SELE_STK(QString& code, QString& description) {
    return pickFrom(kStorage, "TA04 - Seleziona Tipo Stoccaggio", code, description);
}
bool SELE_RIC(QString& code, QString& description) {
    return pickFrom(kRequest, "TA01 - Seleziona Tipo di Richiesta", code, description);
}
bool SELE_BIO(QString& code, QString& description) {
    return pickFrom(kBiodiesel, "TA27 - Seleziona Contingente Biodiesel", code, description);
}
bool SELE_REG(QString& code, QString& description) {
    return pickFrom(kRegisterType, "TA02 - Seleziona Tipo Registro", code, description);
}

QString SRC_ENE(const QString& code) {
    return tableLookup(kEnergyTable, rt::Value(code), "CODENE", "DESENE");
}
QString SRC_NAZ(const QString& code) {
    return tableLookup(QStringLiteral("NAZIONI"), rt::Value(code), "CODNAZ", "DESNAZ");
}
QString SRC_TDC(const QString& code) {
    return tableLookup(QStringLiteral("TIPIDOC"), rt::Value(code), "CODDOC", "DESDOC");
}
QString SRC_POS(int code) {
    return tableLookup(QStringLiteral("POSFIS"), rt::Value(code), "CODPOS", "DESPOS");
}
QString SRC_CAU(const QString& kind, int code) {
    if (kind == QLatin1String("C"))
        return tableLookup(QStringLiteral("CAUCAR"), rt::Value(code), "CODCCA", "DESCCA");
    if (kind == QLatin1String("S"))
        return tableLookup(QStringLiteral("CAUSCA"), rt::Value(code), "CODCSC", "DESCSC");
    return {};
}

bool SELE_NAZ(QString& code, QString& description) {
    auto c = NAZ_SEL(rt::Value(code));
    if (!c) return false;
    code = c->code.text();
    description = c->description;
    return true;
}

bool SELE_POS(int& code, QString& description) {
    auto c = POS_SEL(rt::Value(code));
    if (!c) return false;
    code = static_cast<int>(c->code.number().toInt());
    description = c->description;
    return true;
}

bool SELE_TDC(QString& code, QString& description, bool emptyAllowed) {
    if (emptyAllowed && rt::isBlank(code)) return true;
    auto c = TDC_SEL(rt::Value(code));
    if (!c) return false;
    code = c->code.text();
    description = c->description;
    return true;
}

bool SELE_ENE(QString& code, QString& description, QString& unit, bool emptyAllowed) {
    if (emptyAllowed && rt::isBlank(code)) {
        code = QString(10, ' ');
        description = QString(50, ' ');
        unit = QString(2, ' ');
        return true;
    }
    auto c = ENE_SEL(code);
    if (!c) return false;
    code = c->code;
    description = c->description;
    unit = c->unit;
    return true;
}

bool SELE_CAU(const QString& kind, int& code, QString& description) {
    if (kind == QLatin1String("G")) {
        code = 0;
        description.clear();
        return true;
    }
    std::optional<CustomsChoice> c;
    if (kind == QLatin1String("C"))
        c = CCA_SEL(rt::Value(code));
    else if (kind == QLatin1String("S"))
        c = CSC_SEL(rt::Value(code));
    else
        return false;
    if (!c) return false;
    code = static_cast<int>(c->code.number().toInt());
    description = c->description;
    return true;
}

QString SRC_ACC(const QString& code, const QString& protocol) {
    const RegisterEntry* e = findRegister(code, protocol);
    return e ? e->DESACC : QString();
}

QString SRC_UMACC(const QString& code, const QString& protocol) {
    const RegisterEntry* e = findRegister(code, protocol);
    return e ? e->UM : QString();
}

rt::Value SRC_IDXACC(const QString& code, const QString& protocol, int n) {
    const RegisterEntry* e = findRegister(code, protocol);
    if (e && n >= 1 && n <= 13) return e->element(n);
    return n == 12 ? rt::Value(0) : rt::Value(QString());
}

}  // namespace excise
