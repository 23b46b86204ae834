/*
 * Turns the parties' customer and supplier finders into the code-field lookups and registers two
 * of them as named runtime functions. lookUp trims the text, lets an empty text stand when
 * allowed, and otherwise asks the finder. MCLI_SEL and MFOR_SEL pass false as the finder's second
 * argument, and XCLI_SEL and XFOR_SEL pass true. byName adapts a lookup to the runtime's argument
 * list and writes the code and name back into the caller's arguments.
 */
#include "accounts/PartyLookups.h"

#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

namespace accounts {

namespace {

using Finder = std::optional<parties::PartyRow> (*)(const QString&, bool);

bool lookUp(Finder find, const QString& typed, parties::PartyRow& chosen, bool allowEmpty,
            bool chooseOnly) {
    const QString text = rt::alltrim(typed);
    // An allowed empty text clears chosen to a default row and succeeds without calling the
    // finder.
    if (text.isEmpty() && allowEmpty) {
        chosen = parties::PartyRow();
        return true;
    }
    std::optional<parties::PartyRow> row = find(text, chooseOnly);
    // When the finder returns nothing, chosen is left as it was.
    if (!row) return false;
    chosen = *row;
    return true;
}

rt::Function byName(bool (*lookup)(const QString&, parties::PartyRow&, bool)) {
    return [lookup](rt::Args& a) {
        if (a.empty()) return rt::Value(false);
        const QString typed =
            a[0].isNumber() ? QString::number(a[0].number().toInt()) : a[0].text();
        const bool allowEmpty = a.size() > 2 && a[2].logical();
        parties::PartyRow row;
        if (!lookup(typed, row, allowEmpty)) return rt::Value(false);
        // A row with code 0, such as the one an allowed empty text gives, writes six blanks; any
        // other code is written in "999999".
        a[0] = rt::Value(row.code == 0 ? QString(6, QLatin1Char(' ')) : partySearchText(row.code));
        if (a.size() > 1) a[1] = rt::Value(row.name);
        return rt::Value(true);
    };
}

}  // namespace

QString partySearchText(int code) {
    return code == 0 ? QString(6, QLatin1Char(' '))
                     : rt::transform(rt::Value(code), QStringLiteral("999999"));
}

bool MCLI_SEL(const QString& typed, parties::PartyRow& chosen, bool downHeld) {
    return lookUp(parties::findCustomer, typed, chosen, downHeld, false);
}

bool MFOR_SEL(const QString& typed, parties::PartyRow& chosen, bool allowEmpty) {
    return lookUp(parties::findSupplier, typed, chosen, allowEmpty, false);
}

bool XCLI_SEL(const QString& typed, parties::PartyRow& chosen, bool allowEmpty) {
    return lookUp(parties::findCustomer, typed, chosen, allowEmpty, true);
}

bool XFOR_SEL(const QString& typed, parties::PartyRow& chosen, bool allowEmpty) {
    return lookUp(parties::findSupplier, typed, chosen, allowEmpty, true);
}

void registerPartyLookups() {
    rt::registerFunction(QStringLiteral("XCLI_SEL"), byName(XCLI_SEL));
    rt::registerFunction(QStringLiteral("XFOR_SEL"), byName(XFOR_SEL));
}

}  // namespace accounts
