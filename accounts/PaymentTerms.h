#pragma once
#include <QString>

#include "accounts/Instalments.h"
#include "lists/Specs.h"
#include "lists/TableModule.h"

// The payment-terms table PAGAMENT with its list and record dialog, and the lookups that take a
// term into a document's instalment block: picked in the dialog (PAG_SEL) or reloaded at
// posting (PAG_RIGEN).
namespace accounts {

inline const QString kPaymentTermTable = QStringLiteral("PAGAMENT");

// The record buffer of the payment-term dialog. ATIPDES is the kind's text the combo shows.
struct PaymentTermBuffer {
    int ACODPAG = 0;
    QString ADESPAG, ATIPPAG, ATIPDES;
    int AGG1 = 0, AGG2 = 0, AGG3 = 0, AGG4 = 0;
    QString AFM1, AFM2, AFM3, AFM4;
    QString ABANCA1, ABANCA2, AIBAN;
    int ACODCAU = 0;
    QString ADESCAU;
};

// The table PAGAMENT, tags 1 CODPAG and 2 DESPAG. The accounting causal (CODCAU, DESCAU) has
// no field in the dialog: a new term gets 0 and blanks, a changed one keeps what it had.
const lists::TableModule<PaymentTermBuffer>& paymentTermModule();
inline data::TableLayout paymentTermLayout() {
    return paymentTermModule().layout();
}

int PAG_DB();
int PAG_IDX(const data::Progress& progress = {});
void PAG_BRW();
bool PAG_GET(const lists::GetRequest& request);
void PAG_REPL(const QString& alias, const PaymentTermBuffer& buffer);

// The code check of a new term: false without a message for an empty code (0 or less), false
// with the alert "ATTENZIONE: Codice Pagamento già presente in archivio !" for a code the
// table already holds; true otherwise.
bool PAG_CHK(int code);

// The text of a kind of payment ("R" gives "RI.BA."); any other code comes back unchanged.
QString PAG_TIPO(const QString& kind);
// The kind of the text the dialog's combo shows ("RI.BA." gives "R"); blank for any other.
QString kindOfText(const QString& text);

// The code a new term gets: the highest in the table plus 1 (1 on an empty table).
int nextPaymentCode();

// The term on the current row of a PAGAMENT work area.
PaymentTerm termOf(const rt::WorkArea& row);

// The term lookup behind a document's payment code field (codeField, the search text ASRCPAG):
// an exact code is taken at once, otherwise the pick list opens near the typed text. A chosen
// term goes into the block (code, description, kind, the bank lines only when the block has
// none of the three, the eight rules) and its slots are split on the block's AFATDEL as it was
// when the lookup began and on ATOTFAT; codeField becomes the code in "99999". false when
// nothing was chosen: block and field are untouched.
bool PAG_SEL(InstalmentBlock& block, QString& codeField);

// Reloads term `code` into the block and splits its slots on ADOCDEL and ATOTFAT, as a posting
// does. false at once for an empty code (block untouched); true otherwise, also when the code
// is no longer in the table (block untouched then).
bool PAG_RIGEN(InstalmentBlock& block, int code);

void registerPaymentTerms();

}  // namespace accounts
