#pragma once
#include <QString>
#include <vector>

#include "lists/TableModule.h"
#include "runtime/Decimal.h"

// What suppliers and customers share: the fields after their code and name (second name line,
// address, fiscal identifiers, contacts, balances) and the duplicate check of their VAT
// number and fiscal code.
namespace parties {

// The buffer members of those fields ("A" + field name). The balances are shown by the
// ledgers and never written by the dialogs.
struct PartyFields {
    QString ADESAGG, AVIA, ACITTA, APROV, ACAP, APIVA, ACODFISC, ATELEFONO, AFAX, ACELL, AEMAIL,
        AWEB;
    rt::Decimal ADARE, AAVERE, ASALDO;
};

// Fields DESAGG to SALDO of FORNITO and CLIENTI, in their order.
template <class B>
std::vector<lists::Field<B>> partyFields() {
    using P = PartyFields;
    using lists::Repl;
    return {{"DESAGG", 'C', 50, 0, &P::ADESAGG},
            {"VIA", 'C', 50, 0, &P::AVIA},
            {"CITTA", 'C', 30, 0, &P::ACITTA},
            {"PROV", 'C', 2, 0, &P::APROV},
            {"CAP", 'C', 5, 0, &P::ACAP},
            {"PIVA", 'C', 11, 0, &P::APIVA},
            {"CODFISC", 'C', 16, 0, &P::ACODFISC},
            {"TELEFONO", 'C', 50, 0, &P::ATELEFONO},
            {"FAX", 'C', 50, 0, &P::AFAX},
            {"CELL", 'C', 50, 0, &P::ACELL},
            {"EMAIL", 'C', 50, 0, &P::AEMAIL},
            {"WEB", 'C', 50, 0, &P::AWEB},
            {"DARE", 'N', 14, 2, &P::ADARE, Repl::Never},
            {"AVERE", 'N', 14, 2, &P::AAVERE, Repl::Never},
            {"SALDO", 'N', 14, 2, &P::ASALDO, Repl::Never}};
}

// Which table and which identifier a duplicate check looks at.
struct DuplicateCheck {
    QString table;      // "FORNITO"
    int tag;            // 7 VAT number, 8 fiscal code
    QString field;      // "PIVA", "CODFISC"
    QString codeField;  // "CODFOR"
    QString nameField;  // "DESFOR"
    QString what;       // "Partita IVA", "Codice Fiscale"
    QString codeLabel;  // "Codice Fornitore: "
    QString title;      // "Controllo Partita IVA"
};

// The warning of a VAT number or fiscal code that another row of the table already holds:
// the text of its yes/no box, or empty when no other row (any row with another code) holds
// the trimmed value. An empty value is never a duplicate.
QString duplicateWarning(const DuplicateCheck& check, const QString& value, qint64 ownCode);

// The validation of a VAT number (PIVA_CHK) or fiscal code (CF_CHK) field followed by the
// duplicate warning, No preselected: true when the value is right or confirmed at every box
// it raised. A wrong check character answered No keeps the focus at once.
bool checkIdentifier(const DuplicateCheck& check, const QString& value, qint64 ownCode);

}  // namespace parties
