/*
 * Describes the customer and supplier ledgers as one LedgerSide each, and moves a movement between
 * a table row and the side-neutral LedgerEntry. blankEntry and loadEntry fill an entry from the
 * side's record buffer, mapping its own paid, code and name fields onto APAID, ACODE and ANAME.
 * entryFits checks an entry against the table's field sizes. entryWriter wraps writeEntry as a
 * lists::RowWriter, and writeEntry sets LINK (and, for customers, PROTNUM) itself rather than
 * taking them from the entry.
 */
#include "accounts/LedgerSides.h"

#include "accounts/PartyLookups.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace accounts {

namespace {

// Field names and screen texts of the customer ledger; some labels keep a trailing space for the
// screens, and entryFits trims them for its alert.
LedgerSide makeCustomerSide() {
    LedgerSide s;
    s.supplier = false;
    s.table = kCustomerLedgerTable;
    s.codeField = QStringLiteral("CODCLI");
    s.nameField = QStringLiteral("DESCLI");
    s.paidField = QStringLiteral("INCASSO");
    s.partyWord = QStringLiteral("Cliente");
    s.partyWords = QStringLiteral("Clienti");
    s.listPrefix = QStringLiteral("MCLI_");
    s.listTitle = QStringLiteral("MOVIMENTI CLIENTI");
    s.singular = QStringLiteral("Movimento Cliente");
    s.plural = QStringLiteral("Movimenti Clienti");
    s.owedHeader = QStringLiteral("Credito");
    s.paidHeader = QStringLiteral("Incasso");
    s.openItemsTip = QStringLiteral("Partite Aperte Clienti");
    s.partyLabel = QStringLiteral("CLIENTE");
    s.owedLabel = QStringLiteral("CREDITO ");
    s.paidLabel = QStringLiteral("RISCOSSIONE ");
    s.cardPrefix = QStringLiteral("SCLI_");
    s.cardLabel = QStringLiteral("Scheda Cliente");
    s.cardTitle = QStringLiteral("SCHEDA CLIENTE");
    s.cardPaid = QStringLiteral("Incasso");
    s.cardOpenTip = QStringLiteral("Partite Aperte Cliente");
    s.chooseGroup = QStringLiteral("Seleziona Cliente");
    s.chooseAlert = QStringLiteral("ATTENZIONE: SELEZIONARE IL CLIENTE !");
    s.itemOwed = QStringLiteral("Credito");
    s.printOwed = QStringLiteral("Credito ");
    s.printPaid = QStringLiteral("Incasso ");
    s.summaryName = QStringLiteral("Riepilogo Partite Aperte Clienti");
    s.summaryTitle = QStringLiteral("RIEPILOGO PARTITE APERTE CLIENTI AL ");
    return s;
}

// The supplier counterpart: CODFOR, DESFOR and PAGATO take the places of CODCLI, DESCLI and
// INCASSO.
LedgerSide makeSupplierSide() {
    LedgerSide s;
    s.supplier = true;
    s.table = kSupplierLedgerTable;
    s.codeField = QStringLiteral("CODFOR");
    s.nameField = QStringLiteral("DESFOR");
    s.paidField = QStringLiteral("PAGATO");
    s.partyWord = QStringLiteral("Fornitore");
    s.partyWords = QStringLiteral("Fornitori");
    s.listPrefix = QStringLiteral("MFOR_");
    s.listTitle = QStringLiteral("MOVIMENTI FORNITORI");
    s.singular = QStringLiteral("Movimento Fornitore");
    s.plural = QStringLiteral("Movimenti Fornitori");
    s.owedHeader = QStringLiteral("Debito");
    s.paidHeader = QStringLiteral("Pagato");
    s.openItemsTip = QStringLiteral("Partite Aperte Fornitori");
    s.partyLabel = QStringLiteral("FORNITORE");
    s.owedLabel = QStringLiteral("DEBITO");
    s.paidLabel = QStringLiteral("PAGAMENTO");
    s.cardPrefix = QStringLiteral("SFOR_");
    s.cardLabel = QStringLiteral("Scheda Fornitore");
    s.cardTitle = QStringLiteral("SCHEDA FORNITORE");
    s.cardPaid = QStringLiteral("Pagato");
    s.cardOpenTip = QStringLiteral("Partite Aperte Fornitore");
    s.chooseGroup = QStringLiteral("Seleziona Fornitore");
    s.chooseAlert = QStringLiteral("ATTENZIONE: SELEZIONARE IL FORNITORE !");
    s.itemOwed = QStringLiteral("Debito");
    s.printOwed = QStringLiteral("Debito ");
    s.printPaid = QStringLiteral("Pagato ");
    s.summaryName = QStringLiteral("Riepilogo Partite Aperte Fornitori");
    s.summaryTitle = QStringLiteral("RIEPILOGO PARTITE APERTE FORNITORI AL ");
    return s;
}

// Copies only what the entry and buffer share through their common LedgerFields base; the side's
// own paid, code and name fields are left to the caller.
template <class B>
void fromBuffer(LedgerEntry& e, const B& b) {
    static_cast<LedgerFields&>(e) = b;
}

// Shared fields first, then the neutral APAID, ACODE and ANAME under the customer buffer's names,
// so the module writes them as INCASSO, CODCLI and DESCLI.
CustomerLedgerBuffer customerBuffer(const LedgerEntry& e) {
    CustomerLedgerBuffer b;
    static_cast<LedgerFields&>(b) = e;
    b.AINCASSO = e.APAID;
    b.ACODCLI = e.ACODE;
    b.ADESCLI = e.ANAME;
    return b;
}

SupplierLedgerBuffer supplierBuffer(const LedgerEntry& e) {
    SupplierLedgerBuffer b;
    static_cast<LedgerFields&>(b) = e;
    b.APAGATO = e.APAID;
    b.ACODFOR = e.ACODE;
    b.ADESFOR = e.ANAME;
    return b;
}

}  // namespace

// Built once, on the first call, and the same object is returned to every caller afterwards.
const LedgerSide& customerSide() {
    static const LedgerSide side = makeCustomerSide();
    return side;
}

const LedgerSide& supplierSide() {
    static const LedgerSide side = makeSupplierSide();
    return side;
}

// The side's blank record as an entry, with the party search text for code 0.
LedgerEntry blankEntry(const LedgerSide& side) {
    LedgerEntry e;
    if (side.supplier) {
        const SupplierLedgerBuffer b = supplierLedgerModule().blank();
        fromBuffer(e, b);
        e.APAID = b.APAGATO;
        e.ANAME = b.ADESFOR;
    } else {
        const CustomerLedgerBuffer b = customerLedgerModule().blank();
        fromBuffer(e, b);
        e.APAID = b.AINCASSO;
        e.ANAME = b.ADESCLI;
    }
    e.ASEARCH = partySearchText(0);
    return e;
}

// Starts from the blank entry, so anything the load leaves unset keeps the side's default; the
// search text then follows the loaded party code.
LedgerEntry loadEntry(const LedgerSide& side, const rt::WorkArea& row) {
    LedgerEntry e = blankEntry(side);
    if (side.supplier) {
        SupplierLedgerBuffer b = supplierLedgerModule().blank();
        supplierLedgerModule().load(b, row);
        fromBuffer(e, b);
        e.APAID = b.APAGATO;
        e.ACODE = b.ACODFOR;
        e.ANAME = b.ADESFOR;
    } else {
        CustomerLedgerBuffer b = customerLedgerModule().blank();
        customerLedgerModule().load(b, row);
        fromBuffer(e, b);
        e.APAID = b.AINCASSO;
        e.ACODE = b.ACODCLI;
        e.ANAME = b.ADESCLI;
    }
    e.ASEARCH = partySearchText(e.ACODE);
    return e;
}

void writeEntry(const LedgerSide& side, rt::WorkArea& row, const LedgerEntry& entry,
                bool appended) {
    // LINK is read before repl so that the value kept is the one stored before this write; an
    // appended row has none, so it counts as empty.
    const QString link = QStringLiteral("LINK");
    const rt::Value storedLink = appended ? rt::Value(QString()) : row.get(link);
    if (side.supplier) {
        supplierLedgerModule().repl(row, supplierBuffer(entry), appended);
        // A supplier row gets "X" whenever its TOTDOC is nonzero; with TOTDOC 0 it keeps its
        // stored LINK, so an edited row already "X" stays "X" and a new one gets an empty LINK.
        const bool owes = !entry.ATOTDOC.isZero();
        row.put(link, owes ? rt::Value(QStringLiteral("X")) : storedLink);
    } else {
        // Customer rows keep the LINK and PROTNUM they had, written back after repl; a new row
        // gets an empty LINK and protocol 0.
        const rt::Value storedProtocol =
            appended ? rt::Value(0) : row.get(QStringLiteral("PROTNUM"));
        customerLedgerModule().repl(row, customerBuffer(entry), appended);
        row.put(link, storedLink);
        row.put(QStringLiteral("PROTNUM"), storedProtocol);
    }
}

// The lambda holds the entry by reference, so the entry must outlive the returned writer.
lists::RowWriter entryWriter(const LedgerSide& side, const LedgerEntry& entry) {
    const LedgerSide* s = &side;
    return [s, &entry](rt::WorkArea& row, bool appended) { writeEntry(*s, row, entry, appended); };
}

// Checks amount, paid, number and protocol in that order and stops at the first that does not fit,
// naming it by its trimmed label; true only when all four fit.
bool entryFits(const LedgerSide& side, const LedgerEntry& entry) {
    struct Check {
        const char* field;
        QString label;
    };
    const Check checks[] = {{"TOTDOC", rt::alltrim(side.owedLabel)},
                            {side.supplier ? "PAGATO" : "INCASSO", rt::alltrim(side.paidLabel)},
                            {"DOCNUM", QStringLiteral("N.")},
                            {"PROTNUM", QStringLiteral("PROTN.NUM.")}};
    for (const Check& c : checks) {
        const bool fits = side.supplier
                              ? supplierLedgerModule().fits(supplierBuffer(entry), c.field)
                              : customerLedgerModule().fits(customerBuffer(entry), c.field);
        if (fits) continue;
        rt::ui().alert(QStringLiteral("Il valore di ") + c.label +
                           QStringLiteral(" è troppo grande per l'archivio !\n"
                                          "Il movimento non è stato salvato."),
                       rt::PRG_TIT);
        return false;
    }
    return true;
}

}  // namespace accounts
