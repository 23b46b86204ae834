#pragma once
#include <QString>
#include <functional>

#include "lists/Dialogs.h"
#include "parties/PartyFields.h"

// The rows the supplier and customer dialogs share on their first page.
namespace parties {

inline constexpr int kPartyLabelWidth = 130;

struct PartyPage {
    lists::DialogFrame& frame;
    rt::FormParent parent;
    bool editable;                           // modes 1 and 2
    std::function<int(const char*)> length;  // the entry length of a field of the table

    // A labelled field of the table on text row `row`; an empty label leaves the row unlabelled.
    // labelWidth < 0 ends the field at that column with its label just before it.
    int field(double row, const char* label, const char* name, rt::Binding var, int px,
              const QString& picture = {}, std::function<bool()> valid = {},
              int labelWidth = kPartyLabelWidth);
};

// Rows 1 to 9: the name (required) and its second line, the street, town, province and
// postcode, the VAT number and fiscal code with their checks, telephone, fax, mobile and
// e-mail.
void partyRows(PartyPage& page, PartyFields& b, QString& name, const char* nameField,
               std::function<bool()> vatCheck, std::function<bool()> fiscalCheck);

// The code on row `row`, never editable (labelWidth as PartyPage::field).
void codeRow(PartyPage& page, double row, int& code, int labelWidth);

}  // namespace parties
