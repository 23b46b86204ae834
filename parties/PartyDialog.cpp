/*
 * Lays out the shared first-page rows of the supplier and customer dialogs through lists::SAYGET
 * and lists::GETCIT. PartyPage::field is the common entry point: it makes a field display-only
 * when the page is not editable and caps its entry at the table's own field length. partyRows
 * calls it for rows 1 to 9, and codeRow adds the code as a read-only field.
 */
#include "parties/PartyDialog.h"

#include "runtime/Globals.h"
#include "runtime/Text.h"

namespace parties {

int PartyPage::field(double row, const char* label, const char* name, rt::Binding var, int px,
                     const QString& picture, std::function<bool()> valid, int labelWidth) {
    std::function<bool()> when;
    // When the page is not editable, a when that always answers false keeps the user out of the
    // field; otherwise SAYGET gets no condition at all.
    if (!editable) when = [] { return false; };
    const int i = lists::SAYGET(row, QString::fromUtf8(label), labelWidth, std::move(var), px,
                                parent, picture, std::move(when), std::move(valid));
    // The index SAYGET returns addresses the form's field list. A field name that the table gives
    // a length caps the entry there; a null name or a length of 0 keeps SAYGET's own length.
    if (name && length(name) > 0)
        frame.form().fields[static_cast<std::size_t>(i)].length = length(name);
    return i;
}

void partyRows(PartyPage& page, PartyFields& b, QString& name, const char* nameField,
               std::function<bool()> vatCheck, std::function<bool()> fiscalCheck) {
    const QString upper = QStringLiteral("@!");
    // An empty name keeps the focus in its field, without a message.
    page.field(1, "RAGIONE SOCIALE", nameField, rt::bind(name), 400, upper,
               [&name] { return !rt::isBlank(name); });
    page.field(2, "", "DESAGG", rt::bind(b.ADESAGG), 400);
    page.field(3, "INDIRIZZO", "VIA", rt::bind(b.AVIA), 400);
    std::function<bool()> when;
    // GETCIT does not go through PartyPage::field, so it is given the same read-only condition
    // here.
    if (!page.editable) when = [] { return false; };
    lists::GETCIT(4, rt::bind(b.ACITTA), rt::bind(b.APROV), rt::bind(b.ACAP), kPartyLabelWidth,
                  page.parent, when);
    page.field(5, "PARTITA IVA", "PIVA", rt::bind(b.APIVA), 96, upper, std::move(vatCheck));
    // The fiscal code on the same row, its label between the two fields.
    page.field(5, "CODICE FISCALE", "CODFISC", rt::bind(b.ACODFISC), 136, upper,
               std::move(fiscalCheck), -68);
    page.field(6, "TELEFONO", "TELEFONO", rt::bind(b.ATELEFONO), 400);
    page.field(7, "FAX", "FAX", rt::bind(b.AFAX), 400);
    page.field(8, "CELLULARE", "CELL", rt::bind(b.ACELL), 400);
    page.field(9, "E-MAIL", "EMAIL", rt::bind(b.AEMAIL), 400);
}

void codeRow(PartyPage& page, double row, int& code, int labelWidth) {
    // The code is never entered: the when answers false and the field is also marked readOnly, so
    // the value the caller set stays as shown.
    const int i = lists::SAYGET(row, QStringLiteral("CODICE"), labelWidth, rt::bind(code), 56,
                                page.parent, rt::PC_COD, [] { return false; });
    page.frame.form().fields[static_cast<std::size_t>(i)].readOnly = true;
}

}  // namespace parties
