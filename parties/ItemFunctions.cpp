/*
 * Computes an item's stock and, from its unit, its kilograms, litres and value, reading the
 * current row of a work area given directly or found by alias. It also builds the item list window
 * and the item pick list from one spec, seeks items by code with a fallback to the description
 * order and the pick list, and writes item records. registerItems binds the table, the record
 * module, the print and search functions and each computation to the names the runtime calls them
 * by.
 */
#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/Dialogs.h"
#include "lists/Modules.h"
#include "lists/TableModel.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace parties {

namespace {

// The prefix of the list spec and of the module registration; ART_SRC appends GET to it to name
// the search dialog.
const QString kItemListPrefix = QStringLiteral("ART_");
// The width of the search entry: a typed first key is padded to 30 characters, and without a key
// the entry is 30 spaces.
constexpr int kItemSearchLength = 30;

rt::Decimal itemNumber(const rt::WorkArea& row, const QString& field) {
    return row.get(field).number();
}

QString itemUnit(const rt::WorkArea& row) {
    // Trimmed and upper-cased, so a stored " kg" and "KG" take the same branch in ESI_KG, ESI_LT
    // and ESI_IMP.
    return rt::alltrim(row.get(itemf::UM).text()).toUpper();
}

// The litres of a PZ item: its quantity times the litres of one package.
rt::Decimal pieceLitres(const rt::WorkArea& row) {
    // Rounded to 3 decimals, as LTCF is stored; for example 10 pieces of 1.5 litres give 15.000.
    return (ESI_QT(row) * itemNumber(row, itemf::LTCF)).round(3);
}

template <class F>
rt::Decimal onAlias(const QString& alias, F value) {
    const rt::WorkArea* a = rt::area(alias);
    // A missing alias or a row past the end gives a default Decimal instead of reading fields of
    // no record.
    if (!a || a->eof()) return {};
    return value(*a);
}

QString stockCell(const rt::WorkArea& row) {
    // The stock cell formatted whole with the quantity picture PC_QTA.
    return rt::transformWhole(rt::Value(ESI_QT(row)), rt::PC_QTA);
}

// The list window's columns and the pick list's: the same cells, the pick list without the
// type.
lists::BrwColumns itemColumns(bool forPick) {
    auto code = [](const rt::WorkArea& r) { return r.get(itemf::CODART).text(); };
    auto description = [](const rt::WorkArea& r) { return r.get(itemf::DESART).text(); };
    auto type = [](const rt::WorkArea& r) { return ART_CATE(r.get(itemf::TIPART).text()); };
    auto unit = [](const rt::WorkArea& r) { return QLatin1Char(' ') + r.get(itemf::UM).text(); };
    // The stock is a sum of the quantity fields, which its cell shows in their picture.
    if (forPick)
        return {{QStringLiteral("Codice"), code, 18, false, 1, itemf::CODART},
                {QStringLiteral("Descrizione"), description, 50, false, 2},
                {QStringLiteral("U.M."), unit, 6, false, 0, itemf::UM},
                {QStringLiteral("Giacenza"), stockCell, 16, true, 0, "INIQT", rt::PC_QTA}};
    // The list window adds the type column, read through ART_CATE, and a trailing space after the
    // stock; its widths differ from the pick list's.
    return {{QStringLiteral("Codice"), code, 15, false, 1, itemf::CODART},
            {QStringLiteral("Descrizione"), description, 50, false, 2},
            {QStringLiteral("Tipologia"), type, 15, false, 0},
            {QStringLiteral("U.M."), unit, 5, false, 0, itemf::UM},
            {QStringLiteral("Giacenza"),
             [](const rt::WorkArea& r) { return stockCell(r) + QLatin1Char(' '); }, 14, true, 0,
             "INIQT", rt::PC_QTA}};
}

lists::BrwSpec itemSpec(bool forPick) {
    lists::BrwSpec s;
    s.table = kItemTable;
    s.icon = QStringLiteral("ART_ICO");
    s.columns = itemColumns(forPick);
    s.prefix = kItemListPrefix;
    s.printFunction = QStringLiteral("ART_STA");
    s.searchFunction = QStringLiteral("ART_SRC");
    if (forPick) {
        s.title = QStringLiteral("Archivio Prodotti - F1=Ins - F2=Mod - F3=Can");
        s.fontPixels = 20;
        s.firstLabel = QStringLiteral("Prodotti");
        s.secondLabel = QStringLiteral("Prodotto");
    } else {
        // The list window starts on tag 2, the description order.
        s.tag = 2;
        s.title = QStringLiteral("ARCHIVIO PRODOTTI");
        s.fontPixels = 22;
        s.firstLabel = QStringLiteral("Prodotto");
        s.secondLabel = QStringLiteral("Prodotti");
        lists::ListButton price;
        price.number = 8;
        price.caption = QStringLiteral("Listino  ");
        price.tooltip = QStringLiteral("Listino Prezzi");
        price.barBitmap = QStringLiteral("XBSTA_BAR");
        price.menuBitmap = QStringLiteral("XBSTA_MEN");
        // The extra button prints the price list through ART_LIST.
        price.run = [] { ART_LIST(); };
        s.extraButtons.push_back(std::move(price));
    }
    return s;
}

// Whether the stored code is the text, both trimmed.
bool sameCode(const rt::WorkArea& row, const QString& text) {
    // The end-of-file test comes first, so a seek that found nothing never reads a field.
    return !row.eof() && rt::alltrim(row.get(itemf::CODART).text()) == text;
}

// Copies the row into an ItemPick; the VAT code is turned into an int.
ItemPick pickOf(const rt::WorkArea& row) {
    ItemPick p;
    p.ACODART = row.get(itemf::CODART).text();
    p.ADESART = row.get(itemf::DESART).text();
    p.AUM = row.get(itemf::UM).text();
    p.ACODIVA = static_cast<int>(itemNumber(row, itemf::CODIVA).toInt());
    p.APRCOS = itemNumber(row, itemf::PRCOS);
    p.APRVEN = itemNumber(row, itemf::PRVEN);
    p.ADASENE = row.get(itemf::CODNC).text();
    p.ALTCF = itemNumber(row, itemf::LTCF);
    p.AKGCF = itemNumber(row, itemf::KGCF);
    return p;
}

rt::Value decimalValue(const rt::Args& a, rt::Decimal (*f)(const QString&)) {
    // A call with no arguments passes an empty alias.
    return rt::Value(f(a.empty() ? QString() : a[0].text()));
}

}  // namespace

// Initial stock plus loads minus unloads; for example INIQT 100, CARQT 40 and SCAQT 25 give 115.
rt::Decimal ESI_QT(const rt::WorkArea& row) {
    return itemNumber(row, itemf::INIQT) + itemNumber(row, itemf::CARQT) -
           itemNumber(row, itemf::SCAQT);
}

// KG returns the stock as it is, PZ returns stock times kilograms per package rounded to 3
// decimals (4 pieces of 2.5 give 10.000), and any other unit gives a default Decimal.
rt::Decimal ESI_KG(const rt::WorkArea& row) {
    const QString unit = itemUnit(row);
    if (unit == QLatin1String("KG")) return ESI_QT(row);
    if (unit == QLatin1String("PZ")) return (ESI_QT(row) * itemNumber(row, itemf::KGCF)).round(3);
    return {};
}

// The same choice on litres: LT returns the stock, PZ the pieces' litres, any other unit a default
// Decimal.
rt::Decimal ESI_LT(const rt::WorkArea& row) {
    const QString unit = itemUnit(row);
    if (unit == QLatin1String("LT")) return ESI_QT(row);
    if (unit == QLatin1String("PZ")) return pieceLitres(row);
    return {};
}

rt::Decimal ESI_IMP(const rt::WorkArea& row) {
    // The value is on litres: kilograms and other units are worth nothing here.
    const QString unit = itemUnit(row);
    const rt::Decimal cost = itemNumber(row, itemf::PRCOS);
    // For example 115 litres at a cost of 1.2345 give 141.9675, rounded to 141.97.
    if (unit == QLatin1String("LT")) return (ESI_QT(row) * cost).round(2);
    if (unit == QLatin1String("PZ")) return (pieceLitres(row) * cost).round(2);
    return {};
}

// The alias overloads read the area's current row through onAlias, so a missing area or end of
// file gives a default Decimal.
rt::Decimal ESI_QT(const QString& alias) {
    return onAlias(alias, [](const rt::WorkArea& a) { return ESI_QT(a); });
}
rt::Decimal ESI_KG(const QString& alias) {
    return onAlias(alias, [](const rt::WorkArea& a) { return ESI_KG(a); });
}
rt::Decimal ESI_LT(const QString& alias) {
    return onAlias(alias, [](const rt::WorkArea& a) { return ESI_LT(a); });
}
rt::Decimal ESI_IMP(const QString& alias) {
    return onAlias(alias, [](const rt::WorkArea& a) { return ESI_IMP(a); });
}

const ItemTypes& ART_TIPO() {
    // Built once, on the first call; the labels follow the order of the pairs.
    static const ItemTypes types = [] {
        ItemTypes t;
        t.pairs = {{QStringLiteral("A"), QStringLiteral("Carb. Agricolo")},
                   {QStringLiteral("C"), QStringLiteral("Carb. Autotrazione")},
                   {QStringLiteral("O"), QStringLiteral("Oli Lubrificanti")},
                   {QStringLiteral("Z"), QStringLiteral("Altro")}};
        for (const auto& [code, label] : t.pairs) t.labels << label;
        return t;
    }();
    return types;
}

// A type with no entry is returned unchanged, so an unexpected stored code still shows.
QString ART_CATE(const QString& type) {
    for (const auto& [code, label] : ART_TIPO().pairs)
        if (code == type) return label;
    return type;
}

QString SRC_NOTEART(const QString& code) {
    const QString wanted = rt::alltrim(code);
    // An empty code or a missing table gives an empty text without opening anything.
    if (wanted.isEmpty() || !data::tableExists(kItemTable)) return {};
    data::Table t(kItemTable);
    if (!t) return {};
    t->selectTag(1);
    t->seek(rt::Value(wanted));
    // sameCode keeps a seek that stopped on another code, or at the end, from returning that row's
    // notes.
    if (!sameCode(*t, wanted)) return {};
    return rt::alltrim(t->get(itemf::NOTE).text());
}

// With a register code the buffer is written as given; without one, the register fields are filled
// with spaces to their stored widths and both causes are set to 0 before the same write.
void writeItem(rt::WorkArea& row, const ItemBuffer& buffer, bool appended) {
    if (!rt::isBlank(buffer.ACODACC)) {
        itemModule().repl(row, buffer, appended);
        return;
    }
    // Without a register the item keeps nothing of one.
    ItemBuffer b = buffer;
    auto blank = [](QString& s, int n) { s = QString(n, QLatin1Char(' ')); };
    blank(b.APROTO, 10);
    blank(b.ATIPREG, 1);
    blank(b.AANNO, 4);
    blank(b.ACODENE, 18);
    blank(b.ACODNC, 18);
    blank(b.ATDCCAR, 3);
    blank(b.ATDCSCA, 3);
    b.ACAUCAR = 0;
    b.ACAUSCA = 0;
    itemModule().repl(row, b, appended);
}

void ART_REPL(const QString& alias, const ItemBuffer& buffer) {
    // Always written as an appended record; an unknown alias writes nothing.
    if (rt::WorkArea* a = rt::area(alias)) writeItem(*a, buffer, true);
}

void ART_BRW() {
    lists::openBrowseWindow(itemSpec(false));
}

void ART_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    // Without a context nothing happens; a cancelled search dialog also returns before any seek.
    if (!context) return;
    QString entry = key ? rt::padRight(QString(*key), kItemSearchLength)
                        : QString(kItemSearchLength, QLatin1Char(' '));
    const QString& label = context->firstLabel();
    if (!lists::MSGCERCA(QStringLiteral("Ricerca ") + label,
                         label + QStringLiteral(" da ricercare:"), entry,
                         context->prefix + QStringLiteral("GET")))
        return;
    rt::WorkArea* a = rt::area(context->alias);
    if (!a) return;
    // Item codes are text: a number typed is sought as the code it is.
    lists::selectTag(context->alias, 1);
    lists::seekValue(context->alias, rt::Value(rt::alltrim(entry).toUpper()));
    // The area is looked up again after the seek instead of reusing the earlier pointer.
    a = rt::area(context->alias);
    // A seek past every key leaves the area at end of file; stepping back one row shows the last
    // item instead of an empty position.
    if (a && a->eof()) a->skip(-1);
    context->refreshGrid();
}

bool ART_SEL(QString* code, QString* description, bool optional, ItemPick* pick) {
    // A null code counts as an empty one; an empty code with optional set returns true and leaves
    // every output untouched.
    const QString text = code ? rt::alltrim(*code) : QString();
    if (optional && text.isEmpty()) return true;
    data::Table t(kItemTable);
    if (!t) return false;
    t->selectTag(1);
    t->seek(rt::Value(text));
    // First an exact match of the trimmed code on tag 1.
    bool found = sameCode(*t, text);
    if (!found) {
        // Otherwise the pick list opens on the description order, near the upper-cased text, or on
        // the last row when the seek ran past the end.
        t->selectTag(2);
        t->seek(rt::Value(text.toUpper()));
        if (t->eof()) t->skip(-1);
        // The dialog lets the display run: a table closed meanwhile is no choice.
        found = lists::pickFromBrowse(t.alias(), itemSpec(true)) && t && !t->eof();
    }
    // The outputs are written only when an item was found or picked.
    if (!found) return false;
    const ItemPick chosen = pickOf(*t);
    if (code) *code = chosen.ACODART;
    if (description) *description = chosen.ADESART;
    if (pick) *pick = chosen;
    return true;
}

void registerItems() {
    registerItemTable();
    lists::registerModule({.prefix = kItemListPrefix, .get = ART_GET});
    rt::registerFunction(QStringLiteral("ART_BRW"), [](const rt::Args&) {
        ART_BRW();
        return rt::Value(true);
    });
    rt::registerFunction(QStringLiteral("ART_LIST"), [](const rt::Args&) {
        ART_LIST();
        return rt::Value(true);
    });
    lists::registerBrwPrint(QStringLiteral("ART_STA"), ART_STA);
    lists::registerBrwSearch(QStringLiteral("ART_SRC"), ART_SRC);

    rt::registerFunction(QStringLiteral("SRC_NOTEART"), [](const rt::Args& a) {
        return rt::Value(SRC_NOTEART(a.empty() ? QString() : a[0].text()));
    });
    rt::registerFunction(QStringLiteral("ART_CATE"), [](const rt::Args& a) {
        return rt::Value(ART_CATE(a.empty() ? QString() : a[0].text()));
    });
    rt::registerFunction(QStringLiteral("ESI_QT"),
                         [](const rt::Args& a) { return decimalValue(a, &ESI_QT); });
    rt::registerFunction(QStringLiteral("ESI_KG"),
                         [](const rt::Args& a) { return decimalValue(a, &ESI_KG); });
    rt::registerFunction(QStringLiteral("ESI_LT"),
                         [](const rt::Args& a) { return decimalValue(a, &ESI_LT); });
    rt::registerFunction(QStringLiteral("ESI_IMP"),
                         [](const rt::Args& a) { return decimalValue(a, &ESI_IMP); });
    // The picker by name: (code, description, optional); on a pick the code and description
    // are left in the first two, then unit, VAT code, cost, price, nomenclature code, litres
    // and kilograms per package.
    rt::registerFunction(QStringLiteral("ART_SEL"), [](rt::Args& a) {
        // Grown to at least three arguments, so the code, the description and the optional flag
        // can be read when fewer are passed.
        a.resize(std::max<std::size_t>(a.size(), 3));
        QString code = a[0].text(), description = a[1].text();
        ItemPick p;
        if (!ART_SEL(&code, &description, a[2].logical(), &p)) return rt::Value(false);
        if (p.ACODART.isNull()) return rt::Value(true);  // optional and empty: nothing chosen
        // Grown to ten, so the pick can be written to slots 3 to 9.
        a.resize(std::max<std::size_t>(a.size(), 10));
        a[0] = rt::Value(code);
        a[1] = rt::Value(description);
        a[3] = rt::Value(p.AUM);
        a[4] = rt::Value(p.ACODIVA);
        a[5] = rt::Value(p.APRCOS);
        a[6] = rt::Value(p.APRVEN);
        a[7] = rt::Value(p.ADASENE);
        a[8] = rt::Value(p.ALTCF);
        a[9] = rt::Value(p.AKGCF);
        return rt::Value(true);
    });
}

}  // namespace parties
