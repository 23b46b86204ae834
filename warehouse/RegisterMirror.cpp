/*
 * Turns a warehouse posting into its excise register line. The item's register link is looked up
 * by trimmed code, and an item without a register code gets no line. The line is filled with the
 * register's codes, the cached descriptions and the quantities, then handled by the operation.
 * Opening stock rebuilds the book stock. A load or an issue saves a new line through MOV_REG.
 * Their removals delete the line found by its padded link.
 */
#include "config/Helpers.h"
#include "excise/tables/Lookups.h"
#include "parties/Items.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "warehouse/StockPosting.h"

namespace warehouse {

namespace f = parties::itemf;
using excise::MovementBuffer;
using lists::RecordMode;

namespace {

// The unload causals that the line's VAT code or the transfer impose.
constexpr int kCausalVat10 = 28;
constexpr int kCausalVat20 = 3;
constexpr int kCausalTransfer = 67;

// Calls the registered SRC_DES function with the kind and the code, passing an empty text as the
// default value.
QString counterpartCode(const QString& kind, int code) {
    return rt::callFunction(QStringLiteral("SRC_DES"), {rt::Value(kind), rt::Value(code)},
                            rt::Value(QString()))
        .text();
}

// The line a warehouse row writes: today's registration, an unload until the operation says
// otherwise, no number, no link, every text blank and every number 0.
MovementBuffer freshLine() {
    MovementBuffer b;
    b.ADATAREG = rt::Date::today();
    b.AMOV = QStringLiteral("S");
    b.APROG = 0;
    return b;
}

// Padded to 10, for example 'S' and 125 give "S125" followed by six blanks. removeLine trims it
// again before seeking.
QString linkOf(QChar table, long long idreg) {
    return rt::padRight(QString(table) + QString::number(idreg), 10);
}

// The issue's document number without blanks, then "/" and the letter when there is one.
QString issueNumber(const PostingContext& c) {
    // For example, number " 12 A " with letter "B" gives "12A/B", and without a letter "12A".
    QString number = rt::alltrim(c.ADOCNUM);
    number.remove(QLatin1Char(' '));
    const QString letter = rt::alltrim(c.ADOCLET);
    if (!letter.isEmpty()) number += QLatin1Char('/') + letter;
    return number;
}

rt::Date firstOfYear() {
    return rt::Date::fromYmd(rt::Date::today().year(), 1, 1);
}

}  // namespace

std::optional<StockPoster::ItemLink> StockPoster::findLink(const QString& code) {
    rt::WorkArea* a = items();
    if (!a) return std::nullopt;
    const QString wanted = rt::alltrim(code);
    a->selectTag(1);
    a->seek(rt::Value(wanted));
    // The seek may land on a following code, so the trimmed code is compared again before the row
    // counts as the item.
    if (a->eof() || rt::alltrim(a->get(f::CODART).text()) != wanted) return std::nullopt;
    ItemLink link;
    link.CODACC = a->get(f::CODACC).text();
    // An item with a blank register code has no register, and no line is written for it.
    if (rt::isBlank(link.CODACC)) return std::nullopt;
    link.PROTO = a->get(f::PROTO).text();
    link.TIPREG = a->get(f::TIPREG).text();
    link.ANNO = a->get(f::ANNO).text();
    link.CODENE = a->get(f::CODENE).text();
    link.CAUCAR = static_cast<int>(a->get(f::CAUCAR).number().toInt());
    link.TDCCAR = a->get(f::TDCCAR).text();
    link.CAUSCA = static_cast<int>(a->get(f::CAUSCA).number().toInt());
    link.TDCSCA = a->get(f::TDCSCA).text();
    return link;
}

const StockPoster::Descriptions& StockPoster::describe(const QString& code, const QString& proto,
                                                       const QString& type,
                                                       const QString& product) {
    // The parts are joined by the character 0x1F, so ("AB","C") and ("A","BC") make different
    // keys. Each combination is looked up once per poster and then served from the cache.
    const QString key = code + QLatin1Char('\x1f') + proto + QLatin1Char('\x1f') + type +
                        QLatin1Char('\x1f') + product;
    auto it = descriptions_.constFind(key);
    if (it != descriptions_.constEnd()) return *it;
    Descriptions d;
    d.register_ = excise::SRC_ACC(code, proto);
    d.registerType = excise::SRC_REG(type);
    d.product = excise::SRC_ENE(product);
    // The register's unit, not the item's: the line is kept in the register's measure.
    d.unit = excise::SRC_UMACC(code, proto);
    d.position = static_cast<int>(excise::SRC_IDXACC(code, proto, 12).number().toInt());
    d.stock = excise::SRC_IDXACC(code, proto, 13).text();
    return *descriptions_.insert(key, d);
}

void StockPoster::fillRegister(MovementBuffer& b, const ItemLink& link) {
    // Each text is padded to its field's width (13, 10, 1, 4, 18), and the descriptions likewise
    // below.
    b.ACODACC = rt::padRight(link.CODACC, 13);
    b.APROTO = rt::padRight(link.PROTO, 10);
    b.ATIPREG = rt::padRight(link.TIPREG, 1);
    b.AANNO = rt::padRight(link.ANNO, 4);
    b.ACODENE = rt::padRight(link.CODENE, 18);
    const Descriptions& d = describe(link.CODACC, link.PROTO, link.TIPREG, link.CODENE);
    b.ADESACC = rt::padRight(d.register_, 50);
    b.ADESREG = rt::padRight(d.registerType, 50);
    b.ADESENE = rt::padRight(d.product, 200);
    b.AUM = rt::padRight(d.unit, 2);
    b.ACODPOS = d.position;
    b.ASTOCK = rt::padRight(d.stock, 1);
}

bool StockPoster::saveLine(MovementBuffer& b) {
    rt::WorkArea* a = lines();
    if (!a) return false;
    const QString kind = rt::alltrim(b.AMOV);
    // CAR_REG, SCA_REG or GIA_REG by the context's kind, with the run's open of ENERGIA.
    const lists::Context context = excise::movementSaveContext(kind, lines_.alias());
    return excise::MOV_REG(RecordMode::New, context, true, b, totals_);
}

bool StockPoster::removeLine(const QString& kind, const QString& idreg) {
    rt::WorkArea* a = lines();
    if (!a) return false;
    const QString wanted = rt::alltrim(idreg);
    a->selectTag(4);
    a->seek(rt::Value(wanted));
    // A line already deleted by hand: nothing to take back.
    if (a->eof() || rt::alltrim(a->get(QStringLiteral("IDREG")).text()) != wanted) return true;
    MovementBuffer b = freshLine();
    b.AMOV = kind;
    const lists::Context context = excise::movementSaveContext(kind, lines_.alias());
    // The totals come off by the row as read under its lock.
    return excise::MOV_REG(RecordMode::Delete, context, true, b, totals_);
}

bool StockPoster::mirror(const Posting& p, const PostingContext& c) {
    MovementBuffer b = freshLine();
    const std::optional<ItemLink> link = findLink(p.code);
    if (!link) return true;  // no register: nothing to mirror
    fillRegister(b, *link);

    const int loadCausal = link->CAUCAR;
    const QString loadDocType = link->TDCCAR;
    int unloadCausal = link->CAUSCA;
    QString unloadDocType = link->TDCSCA;
    // The overrides run in order, so the last that applies wins. A transfer gets causal 67 even
    // with VAT code 10 or 20. Otherwise VAT 20 gives 3 and VAT 10 gives 28; with neither, the
    // item's own unload causal stays. Loads always keep the item's causal and document type.
    if (p.vatCode && *p.vatCode == 10) unloadCausal = kCausalVat10;
    if (p.vatCode && *p.vatCode == 20) unloadCausal = kCausalVat20;
    if (p.causal) unloadCausal = kCausalTransfer;
    if (!rt::isBlank(p.docType)) unloadDocType = p.docType;

    b.AQTLA = p.qty;
    // Missing litres or kilograms become 0.
    b.AQTLT = p.lt15.value_or(rt::Decimal());
    b.AQTKG = p.kg.value_or(rt::Decimal());
    b.ADENSITA = p.dens15;
    b.ADENSLA = p.densAmb;
    // A register kept in kilograms has the kilograms only.
    if (rt::alltrim(b.AUM).toUpper() == QLatin1String("KG")) {
        b.AQTLA = b.AQTLT = b.ADENSITA = b.ADENSLA = rt::Decimal();
    }

    const QString op = rt::alltrim(p.op);
    // Opening stock in either direction rewrites the book-stock line, and only "I+" takes the "G"
    // defaults. With no book-stock date, the line is dated 1 January of this year.
    if (op == QLatin1String("I+") || op == QLatin1String("I-")) {
        if (op == QLatin1String("I+")) config::DATI_DEFAULT(QStringLiteral("G"), b);
        b.ADATAREG = p.bookStockDate.isEmpty() ? firstOfYear() : p.bookStockDate;
        b.AIDREG = linkOf(QLatin1Char('I'), p.idreg);
        b.AMOV = QStringLiteral("G");
        return rebuildBookStock(b);
    }
    if (op == QLatin1String("C+")) {
        config::DATI_DEFAULT(QStringLiteral("C"), b);
        b.ADATAREG = c.ADATACAR;
        b.AMOV = QStringLiteral("C");
        b.AIDREG = linkOf(QLatin1Char('C'), p.idreg);
        b.ANUMDOC = rt::padRight(c.ACARNUM, 21);
        b.ADATDOC = c.ACARDEL;
        b.ACODNOM = c.ACODFOR;
        b.ADESTINA = rt::padRight(counterpartCode(QStringLiteral("C"), c.ACODFOR), 30);
        b.ACODCAU = loadCausal;
        b.ACODTDC = rt::padRight(loadDocType, 3);
        return saveLine(b);
    }
    if (op == QLatin1String("S+")) {
        config::DATI_DEFAULT(QStringLiteral("S"), b);
        // An issue's line is registered on its document date, which also fills the document date
        // field.
        b.ADATAREG = c.ADOCDEL;
        b.AMOV = QStringLiteral("S");
        b.AIDREG = linkOf(QLatin1Char('S'), p.idreg);
        b.ANUMDOC = rt::padRight(issueNumber(c), 21);
        b.ADATDOC = c.ADOCDEL;
        b.ACODNOM = c.ACODCLI;
        b.ADESTINA = rt::padRight(counterpartCode(QStringLiteral("S"), c.ACODCLI), 30);
        b.ACODCAU = unloadCausal;
        b.ACODTDC = rt::padRight(unloadDocType, 3);
        return saveLine(b);
    }
    // A removal looks the line up by its padded link. A line already gone counts as done.
    if (op == QLatin1String("C-"))
        return removeLine(QStringLiteral("C"), linkOf(QLatin1Char('C'), p.idreg));
    if (op == QLatin1String("S-"))
        return removeLine(QStringLiteral("S"), linkOf(QLatin1Char('S'), p.idreg));
    // Any other operation is refused.
    return false;
}

bool GIA_UNICA() {
    // A fresh "G" line dated 1 January, handed to the overload that takes a buffer.
    MovementBuffer b = freshLine();
    b.ADATAREG = firstOfYear();
    b.AMOV = QStringLiteral("G");
    return GIA_UNICA(b);
}

}  // namespace warehouse
