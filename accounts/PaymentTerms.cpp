/*
 * Defines the PAGAMENT table module and the term lookups built on it. paymentTermModule maps each
 * column to a buffer field once, and creation, rebuild, replace, browse and the record dialog all
 * go through it. PAG_CHK and nextPaymentCode read codes in tag 1, and PAG_TIPO and kindOfText
 * translate between the kind codes and texts of kKinds. termOf copies a row into a PaymentTerm,
 * which PAG_SEL and PAG_RIGEN pass to applyTerm with a date to fill a document's instalment block.
 */
#include "accounts/PaymentTerms.h"

#include "lists/Browse.h"
#include "lists/PickList.h"
#include "parties/ByName.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace accounts {

namespace {

const QString kPrefix = QStringLiteral("PAG");
const QString kTitleSpec = QStringLiteral("Pagamento/i");
const QString kSeekSpec = QStringLiteral("N1/C2");

struct Kind {
    const char* code;
    const char* text;
};
// Its order is the order of the dialog's kind combo.
constexpr Kind kKinds[] = {{"C", "CONTANTI"},
                           {"D", "RIMESSA DIRETTA"},
                           {"R", "RI.BA."},
                           {"T", "TRATTA"},
                           {"B", "BONIFICO BANCARIO"}};

int integer(const rt::Value& v) {
    return static_cast<int>(v.number().toInt());
}

}  // namespace

const lists::TableModule<PaymentTermBuffer>& paymentTermModule() {
    using B = PaymentTermBuffer;
    using lists::Repl;
    // Built once, on the first call, and shared by every caller.
    static const lists::TableModule<B> module{
        kPrefix,
        kPaymentTermTable,
        QStringLiteral("Pagamenti"),
        {{"CODPAG", 'N', 6, 0, &B::ACODPAG},
         {"DESPAG", 'C', 50, 0, &B::ADESPAG},
         {"TIPPAG", 'C', 1, 0, &B::ATIPPAG},
         {"GG1", 'N', 3, 0, &B::AGG1},
         {"FM1", 'C', 1, 0, &B::AFM1},
         {"GG2", 'N', 3, 0, &B::AGG2},
         {"FM2", 'C', 1, 0, &B::AFM2},
         {"GG3", 'N', 3, 0, &B::AGG3},
         {"FM3", 'C', 1, 0, &B::AFM3},
         {"GG4", 'N', 3, 0, &B::AGG4},
         {"FM4", 'C', 1, 0, &B::AFM4},
         {"BANCA1", 'C', 50, 0, &B::ABANCA1},
         {"BANCA2", 'C', 50, 0, &B::ABANCA2},
         {"IBAN", 'C', 50, 0, &B::AIBAN},
         // Kept by the accounting export; the dialog has no field for them.
         {"CODCAU", 'N', 6, 0, &B::ACODCAU, Repl::OnAppend},
         {"DESCAU", 'C', 40, 0, &B::ADESCAU, Repl::OnAppend}},
        {"CODPAG", "DESPAG"}};
    return module;
}

int PAG_DB() {
    return paymentTermLayout().create();
}

int PAG_IDX(const data::Progress& progress) {
    return paymentTermLayout().rebuild(progress);
}

void PAG_REPL(const QString& alias, const PaymentTermBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) paymentTermModule().repl(*a, buffer);
}

void PAG_BRW() {
    const lists::Columns columns = {
        {QStringLiteral("Descrizione"), QStringLiteral("DESPAG"), 90, false, 2, {}},
        {QStringLiteral("Codice"), QStringLiteral("CODPAG"), 10, true, 1, {}},
    };
    lists::XBRW_DB(kPaymentTermTable, columns, kPrefix, kTitleSpec, kSeekSpec);
}

bool PAG_CHK(int code) {
    // A code of 0 or less is refused without any message.
    if (code <= 0) return false;
    data::Table t(kPaymentTermTable);
    // When the table cannot be opened the result is false, also without a message.
    if (!t) return false;
    t->selectTag(1);
    t->seek(rt::Value(code), false);
    // Not found means the code is free.
    if (!t->found()) return true;
    rt::ui().alert(QString::fromUtf8("ATTENZIONE: Codice Pagamento già presente in archivio !"));
    return false;
}

QString PAG_TIPO(const QString& kind) {
    for (const Kind& k : kKinds)
        if (kind == QLatin1String(k.code)) return QString::fromLatin1(k.text);
    // An unknown code such as "X" comes back as "X", so the combo shows it as it is stored.
    return kind;
}

QString kindOfText(const QString& text) {
    for (const Kind& k : kKinds)
        if (text == QLatin1String(k.text)) return QString::fromLatin1(k.code);
    return QStringLiteral(" ");
}

int nextPaymentCode() {
    data::Table t(kPaymentTermTable);
    if (!t) return 1;
    t->selectTag(1);
    // The bottom of tag 1 holds the highest code, so a table whose highest code is 17 gives 18.
    t->goBottom();
    return t->eof() ? 1 : integer(t->get(QStringLiteral("CODPAG"))) + 1;
}

PaymentTerm termOf(const rt::WorkArea& row) {
    auto text = [&row](const char* name) { return row.get(QString::fromLatin1(name)).text(); };
    auto number = [&row](const char* name) { return integer(row.get(QString::fromLatin1(name))); };
    PaymentTerm t;
    t.CODPAG = number("CODPAG");
    t.DESPAG = text("DESPAG");
    t.TIPPAG = text("TIPPAG");
    t.GG1 = number("GG1");
    t.FM1 = text("FM1");
    t.GG2 = number("GG2");
    t.FM2 = text("FM2");
    t.GG3 = number("GG3");
    t.FM3 = text("FM3");
    t.GG4 = number("GG4");
    t.FM4 = text("FM4");
    t.BANCA1 = text("BANCA1");
    t.BANCA2 = text("BANCA2");
    t.IBAN = text("IBAN");
    t.CODCAU = number("CODCAU");
    t.DESCAU = text("DESCAU");
    return t;
}

bool PAG_SEL(InstalmentBlock& block, QString& codeField) {
    // The slots are dated on the document date of this moment, whatever the pick list's
    // dialogs do meanwhile.
    const rt::Date date = block.AFATDEL;
    const lists::Columns columns = {
        {QStringLiteral("Descrizione"), QStringLiteral("DESPAG"), 60, false, 2, {}},
        {QStringLiteral("Codice"), QStringLiteral("CODPAG"), 10, true, 1, {}},
    };
    data::Table chosen = lists::XBRW_SEL(rt::Value(codeField), kPaymentTermTable, columns, kPrefix,
                                         kTitleSpec, kSeekSpec);
    // With nothing picked, neither the block nor codeField has changed.
    if (!chosen) return false;
    const PaymentTerm term = termOf(*chosen);
    applyTerm(block, term, date);
    codeField = rt::transform(rt::Value(term.CODPAG), QStringLiteral("99999"));
    return true;
}

bool PAG_RIGEN(InstalmentBlock& block, int code) {
    if (code <= 0) return false;
    data::Table t(kPaymentTermTable);
    // A table that cannot be opened still answers true, with the block untouched.
    if (!t) return true;
    t->selectTag(1);
    t->seek(rt::Value(code), false);
    // Splits the slots on ADOCDEL, where PAG_SEL uses the AFATDEL it saved.
    if (t->found()) applyTerm(block, termOf(*t), block.ADOCDEL);
    return true;
}

void registerPaymentTerms() {
    lists::registerTableModule(paymentTermModule(),
                               {.get = PAG_GET, .browse = [](const rt::Args&) { PAG_BRW(); }});
    // (code field, description field), as the customer dialog's payment code calls it: the
    // chosen code in "99999" and its description.
    parties::registerPicker(QStringLiteral("PAG_SEL"), [](rt::Args& fields) {
        // Grown to two entries so the description can be written back even when the caller passed
        // only the code field.
        fields.resize(std::max<std::size_t>(fields.size(), 2));
        InstalmentBlock block;
        QString code = fields[0].text();
        if (!PAG_SEL(block, code)) return false;
        fields[0] = rt::Value(code);
        fields[1] = rt::Value(block.ADESPAG);
        return true;
    });
    rt::registerFunction(QStringLiteral("PAG_TIPO"), [](const rt::Args& a) {
        // With no argument the empty text matches no kind and comes back empty.
        return rt::Value(PAG_TIPO(a.empty() ? QString() : a[0].text()));
    });
}

}  // namespace accounts
