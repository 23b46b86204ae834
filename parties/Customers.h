#pragma once
#include <QString>
#include <array>

#include "lists/Modules.h"
#include "lists/TableModule.h"
#include "parties/PartyFields.h"

namespace rt {
class Form;
}

// The customer file CLIENTI: its list, pick list, two-page record dialog, the checks of its
// VAT number and fiscal code, and the customer's address block that documents show and print.
namespace parties {

inline const QString kCustomerTable = QStringLiteral("CLIENTI");

// The record buffer of the customer dialog. ASRCPAG is the payment code as typed ("99999"),
// which the payment-term pick list turns into ACODPAG and ADESPAG.
struct CustomerBuffer : PartyFields {
    QString ACODITTA, ADESCLI, ADES1, ADES2, ADES3, ADESPAG;
    int ACODCLI = 0;
    int ACODPAG = 0;
    QString ASRCPAG;
};

// The table CLIENTI, its buffer and tags 1 CODCLI … 14 CODITTA.
const lists::TableModule<CustomerBuffer>& customerModule();
inline data::TableLayout customerLayout() {
    return customerModule().layout();
}

int CLI_DB();
int CLI_IDX(const data::Progress& progress = {});
void CLI_BRW();
bool CLI_GET(const lists::GetRequest& request);
// The buffer into the current row of alias: every field but the balances.
void CLI_REPL(const QString& alias, const CustomerBuffer& buffer);

bool CLI_PIVA(const QString& field, qint64 ownCode);
bool CLI_CF(const QString& field, qint64 ownCode);

// The address lines NCL1 to NCL5 of a customer: name, second name line when there is one,
// street, postcode and town, then the VAT number (or fiscal code) and, without a second name
// line, the telephone. Every value is trimmed before it is joined.
using AddressLines = std::array<QString, 5>;
AddressLines CLI_DATI(const CustomerBuffer& customer);

// A document's customer: the customer's fields, the VAT number or fiscal code as one text and
// the address lines.
struct CustomerBlock : CustomerBuffer {
    QString ACFPIVA;
    AddressLines NCL;
};

// The pick list of a customer field: an exact company code is taken at once, otherwise the list
// opens near the text. It fills every member of the block (the address lines too). False when
// nothing was picked (block is then unchanged).
bool CLI_SEL(const QString& field, CustomerBlock& block);
// The same pick list behind a customer code field: the customer with this code (not a company
// code that reads the same) is taken at once, otherwise the list opens.
bool CLI_SEL(int code, CustomerBlock& block);

// Another customer for an open document: the pick list, then the block from the chosen
// customer and, when the document's dialog is given, its fields shown again.
bool CLI_CHG(CustomerBlock& block, rt::Form* dialog = nullptr);

QString customerTitle(lists::RecordMode mode);
qint64 nextCustomerCode();
bool saveNewCustomer(const lists::Context& context, CustomerBuffer& buffer, bool quiet = false);

void registerCustomers();
// Both tables: suppliers and customers.
void registerSuppliersAndCustomers();

}  // namespace parties
