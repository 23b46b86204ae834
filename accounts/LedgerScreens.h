#pragma once
#include <QString>
#include <optional>

#include "lists/Brw.h"
#include "lists/Period.h"
#include "runtime/Decimal.h"

// The screens over the customer ledger CONTACLI and the supplier ledger CONTAFOR: the list of
// every movement, the card of one party with its balance, the open items and their summary.
// The supplier side is the customer side with its own table, fields and texts.
namespace accounts {

// The movement lists "MOVIMENTI CLIENTI" and "MOVIMENTI FORNITORI" in registration-date order.
// Rows a document posted open view-only on the customer side.
void MCLI_BRW();
void MFOR_BRW();
// The list prints.
void MCLI_STA(const lists::BrwContext& context, bool preview);
void MFOR_STA(const lists::BrwContext& context, bool preview);
// The supplier list's protocol search (tag 5): a protocol nobody holds leaves the list where
// it was and says "PROTOCOLLO n NON TROVATO !".
void MFOR_SRC(const lists::BrwContext& context, std::optional<QChar> key = std::nullopt);

// The card's choice of party and period ("Scheda Cliente", "Scheda Fornitore"); false when
// the operator may not, or the user left.
bool SCLI_BRW();
bool SFOR_BRW();
// The card window of a party over a period, titled with the balance of the rows it shows.
bool SCLI2_BRW(int code, const QString& name, const lists::RegisterPeriod& period);
bool SFOR2_BRW(int code, const QString& name, const lists::RegisterPeriod& period);
// The balance of a party's rows in a period: the sum of TOTDOC less the sum of INCASSO
// (PAGATO), read through tag 4 from the party's code.
rt::Decimal CSALDO_OF(int code, const lists::RegisterPeriod& period);
rt::Decimal FSALDO_OF(int code, const lists::RegisterPeriod& period);
// Sets a customer card's title to its title + " - SALDO " + the balance now.
void CSALDO(const lists::Context& context);

// The summary dialogs "Riepilogo Partite Aperte Clienti" / "... Fornitori"; false when the
// operator may not, or the user left.
bool RCLI_PA();
bool RFOR_PA();

// What a summary is run for.
struct SummaryRequest {
    std::optional<rt::Date> upTo;  // rows registered up to this date; none: every row
    int code = 0;                  // one party; 0: everyone
    QString name;
    bool brief = true;  // one line per party ("SINTETICO"), else one per open item
};
// One line of the summary: a party, or one of its open items told apart also by kind.
struct SummaryLine {
    int code = 0;
    QString name;
    QString kind;
    long long number = 0;
    QString letter;
    rt::Date date;
    rt::Decimal owed, paid;
    rt::Decimal balance() const { return owed - paid; }
};
// Every line of the summary, settled ones included, in name, kind, date and number order.
std::vector<SummaryLine> summaryLines(bool supplier, const SummaryRequest& request);
// The summary report in the preview: the lines whose balance is not 0.
void RCLI2_PA(const SummaryRequest& request);
void RFOR2_PA(const SummaryRequest& request);

// Registers the screens: the menu actions MCLI_BRW, MFOR_BRW, SCLI_BRW, SFOR_BRW, RCLI_PA,
// RFOR_PA, the record dialogs and the prints and searches of the lists.
void registerLedgerScreens();

}  // namespace accounts
