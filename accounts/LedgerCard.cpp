/*
 * Opens the card of one party on either ledger side: the list of its movements in a period, titled
 * with its balance. chooseCard asks for the party and period, then openCard builds the shared
 * CardState and the list spec that the card's buttons and filter read. CSALDO later recomputes the
 * balance from that state and rewrites the window title. The balances are also offered directly by
 * party code.
 */
#include <algorithm>

#include "accounts/LedgerDialog.h"
#include "accounts/LedgerScreens.h"
#include "accounts/OpenItems.h"
#include "accounts/PartyLookups.h"
#include "data/Table.h"
#include "lists/ListScreen.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace accounts {

namespace {

// Walks tag 4 from the party's code while the code still matches, adding owed minus paid for rows
// dated in the period. For example, rows of 100 owed with 40 paid and 50 owed with 0 paid give
// 110. A table that cannot be opened gives 0.
rt::Decimal balanceOf(const LedgerSide& side, int code, const lists::RegisterPeriod& period) {
    rt::Decimal balance;
    data::Table t(side.table);
    if (!t) return balance;
    t->selectTag(4);
    t->seek(rt::Value(code), false);
    const int codeField = t->fieldIndex(side.codeField);
    const int dateField = t->fieldIndex(QStringLiteral("DATAREG"));
    const int owedField = t->fieldIndex(QStringLiteral("TOTDOC"));
    const int paidField = t->fieldIndex(side.paidField);
    for (; !t->eof() && t->get(codeField).number().toInt() == code; t->skip())
        if (period.holds(t->get(dateField).date()))
            balance += t->get(owedField).number() - t->get(paidField).number();
    return balance;
}

QString balanceTitle(const QString& title, const rt::Decimal& balance) {
    return title + QStringLiteral(" - SALDO ") +
           rt::alltrim(rt::transformWhole(rt::Value(balance), rt::PC_IMP));
}

QString cardTitle(const LedgerSide& side, int code, const QString& name,
                  const lists::RegisterPeriod& period) {
    // The name is trimmed and cut to 35 characters before the period suffix.
    return side.cardTitle + QStringLiteral(" - (") + QString::number(code) + QStringLiteral(") ") +
           rt::alltrim(name).left(35) + lists::periodSuffix(period);
}

lists::BrwSpec cardSpec(const LedgerSide& side, const Card& card) {
    lists::BrwSpec spec;
    spec.table = side.table;
    spec.tag = 1;
    spec.icon = side.cardPrefix + QStringLiteral("ICO");
    spec.columns = ledgerColumns(side, true);
    spec.prefix = side.cardPrefix;
    spec.printFunction = side.cardPrefix + QStringLiteral("STA");
    spec.searchFunction = side.cardPrefix + QStringLiteral("SRC");
    spec.firstLabel = side.cardLabel;
    spec.secondLabel = side.cardLabel;
    spec.extra = card;
    // The card shows only rows that pass both the period test on DATAREG and the party-code test.
    spec.filter = lists::periodRowFilter(card->period, QStringLiteral("DATAREG"), spec.tag);
    spec.filter.tests.push_back({side.codeField,
                                 lists::FieldTest::Kind::NumberEquals,
                                 {},
                                 rt::Decimal::fromInt(card->code),
                                 {}});
    // The buttons keep the side by address, so the side must outlive the card window.
    const LedgerSide* s = &side;
    spec.buttons = [s, card](const lists::BrwContext& c, std::vector<lists::ListButton>& buttons) {
        // Any button 7 is dropped first; only the supplier card puts its own protocol search back,
        // so the customer card has none.
        buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                     [](const lists::ListButton& b) { return b.number == 7; }),
                      buttons.end());
        if (s->supplier) {
            lists::ListButton protocol;
            protocol.number = 7;
            protocol.caption = QStringLiteral("Protocollo");
            protocol.tooltip = QStringLiteral("[F8] Ricerca ") + s->cardLabel;
            protocol.barBitmap = QStringLiteral("XBSRC_BAR");
            protocol.menuBitmap = QStringLiteral("XBSRC_MEN");
            protocol.run = [c] { MFOR_SRC(c); };
            buttons.push_back(std::move(protocol));
        }
        lists::ListButton items;
        items.number = 8;
        items.caption = QStringLiteral("Partite");
        items.tooltip = s->cardOpenTip;
        items.barBitmap = QStringLiteral("XBVIS_BAR");
        items.menuBitmap = QStringLiteral("XBVIS_MEN");
        // "Partite" opens the open items of the card's own party.
        items.run = [s, card] { CLI_PAPE(*s, card->code, card->name); };
        buttons.push_back(std::move(items));
    };
    return spec;
}

bool openCard(const LedgerSide& side, int code, const QString& name,
              const lists::RegisterPeriod& period) {
    auto card = std::make_shared<CardState>();
    card->side = &side;
    card->code = code;
    card->name = rt::alltrim(name);
    card->period = period;
    card->title = cardTitle(side, code, name, period);
    lists::BrwSpec spec = cardSpec(side, card);
    // Both sides open with the balance of the rows they show; only the customer card follows
    // the saves made in it.
    spec.title = balanceTitle(card->title, balanceOf(side, code, period));
    return lists::openBrowseWindow(spec);
}

// The choice of party and period of a card.
bool chooseCard(const LedgerSide& side) {
    // Operators without card rights are stopped before any dialog opens.
    if (!mayUseCards()) return false;
    lists::RegisterPeriod period = lists::RegisterPeriod::current();
    // The proposed period is the single day of today.
    period.from = period.to = rt::Date::today();
    QString search = partySearchText(0);
    // The name starts as 50 blanks, the width its field is given below.
    QString name(50, QLatin1Char(' '));
    int code = 0;
    lists::FilterGroup party;
    party.title = side.chooseGroup;
    party.rows = 4.2;
    party.fields = [&side, &search, &name, &code](rt::Form& form, double first, double) {
        const rt::FormParent root = form.root();
        const int field =
            lists::SAYGET(first, QStringLiteral("Codice"), 90, rt::bind(search), 60, root,
                          QStringLiteral("@!"), {}, [&side, &search, &name, &code, &form] {
                              // Party lookup from the code field: on success the code, the name
                              // padded to 50 and the search text are set and the form redrawn; a
                              // failed lookup returns false and changes nothing.
                              parties::PartyRow chosen;
                              const bool ok = side.supplier ? XFOR_SEL(search, chosen, false)
                                                            : XCLI_SEL(search, chosen, false);
                              if (!ok) return false;
                              code = chosen.code;
                              name = rt::padRight(chosen.name, 50);
                              search = partySearchText(code);
                              form.refresh();
                              return true;
                          });
        form.fields[static_cast<std::size_t>(field)].length = 6;
        const int shown =
            lists::SAYGET(first + 1.4, QStringLiteral("Nominativo"), 90, rt::bind(name), 400, root,
                          QStringLiteral("@!"), [] { return false; });
        form.fields[static_cast<std::size_t>(shown)].length = 50;
        return field;
    };
    party.complete = [&side, &code] {
        // The dialog cannot be confirmed until a party has been chosen, that is, while code is
        // still 0.
        if (code != 0) return true;
        rt::ui().alert(side.chooseAlert, rt::PRG_TIT);
        return false;
    };
    if (!lists::registerFilterDialog(side.cardLabel, side.cardPrefix + QStringLiteral("ICO"),
                                     side.cardPrefix.chopped(1), period, party))
        return false;
    return openCard(side, code, name, period);
}

}  // namespace

bool SCLI_BRW() {
    return chooseCard(customerSide());
}

bool SFOR_BRW() {
    return chooseCard(supplierSide());
}

// Opens a card on a party and period already known, with no choice dialog.
bool SCLI2_BRW(int code, const QString& name, const lists::RegisterPeriod& period) {
    return openCard(customerSide(), code, name, period);
}

bool SFOR2_BRW(int code, const QString& name, const lists::RegisterPeriod& period) {
    return openCard(supplierSide(), code, name, period);
}

rt::Decimal CSALDO_OF(int code, const lists::RegisterPeriod& period) {
    return balanceOf(customerSide(), code, period);
}

rt::Decimal FSALDO_OF(int code, const lists::RegisterPeriod& period) {
    return balanceOf(supplierSide(), code, period);
}

// Refreshes a card's title with its balance. It does nothing for the movement list, for a window
// already closed, or for one that is not a list screen.
void CSALDO(const lists::Context& context) {
    const Card card = cardOf(context);
    if (!card) return;
    auto window = context->window.lock();
    auto* screen = dynamic_cast<lists::ListScreen*>(window.get());
    if (!screen) return;
    screen->setWindowTitle(
        balanceTitle(card->title, balanceOf(*card->side, card->code, card->period)));
}

bool mayUseCards() {
    return shell::OPE_ALLOWED();
}

}  // namespace accounts
