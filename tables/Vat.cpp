/*
 * Serves the VAT code table: its declaration, index rebuild, list window, pick dialog, a
 * stored-row lookup, pickers and a cache of all codes in IVA_PUB. LOAD_IVA fills the cache ordered
 * by description. findVat and SRC_IVA read only that cache, so they see rows as of the last
 * LOAD_IVA, while storedVat and IVA_CHK open the table itself. registerVat binds these functions
 * to names for the menu, the index builder, the record dialog, print, search and other subsystems.
 */
#include "tables/Vat.h"

#include <type_traits>

#include "data/Drivers.h"
#include "lists/Modules.h"
#include "lists/Specs.h"
#include "lists/TableModel.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Fonts.h"

namespace tables {

namespace {

const QString kTitle = QStringLiteral("Codici I.V.A.");
const QString kPrefix = QStringLiteral("IVA_");
// Two blanks that pad the grid columns apart.
const QString kBlanks = QStringLiteral("  ");

int codeOf(const rt::WorkArea& row) {
    return static_cast<int>(row.get(QStringLiteral("CODIVA")).number().toInt());
}

// Text fields are right-trimmed; the rate stays a number.
VatEntry entryOf(const rt::WorkArea& row) {
    return {codeOf(row), row.get(QStringLiteral("ALIQUOTA")).number(),
            rt::rtrim(row.get(QStringLiteral("DESIVA")).text()),
            rt::rtrim(row.get(QStringLiteral("IVAEXP")).text())};
}

// The list window and its pick dialog show the same columns; in the pick dialog a header
// click chooses tag 1 on the code and tag 2 elsewhere.
lists::BrwSpec vatSpec(bool forPick) {
    lists::BrwSpec s;
    s.table = kVatTable;
    s.icon = QStringLiteral("IVA_ICO");
    s.columns = vatColumns(forPick);
    s.prefix = kPrefix;
    s.printFunction = QStringLiteral("IVA_STA");
    s.searchFunction = QStringLiteral("IVA_SRC");
    if (forPick) {
        s.title = QStringLiteral("Archivio Codici IVA - F1=Ins - F2=Mod - F3=Can");
        s.fontPixels = 20;
        s.firstLabel = QStringLiteral("Codici IVA");
        s.secondLabel = QStringLiteral("Codice IVA");
    } else {
        s.title = QStringLiteral("CODICI IVA");
        // The list's font follows the shell's OELEFNT height; the pick dialog uses a fixed 20.
        s.fontPixels = shell::OELEFNT.height;
        s.firstLabel = QStringLiteral("Codice IVA");
        s.secondLabel = QStringLiteral("Codici IVA");
    }
    return s;
}

}  // namespace

const lists::TableModule<VatBuffer>& vatModule() {
    using B = VatBuffer;
    // Declares four stored fields with their widths. The tag keys follow in order: tag 1 is the
    // code, 2 the description, 3 the rate and 4 the export code.
    static const lists::TableModule<B> module{QStringLiteral("IVA"),
                                              kVatTable,
                                              kTitle,
                                              {{"CODIVA", 'N', 3, 0, &B::ACODIVA},
                                               {"ALIQUOTA", 'N', 2, 0, &B::AALIQUOTA},
                                               {"DESIVA", 'C', 50, 0, &B::ADESIVA},
                                               {"IVAEXP", 'C', 5, 0, &B::AIVAEXP}},
                                              {"CODIVA", "DESIVA", "ALIQUOTA", "IVAEXP"}};
    return module;
}

// Searches the cache linearly and returns a pointer into IVA_PUB as LOAD_IVA last filled it.
const VatEntry* findVat(int code) {
    for (const VatEntry& e : IVA_PUB)
        if (e.code == code) return &e;
    return nullptr;
}

int IVA_DB() {
    return vatModule().layout().create();
}

int IVA_IDX(const data::Progress& progress) {
    // The tags keep the names existing index files give them.
    const std::vector<QString>& keys = vatModule().tags;
    // Names pair with keys by position; the four names cover the four tags vatModule declares.
    const char* const names[] = {"CODIVA1", "DESIVA2", "ALIQUO3", "IVAEXP4"};
    std::vector<data::NamedTag> tags;
    for (std::size_t i = 0; i < keys.size(); ++i)
        tags.push_back({QString::fromLatin1(names[i]), keys[i]});
    return data::rebuildIndex(kVatTable, tags, kTitle, progress);
}

void IVA_REPL(const QString& alias, const VatBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) vatModule().repl(*a, buffer);
}

lists::BrwColumns vatColumns(bool forPick) {
    auto code = [](const rt::WorkArea& r) {
        return rt::transformWhole(r.get(QStringLiteral("CODIVA")), QStringLiteral("9999")) +
               kBlanks;
    };
    auto rate = [](const rt::WorkArea& r) {
        const rt::Value v = r.get(QStringLiteral("ALIQUOTA"));
        // A rate of 0 shows as blanks instead of a formatted number.
        return v.number().isZero() ? kBlanks
                                   : rt::transformWhole(v, QStringLiteral("9999 %")) + kBlanks;
    };
    auto description = [](const rt::WorkArea& r) {
        return kBlanks + r.get(QStringLiteral("DESIVA")).text();
    };
    auto exportCode = [](const rt::WorkArea& r) {
        return kBlanks + r.get(QStringLiteral("IVAEXP")).text();
    };
    // The fifth value is the tag a header click selects. In the list, tags 1 to 4 follow the
    // column's field; in the pick dialog, every column other than the code selects tag 2.
    return {{QStringLiteral("Codice"), code, 10, true, 1, "CODIVA", QStringLiteral("9999")},
            {QStringLiteral("Aliquota %"), rate, 10, true, forPick ? 2 : 3, "ALIQUOTA",
             QStringLiteral("9999 %")},
            {QStringLiteral("Descrizione"), description, 65, false, 2},
            {QStringLiteral(" Cod.Export"), exportCode, 15, false, forPick ? 2 : 4, "IVAEXP"}};
}

void IVA_BRW() {
    lists::openBrowseWindow(vatSpec(false));
}

void IVA_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    lists::BRW_SRC(context, key);
}

bool IVA_CHK(int code) {
    // Returns true only for a free code. A code of 0 is never free, a table that fails to open
    // refuses every code, and an exact seek that ends at end of file means the code is unused.
    if (code == 0) return false;
    data::Table t(kVatTable);
    if (!t) return false;
    t->selectTag(1);
    t->seek(rt::Value(code), false);
    return t->eof();
}

std::optional<VatEntry> storedVat(int code) {
    // Checks that the table exists before opening it, so a missing table simply gives no value.
    if (code == 0 || !data::tableExists(kVatTable)) return std::nullopt;
    data::Table t(kVatTable);
    if (!t) return std::nullopt;
    t->selectTag(1);
    // A seek that misses, or one that lands on a row with another code, gives no value.
    if (!t->seek(rt::Value(code), false) || codeOf(*t) != code) return std::nullopt;
    return entryOf(*t);
}

std::optional<VatEntry> IVA_SEL(const std::optional<QString>& typed) {
    data::Table chosen = lists::BRW_SEL(typed, vatSpec(true), QStringLiteral("Codice IVA"));
    if (!chosen) return std::nullopt;
    return entryOf(*chosen);
}

bool IVA_SEL(rt::Value& code, rt::Value* description) {
    // A numeric code is searched as its number's text; anything else is searched as typed.
    const QString typed =
        code.isNumber() ? QString::fromStdString(code.number().toString()) : code.text();
    std::optional<VatEntry> e = IVA_SEL(std::optional<QString>(typed));
    // A cancelled pick leaves both code and description as they were.
    if (!e) return false;
    code = rt::Value(e->code);
    if (description) *description = rt::Value(e->description);
    return true;
}

bool LOAD_IVA() {
    // Cleared first, so a missing or unopened table leaves an empty cache and still returns true.
    IVA_PUB.clear();
    if (!data::tableExists(kVatTable)) return true;
    data::Table t(kVatTable);
    if (!t) return true;
    // Tag 2 orders the cache by description.
    t->selectTag(2);
    for (t->goTop(); !t->eof(); t->skip(1)) IVA_PUB.push_back(entryOf(*t));
    return true;
}

QString SRC_IVA(int code) {
    const VatEntry* e = findVat(code);
    // An unknown code gives an empty string.
    return e ? e->description : QString();
}

void registerVat() {
    lists::registerTableModule(vatModule(), {.browse = [](const rt::Args&) { IVA_BRW(); }});
    data::registerIndexBuilder(QStringLiteral("IVA"),
                               [](const data::Progress& p) { return IVA_IDX(p); });
    lists::registerModule({.prefix = kPrefix, .get = IVA_GET});
    lists::registerBrwPrint(QStringLiteral("IVA_STA"), IVA_STA);
    lists::registerBrwSearch(QStringLiteral("IVA_SRC"), IVA_SRC);

    rt::registerFunction(QStringLiteral("LOAD_IVA"),
                         [](const rt::Args&) { return rt::Value(LOAD_IVA()); });
    rt::registerFunction(QStringLiteral("SRC_IVA"), [](const rt::Args& a) {
        // Without an argument, the code looked up is 0.
        return rt::Value(SRC_IVA(a.empty() ? 0 : static_cast<int>(a[0].number().toInt())));
    });
    // The picker by name, for the subsystems below this one: the code and the description
    // come first; where the registry hands its arguments over, they receive the choice.
    rt::registerFunction(QStringLiteral("IVA_SEL"), [](auto& a) {
        rt::Value code = a.empty() ? rt::Value() : a[0];
        rt::Value description = a.size() > 1 ? a[1] : rt::Value();
        const bool taken = IVA_SEL(code, &description);
        // Writes back only when the registry passes arguments that can be changed, and only for a
        // taken pick, after making room for two slots.
        if constexpr (!std::is_const_v<std::remove_reference_t<decltype(a)>>) {
            if (taken) {
                a.resize(std::max<std::size_t>(a.size(), 2));
                a[0] = code;
                a[1] = description;
            }
        }
        return rt::Value(taken);
    });
}

}  // namespace tables
