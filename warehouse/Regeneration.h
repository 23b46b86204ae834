#pragma once
#include <QString>
#include <QStringList>

#include "warehouse/IssuesAdjustments.h"
#include "warehouse/StockPosting.h"

// The regeneration of the excise register lines from the warehouse ("Rigenerazione Registri
// Accise da RIM-CAR-SCA" of the configuration): every line a warehouse row wrote is deleted and
// written again from the rows, which are numbered afresh. Lines entered by hand stay.
namespace warehouse {

inline const QString kRegenerationTitle = QStringLiteral("Rigenerazione Registri Accise");
// The copy of the register lines as they were before the last regeneration.
inline const QString kRegisterCopyFile = QStringLiteral("O_MOVIME.DBF");

// The unload an issue row posts, as the document it comes from posts it: a row of an invoice
// ("F") with its VAT code and the item's own document type, a row of a DAS transfer ("X") with
// the document type "DAS" and the transfer's causal, any other row (issue documents, rows
// entered by hand) with its VAT code and "DOC".
Posting issueRowPosting(const IssueBuffer& row);

// The access code of the regenerations, asked through the password prompt: true when the
// code set with "quilmar-chiavi rigenera" was typed. A wrong code or a cancel gives false
// without a word; with no code set the user is told how to set one.
bool askRegenerationCode(const QString& title);

// RIGE2_ACC: the worker, with every other workstation out and the tables protected (the
// caller's guarded run). Throws on a failure, so that the guarded run puts the copies back.
// changed: the sent lines whose declared values changed (see SentLines.h).
void RIGE2_ACC(QStringList* changed = nullptr);

// RIGEN_ACC: the code, the question, the guarded run with the copy "O_MOVIME.DBF", RIGE2_ACC
// and the closing message. true when the regeneration ran to its end.
bool RIGEN_ACC();

// Registers RIGEN_ACC by name (the configuration's button).
void registerRegeneration();

}  // namespace warehouse
