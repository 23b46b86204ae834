/*
 * Serves every transport member by its prefix. It finds the member, builds the list window and
 * pick dialog specs from the member's texts, and turns a picked row into the fields a document
 * holds. The creator, index builder, list window and pickers all go through transportOf, which
 * throws on an unknown prefix. transportSel and transportNameSel open BRW_SEL over the pick spec,
 * then copy the chosen row out through TransportChoice and the caller's fields. registerTransport
 * binds these functions to names built from each member's prefix, so "VET_SEL" runs namePicker for
 * VET.
 */
#include "tables/Transport.h"

#include <stdexcept>

#include "data/Drivers.h"
#include "lists/Modules.h"
#include "lists/Specs.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace tables {

namespace {

// The browse font of the list windows and of the pick dialogs.
constexpr int kTransportListFont = 24;
constexpr int kTransportPickFont = 20;

// Unlike transportMember, this never returns null: an unknown prefix throws std::invalid_argument.
// The callbacks registered here always pass a member's own prefix.
const TransportMember& transportOf(const QString& prefix) {
    const TransportMember* m = transportMember(prefix);
    if (!m) throw std::invalid_argument("transport table without member: " + prefix.toStdString());
    return *m;
}

int transportCodeOf(const TransportMember& m, const rt::WorkArea& row) {
    return static_cast<int>(row.get(QString::fromLatin1(m.codeField)).number().toInt());
}

lists::BrwSpec transportSpec(const TransportMember& m, bool forPick) {
    lists::BrwSpec s;
    s.table = QString::fromLatin1(m.table);
    s.icon = QString::fromLatin1(m.prefix) + QStringLiteral("_ICO");
    s.columns = transportColumns(m, forPick);
    s.prefix = m.brwPrefix();
    // Print and search are looked up by name, for example "ABN_STA" and "ABN_SRC", which
    // registerTransport registers under the same names.
    s.printFunction = m.brwPrefix() + QStringLiteral("STA");
    s.searchFunction = m.brwPrefix() + QStringLiteral("SRC");
    // The record dialogs take their titles from the first label: "Nuovo Vettore".
    if (forPick) {
        s.title = QString::fromUtf8(m.pickTitle);
        s.fontPixels = kTransportPickFont;
        s.firstLabel = QString::fromUtf8(m.pickSingular);
        s.secondLabel = QString::fromUtf8(m.pickPlural);
    } else {
        // Only the list window sets tag 2; the pick spec keeps the default tag.
        s.tag = 2;
        s.title = QString::fromUtf8(m.windowTitle);
        s.fontPixels = kTransportListFont;
        s.firstLabel = QString::fromUtf8(m.singular);
        s.secondLabel = QString::fromUtf8(m.plural);
    }
    return s;
}

TransportChoice transportChoiceOf(const TransportMember& m, const rt::WorkArea& row) {
    TransportChoice c;
    c.code = transportCodeOf(m, row);
    c.line1 = rt::rtrim(row.get(QString::fromLatin1(m.line1Field)).text());
    if (m.twoLines()) c.line2 = rt::rtrim(row.get(QString::fromLatin1(m.line2Field)).text());
    return c;
}

// A field takes a value at the width it had, never cut: the documents' fields are fixed-width
// texts.
void fillTransportField(QString& field, const QString& value) {
    // The field is padded to its old width or to the value's width, whichever is larger. A
    // 5-character field given "PORTO FRANCO" becomes 12 characters; the same field given "AB"
    // becomes "AB   ".
    field = rt::padRight(
        value, std::max<int>(static_cast<int>(field.size()), static_cast<int>(value.size())));
}

// The pickers called by name: the field (and the force flag) come first; where the registry
// hands its arguments over, the field receives the description.
rt::Function descriptionPicker(const QString& prefix) {
    return [prefix](rt::Args& a) {
        // Makes at least one slot, so a call with no arguments searches with an empty field.
        a.resize(std::max<std::size_t>(a.size(), 1));
        QString field = a[0].text();
        // Force is on only when a second argument is the logical true; any other value counts as
        // off.
        const bool force = a.size() > 1 && a[1].isLogical() && a[1].logical();
        const bool taken = transportSel(prefix, field, force);
        // On a refused pick the caller's argument is left untouched.
        if (taken) a[0] = rt::Value(field);
        return rt::Value(taken);
    };
}

// (code field, line 1, line 2): an empty value stands for a field the caller does not give.
rt::Function namePicker(const QString& prefix) {
    return [prefix](rt::Args& a) {
        // Makes three slots. An empty slot becomes a null pointer, so transportNameSel neither
        // reads nor fills it.
        a.resize(std::max<std::size_t>(a.size(), 3));
        auto given = [&a](std::size_t i) { return !a[i].isEmpty(); };
        QString code = a[0].text(), line1 = a[1].text(), line2 = a[2].text();
        const bool taken =
            transportNameSel(prefix, given(0) ? &code : nullptr, given(1) ? &line1 : nullptr,
                             given(2) ? &line2 : nullptr);
        // Writes back only the slots that were given, and only when a row was taken.
        if (taken) {
            if (given(0)) a[0] = rt::Value(code);
            if (given(1)) a[1] = rt::Value(line1);
            if (given(2)) a[2] = rt::Value(line2);
        }
        return rt::Value(taken);
    };
}

}  // namespace

QString transportDescription(const TransportMember& m, const rt::WorkArea& row) {
    const QString first = row.get(QString::fromLatin1(m.line1Field)).text();
    // One-line members return the line untrimmed, stored padding included. Two-line members join
    // both lines trimmed, so "ROSSI   " and "MARIO   " give "ROSSI MARIO".
    if (!m.twoLines()) return first;
    return rt::alltrim(first) + QLatin1Char(' ') +
           rt::alltrim(row.get(QString::fromLatin1(m.line2Field)).text());
}

lists::BrwColumns transportColumns(const TransportMember& m, bool forPick) {
    const QString codeField = QString::fromLatin1(m.codeField);
    // Uses five digits only in a two-line member's pick dialog, matching the "99999" codes
    // transportNameSel writes; everywhere else it uses four.
    const QString picture =
        forPick && m.twoLines() ? QStringLiteral("99999") : QStringLiteral("9999");
    auto code = [codeField, picture](const rt::WorkArea& r) {
        return rt::transformWhole(r.get(codeField), picture) + QLatin1Char(' ');
    };
    auto description = [&m](const rt::WorkArea& r) {
        return QLatin1Char(' ') + transportDescription(m, r);
    };
    // The description takes the rest of 100: 90 beside a two-line member's code column, 85 beside
    // a one-line one.
    const double codeWidth = m.twoLines() ? 10 : 15;
    const QString header =
        forPick ? QStringLiteral("Descrizione") : QString::fromUtf8(m.columnHeader);
    return {{QStringLiteral("Codice"), code, codeWidth, true, 1, codeField, picture},
            {header, description, 100 - codeWidth, false, 2}};
}

int transportDb(const QString& prefix) {
    return transportOf(prefix).module.layout().create();
}

int transportIdx(const QString& prefix, const data::Progress& progress) {
    // The tags keep the names existing index files give them.
    const TransportMember& m = transportOf(prefix);
    const std::vector<QString>& keys = m.module.tags;
    // keys[0] and keys[1] exist because declareTransportTable always declares exactly two tags.
    return data::rebuildIndex(
        QString::fromLatin1(m.table),
        {{QString::fromLatin1(m.tag1Name), keys[0]}, {QString::fromLatin1(m.tag2Name), keys[1]}},
        m.module.title, progress);
}

void transportRepl(const QString& prefix, const QString& alias, const TransportBuffer& buffer) {
    // Does nothing when no work area is open under the alias.
    if (rt::WorkArea* a = rt::area(alias)) transportOf(prefix).module.repl(*a, buffer);
}

void transportBrw(const QString& prefix) {
    lists::openBrowseWindow(transportSpec(transportOf(prefix), false));
}

void transportSrc(const lists::BrwContext& context, std::optional<QChar> key) {
    lists::BRW_SRC(context, key);
}

bool transportChk(const QString& prefix, int code) {
    // Returns true only for a free code. A code of 0 is never free, and a table that fails to open
    // refuses every code. Otherwise an exact seek on tag 1 that ends at end of file means no row
    // has the code.
    if (code == 0) return false;
    const TransportMember& m = transportOf(prefix);
    data::Table t(QString::fromLatin1(m.table));
    if (!t) return false;
    t->selectTag(1);
    t->seek(rt::Value(code), false);
    return t->eof();
}

bool transportSel(const QString& prefix, QString& field, bool force, TransportChoice* choice) {
    const TransportMember& m = transportOf(prefix);
    const QString text = rt::alltrim(field);
    // Without force, valNumber of "FRANCO" or of blanks is 0, so the text is kept and true is
    // returned. "12" gives 12 and goes on to BRW_SEL.
    if (!force && lists::valNumber(text).isZero()) return true;
    data::Table chosen =
        lists::BRW_SEL(std::optional<QString>(text), transportSpec(m, true), m.pickSingular);
    // Closing the pick without a row returns false and leaves both field and choice as they were.
    if (!chosen) return false;
    const TransportChoice c = transportChoiceOf(m, *chosen);
    if (choice) *choice = c;
    fillTransportField(field, c.line1);
    return true;
}

bool transportNameSel(const QString& prefix, QString* code, QString* line1, QString* line2,
                      TransportChoice* choice) {
    const TransportMember& m = transportOf(prefix);
    // Without a code field, the search starts from 30 blanks.
    const QString text = code ? rt::alltrim(*code) : QString(30, QLatin1Char(' '));
    data::Table chosen =
        lists::BRW_SEL(std::optional<QString>(text), transportSpec(m, true), m.pickSingular);
    if (!chosen) return false;
    const TransportChoice c = transportChoiceOf(m, *chosen);
    if (choice) *choice = c;
    // The code is written through the "99999" picture, not as the number is stored.
    if (code) *code = rt::transform(rt::Value(c.code), QStringLiteral("99999"));
    if (line1) fillTransportField(*line1, c.line1);
    if (line2) fillTransportField(*line2, c.line2);
    return true;
}

void registerTransport() {
    // Each member gets its own set of callbacks, and each callback captures the prefix so the
    // shared functions know which member to serve.
    for (const TransportMember& m : transportMembers()) {
        const QString prefix = QString::fromLatin1(m.prefix);
        lists::registerTableModule(m.module,
                                   {.browse = [prefix](const rt::Args&) { transportBrw(prefix); }});
        data::registerIndexBuilder(
            prefix, [prefix](const data::Progress& p) { return transportIdx(prefix, p); });
        lists::registerModule(
            {.prefix = m.brwPrefix(),
             .get = [prefix](const lists::GetRequest& r) { return transportGet(prefix, r); }});
        lists::registerBrwPrint(m.brwPrefix() + QStringLiteral("STA"),
                                [prefix](const lists::BrwContext& c, bool preview) {
                                    transportSta(prefix, c, preview);
                                });
        lists::registerBrwSearch(m.brwPrefix() + QStringLiteral("SRC"), transportSrc);
        const QString sel = m.brwPrefix() + QStringLiteral("SEL");
        // Two-line members get the code-and-lines picker; the others get the description picker.
        rt::registerFunction(sel, m.twoLines() ? namePicker(prefix) : descriptionPicker(prefix));
    }
}

}  // namespace tables
