/*
 * Runs one print of the register from the user's choice to the preview. REG_MCS shows the dialog
 * for the period, the register and the headings, then calls MAKE_RGS once the dialog is closed.
 * MAKE_RGS reads the rows under a progress box, collects them into the print state, reads the
 * company settings and prints. readRegisterRows walks MOVIME in tag 1 order and writes each row's
 * line number back into PROG under a lock. It fills in the period rows' parties through a
 * RegisterLookups, which registerLookups builds from functions called by name and from the SCARICO
 * and FATTURE tables, remembering results for one print.
 */
#include "excise/movements/RegisterRun.h"

#include <map>
#include <memory>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "excise/movements/Movements.h"
#include "excise/movements/StockSituation.h"
#include "excise/movements/Vidimation.h"
#include "lists/Dialogs.h"
#include "runtime/Form.h"
#include "runtime/FormButtons.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "xbase/KeyCodec.h"

namespace excise {

namespace {

const QString kTitle = QStringLiteral("Stampa Registro Carico Scarico Accise");

// A table of another module is read only when it is there and has the fields asked for.
bool hasFields(const rt::WorkArea& a, std::initializer_list<const char*> names) {
    // fieldIndex gives a negative index for a field the table lacks.
    for (const char* n : names)
        if (a.fieldIndex(QString::fromLatin1(n)) < 0) return false;
    return true;
}

QString callText(const char* name, const rt::Args& args) {
    // The empty text is passed as callFunction's default value, and the result is read as text.
    return rt::callFunction(QString::fromLatin1(name), args, rt::Value(QString())).text();
}

// The issue of the warehouse by its own number (SCARICO, tag 6 IDREG).
std::optional<WarehouseIssue> findIssue(long long number) {
    // A missing table, fewer than 6 tags or a missing field all mean "no issue" rather than an
    // error.
    if (!data::tableExists(QStringLiteral("SCARICO"))) return std::nullopt;
    data::Table t(QStringLiteral("SCARICO"));
    if (!t || t->table().tagCount() < 6 ||
        !hasFields(*t, {"IDREG", "CODCLI", "DOCNUM", "DOCLET", "DOCDEL"}))
        return std::nullopt;
    t->selectTag(6);
    t->seek(rt::Value(number), false);
    // Comparing IDREG rejects any row the seek stopped on that is not this issue.
    if (!t->found() || t->eof() ||
        t->get(QStringLiteral("IDREG")).number() != rt::Decimal::fromInt(number))
        return std::nullopt;
    WarehouseIssue issue;
    issue.customer = static_cast<int>(t->get(QStringLiteral("CODCLI")).number().toInt());
    issue.number = t->get(QStringLiteral("DOCNUM")).number().toInt();
    issue.letter = t->get(QStringLiteral("DOCLET")).text();
    issue.date = t->get(QStringLiteral("DOCDEL")).date();
    return issue;
}

// The invoice of date, number and customer (FATTURE, tag 5), accepted only when all three
// match.
std::optional<DasInvoice> findInvoice(rt::Date date, long long number, int customer) {
    if (!data::tableExists(QStringLiteral("FATTURE"))) return std::nullopt;
    data::Table t(QStringLiteral("FATTURE"));
    if (!t || t->table().tagCount() < 5 || !hasFields(*t, {"FATDEL", "FATNUM", "CODCLI", "DASNUM"}))
        return std::nullopt;
    t->selectTag(5);
    // The key joins the date's dtos text with the number and the customer, each in 6 characters.
    // After the seek, the field checks accept only an exact match of all three.
    const std::string key = date.dtos() + xbase::formatNumber(double(number), 6, 0) +
                            xbase::formatNumber(double(customer), 6, 0);
    t->seek(rt::Value(QString::fromStdString(key)), false);
    if (!t->found() || t->eof()) return std::nullopt;
    if (t->get(QStringLiteral("FATDEL")).date() != date ||
        t->get(QStringLiteral("FATNUM")).number() != rt::Decimal::fromInt(number) ||
        t->get(QStringLiteral("CODCLI")).number() != rt::Decimal::fromInt(customer))
        return std::nullopt;
    return DasInvoice{t->get(QStringLiteral("DASNUM")).text(),
                      t->get(QStringLiteral("FATDEL")).date()};
}

// Remembers what a look-up gave for its key for the length of one print: a register names
// the same few parties on thousands of rows.
template <class Key, class Result>
class Remembered {
  public:
    template <class F>
    Result get(const Key& key, F lookup) {
        // The look-up runs only on the first request for a key. Its result is kept even when
        // empty, so a blank name is not asked for again.
        auto it = seen_.find(key);
        if (it == seen_.end()) it = seen_.emplace(key, lookup()).first;
        return it->second;
    }

  private:
    std::map<Key, Result> seen_;
};

}  // namespace

RegisterLookups registerLookups() {
    using Party = std::pair<QString, int>;
    // The caches are shared pointers so the copied lambdas keep them alive after this returns.
    // Each call builds fresh caches, and MAKE_RGS(state) calls it once per print.
    auto names = std::make_shared<Remembered<Party, QString>>();
    auto towns = std::make_shared<Remembered<Party, QString>>();
    auto provinces = std::make_shared<Remembered<Party, QString>>();
    auto companies = std::make_shared<Remembered<int, QString>>();
    RegisterLookups l;
    l.name = [names](const QString& kind, int code) {
        // The inner lambda captures kind and code by reference; that is sound because it runs only
        // inside get.
        return names->get({kind, code}, [&] { return callText("SRC_NOM", {kind, code}); });
    };
    l.town = [towns](const QString& kind, int code) {
        return towns->get({kind, code}, [&] { return callText("SRC_CIT", {kind, code}); });
    };
    l.province = [provinces](const QString& kind, int code) {
        return provinces->get({kind, code}, [&] { return callText("SRC_PRV", {kind, code}); });
    };
    l.companyCode = [companies](int customer) {
        return companies->get(customer, [&] { return callText("SRC_CODITTA", {customer}); });
    };
    // Withdrawals are not remembered, since they depend on the document as well as the customer. A
    // non-numeric result gives 0, meaning no withdrawal.
    l.withdrawal = [](int customer, const QString& number, const rt::Date& date) {
        const rt::Value v = rt::callFunction(
            QStringLiteral("BSRC_DATI"),
            {rt::Value(2), rt::Value(customer), rt::Value(number), rt::Value(date)}, rt::Value(0));
        return v.isNumber() ? v.number().toInt() : 0LL;
    };
    l.das.issue = findIssue;
    l.das.invoice = findInvoice;
    return l;
}

Period previousMonth(const rt::Date& today) {
    // The first of the month less 20 days always lands on day 9 to 12 of the month before,
    // including across a new year. That month's first and last days become the period.
    const rt::Date first = rt::Date::fromYmd(today.year(), today.month(), 1).addDays(-20);
    Period p;
    p.from = rt::Date::fromYmd(first.year(), first.month(), 1);
    p.to = rt::Date::fromYmd(first.year(), first.month(),
                             rt::daysInMonth(first.year(), first.month()));
    return p;
}

namespace {

// These indexes follow kFieldNames' order and index the vector f, so a new field must be added to
// both in the same place.
enum Field {
    kCode,
    kProto,
    kProg,
    kDate,
    kKind,
    kLink,
    kParty,
    kNumber,
    kDocDate,
    kKg,
    kLitres,
    kAmbient,
    kDensity,
    kAmbientDensity
};
const char* const kFieldNames[] = {"CODACC", "PROTO",  "PROG",    "DATAREG", "MOV",
                                   "IDREG",  "CODNOM", "NUMDOC",  "DATDOC",  "QTKG",
                                   "QTLT",   "QTLA",   "DENSITA", "DENSLA"};

// What the sheet shows of a row's party, its voucher and its invoice.
void lookUpParties(RegisterRow& r, const RegisterLookups& l) {
    const QString kind = rt::alltrim(r.MOV);
    // Only loads and unloads have a party; a book stock keeps its blank fields.
    if (kind != QLatin1String("C") && kind != QLatin1String("S")) return;
    if (l.name) r.DESNOM = l.name(kind, r.CODNOM);
    if (l.town) r.CITTA = l.town(kind, r.CODNOM);
    if (l.province) r.PROV = l.province(kind, r.CODNOM);
    // The company code, the withdrawal and the invoice concern unloads only.
    if (kind != QLatin1String("S")) return;
    if (l.companyCode) r.CODITTA = l.companyCode(r.CODNOM);
    if (l.withdrawal) r.BUONUM = l.withdrawal(r.CODNOM, r.NUMDOC, r.DATDOC);
    if (std::optional<DasInvoice> invoice = dasInvoice(r.IDREG, l.das)) {
        r.DASNUM = invoice->DASNUM;
        r.FATDEL = invoice->FATDEL;
    }
}

}  // namespace

std::vector<RegisterRow> readRegisterRows(const RegisterPrint& s, const RegisterLookups& lookups) {
    std::vector<RegisterRow> rows;
    registerMovementKeys();
    data::Table t(kMovementTable);
    // When the table cannot be opened, no rows are returned, and the print shows zero totals and
    // no lines.
    if (!t) return rows;
    rt::WorkArea& a = *t;
    std::vector<int> f;
    // Field indexes are looked up once for the whole walk rather than per row.
    for (const char* name : kFieldNames) f.push_back(a.fieldIndex(QString::fromLatin1(name)));
    const QString code = rt::alltrim(s.ACODACC), proto = rt::alltrim(s.ACODPRT);
    a.selectTag(1);
    int number = 0;
    // Every row of the table is visited; the register's own rows are picked out by trimmed CODACC
    // and PROTO.
    for (a.goTop(); !a.eof(); a.skip(1)) {
        if (rt::alltrim(a.get(f[kCode]).text()) != code ||
            rt::alltrim(a.get(f[kProto]).text()) != proto)
            continue;
        const rt::Date date = a.get(f[kDate]).date();
        const bool before = date < s.AINIZ;
        const bool within = !before && date <= s.AFINE;
        // Rows after the period are neither numbered nor printed.
        if (!before && !within) continue;
        RegisterRow r;
        r.DATAREG = date;
        r.MOV = a.get(f[kKind]).text();
        r.QTKG = a.get(f[kKg]).number();
        r.QTLT = a.get(f[kLitres]).number();
        r.QTLA = a.get(f[kAmbient]).number();
        r.PROG = static_cast<int>(a.get(f[kProg]).number().toInt());
        // The count takes rows before and within the period in walk order, and it starts at 1 on
        // every print.
        ++number;
        // The line number goes into the row under its lock; a row another workstation
        // holds keeps the number it has, and is printed all the same.
        if (r.PROG != number && t.lockRow()) {
            a.put(f[kProg], rt::Value(number));
            a.commit();
            a.unlock();
            r.PROG = number;
        }
        // Rows before the period feed only the carried totals, which need just the kind and the
        // quantities, so their parties are not looked up.
        if (within) {
            r.IDREG = a.get(f[kLink]).text();
            r.CODNOM = static_cast<int>(a.get(f[kParty]).number().toInt());
            r.NUMDOC = a.get(f[kNumber]).text();
            r.DATDOC = a.get(f[kDocDate]).date();
            r.DENSITA = a.get(f[kDensity]).number();
            r.DENSLA = a.get(f[kAmbientDensity]).number();
            lookUpParties(r, lookups);
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

bool MAKE_RGS(RegisterPrint& s, const RegisterLookups& lookups) {
    {
        // The box lives in this block so it closes before the preview opens. Its percentages mark
        // the reading and the collecting.
        std::unique_ptr<rt::MeterBox> box = rt::ui().meterBox(kTitle);
        box->setPercent(0);
        rt::ui().repaint();
        box->setPercent(33);
        const std::vector<RegisterRow> rows = readRegisterRows(s, lookups);
        box->setPercent(67);
        collectRegister(s, rows);
        box->setPercent(100);
    }
    // The company settings are read again for every print.
    s.company = readCompanySettings();
    return printRegister(s);
}

bool MAKE_RGS(RegisterPrint& s) {
    return MAKE_RGS(s, registerLookups());
}

namespace {

rt::FormLabel label(const QString& text, double row, double col) {
    rt::FormLabel l;
    l.text = text;
    l.row = lists::SAY_R(row);
    l.col = col;
    l.height = rt::SAY_H;
    return l;
}

rt::FormField dateField(const QString& name, double row, double col, rt::Date& value) {
    rt::FormField f;
    f.label = name;
    f.row = lists::GET_R(row);
    f.col = col;
    f.width = 90;
    f.height = rt::GET_H;
    f.value = rt::bind(value);
    // A date left empty keeps the dialog from being confirmed.
    f.valid = [&value] { return !value.isEmpty(); };
    return f;
}

}  // namespace

bool REG_MCS() {
    if (!shell::OPE_ALLOWED()) return false;
    if (ACC_X.empty()) {
        rt::ui().alert(QStringLiteral("NESSUN CODICE ACCISA TROVATO !"), rt::PRG_TIT);
        return false;
    }
    // Child windows are closed before the dialog opens.
    rt::frame().closeAllChildren();

    RegisterPrint state;
    const Period period = previousMonth(rt::Date::today());
    state.AINIZ = period.from;
    state.AFINE = period.to;
    // The first register is taken by default, which matches choice starting at 1.
    chooseRegister(state, ACC_X.front());
    state.NINTESTA = false;
    int choice = 1;

    const double width = 66, height = 11;
    lists::DialogFrame frame = lists::DIALOG(width, height, kTitle, QStringLiteral("RAC_ICO"),
                                             QStringLiteral("RAC"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();

    form.addLabel(label(QStringLiteral("STAMPA  dal"), 0.6, 2));
    form.addField(dateField(QStringLiteral("STAMPA  dal"), 0.6, 13, state.AINIZ));
    form.addLabel(label(QStringLiteral("al"), 0.6, 27));
    form.addField(dateField(QStringLiteral("al"), 0.6, 30, state.AFINE));

    rt::FormField registers;
    registers.kind = rt::FormField::Kind::Combo;
    registers.label = QStringLiteral("REGISTRO");
    registers.row = lists::GET_R(2.2);
    registers.col = 2;
    registers.width = 380;
    registers.items = ACC_A;
    registers.value = rt::bind(choice);
    // The register chosen becomes the print's at once, as the dialog shows it.
    auto takeChoice = [&state, &choice] {
        // choice is 1-based into ACC_X; a value out of range leaves the register chosen before.
        if (choice >= 1 && choice <= static_cast<int>(ACC_X.size()))
            chooseRegister(state, ACC_X[static_cast<std::size_t>(choice - 1)]);
        return true;
    };
    registers.valid = takeChoice;
    form.addField(registers);

    rt::FormField headings;
    headings.kind = rt::FormField::Kind::Check;
    headings.label = QStringLiteral("STAMPARE INTESTAZIONE PAGINE");
    headings.caption = headings.label;
    headings.row = lists::GET_R(3.8);
    headings.col = 2;
    headings.width = 300;
    headings.value = rt::bind(state.NINTESTA);
    form.addField(headings);

    bool confirmed = false;
    // Both buttons sit on one row near the dialog's foot.
    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.validatesFields = true;
    confirm.row = buttonRow;
    confirm.col = 1;
    confirm.action = [&form, &confirmed, &takeChoice] {
        takeChoice();  // whatever way the drop-down was changed
        confirmed = true;
        form.close(1);
    };
    form.addButton(confirm);
    form.addButton(rt::exitButton(form, buttonRow, 11));

    rt::showForm(form);
    // The print runs once the dialog is closed, as its progress box and preview stand alone.
    if (confirmed) MAKE_RGS(state);
    // Returns true whether the dialog was confirmed or cancelled, and whatever the print returned.
    return true;
}

void registerRegisterPrints() {
    // Each function is registered by name with its arguments ignored, and its bool is wrapped as a
    // Value.
    rt::registerFunction(QStringLiteral("REG_MCS"),
                         [](const rt::Args&) { return rt::Value(REG_MCS()); });
    rt::registerFunction(QStringLiteral("SITUAZ"),
                         [](const rt::Args&) { return rt::Value(SITUAZ()); });
    rt::registerFunction(QStringLiteral("VID_REG"),
                         [](const rt::Args&) { return rt::Value(VID_REG()); });
}

}  // namespace excise
