#pragma once
#include "data/Table.h"
#include "parties/Customers.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace sales {

// A document's copy of its customer as CLIENTI holds it now: name, second line, street, town,
// province, postcode, VAT number, tax code, telephone, fax and mobile. A customer no longer in
// the table leaves the copy as it was. B is any document buffer with those members.
template <class B>
void refreshCustomerCopy(B& b) {
    data::Table customers(parties::kCustomerTable);
    if (!customers) return;
    customers->selectTag(1);
    customers->seek(rt::Value(b.ACODCLI));
    if (customers->eof() || customers->get(QStringLiteral("CODCLI")).number().toInt() != b.ACODCLI)
        return;
    auto text = [&customers](const char* field) {
        return rt::rtrim(customers->get(QString::fromLatin1(field)).text());
    };
    b.ADESCLI = text("DESCLI");
    b.ADESAGG = text("DESAGG");
    b.AVIA = text("VIA");
    b.ACITTA = text("CITTA");
    b.APROV = text("PROV");
    b.ACAP = text("CAP");
    b.APIVA = text("PIVA");
    b.ACODFISC = text("CODFISC");
    b.ATELEFONO = text("TELEFONO");
    b.AFAX = text("FAX");
    b.ACELL = text("CELL");
}

}  // namespace sales
