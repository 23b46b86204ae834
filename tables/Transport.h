#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "lists/Brw.h"
#include "lists/TableModule.h"

// The transport data printed on invoices: the appearance of the goods (ASPBENI), the reasons
// for transport (CAUTRA), the carriage terms (PORTO), the carriers (VETTORI) and the
// hauliers (CONDUCE). Each is a code of up to three digits with a description (carriers and
// hauliers: two name lines) kept in a list window of the older pattern. They differ only in
// names and texts, so one table of members describes them and one set of functions serves
// every member under its prefix ("ABN_BRW" is transportBrw("ABN")).
//
// Documents store descriptions, not codes: the pickers of the first three turn a typed code
// into its description inside the field and leave free text as it is; the carrier and
// haulier pickers fill a code field and the two name lines.
namespace tables {

// The record buffer of a member's dialog ("A" + field name in the dialog's terms: ACODBEN,
// ADESBEN; ACODVET, ADESVET1, ADESVET2 …). The second line is used by carriers and hauliers
// only.
struct TransportBuffer {
    int code = 0;
    QString line1, line2;
};

struct TransportMember {
    const char* prefix;  // "ABN"
    const char* table;
    const char* title;  // the table's title in the creation and rebuild boxes
    const char* codeField;
    const char* line1Field;
    const char* line2Field;  // nullptr: one description line
    const char* tag1Name;
    const char* tag2Name;
    const char* windowTitle;
    const char* plural;    // context element 8: the print buttons' tooltips
    const char* singular;  // context element 9: dialog titles, record buttons, messages
    const char* columnHeader;
    const char* dialogLabel;
    const char* printHeader;
    int printWidth;
    const char* pickTitle;
    const char* pickPlural;
    const char* pickSingular;
    // The table declared by the fields above; tag 2 joins the two name lines.
    lists::TableModule<TransportBuffer> module;

    bool twoLines() const { return line2Field != nullptr; }
    QString brwPrefix() const { return QString::fromLatin1(prefix) + QLatin1Char('_'); }
};

// The five members in the order of the drivers: CTR, ABN, PRT, VET, CND.
const std::vector<TransportMember>& transportMembers();
// nullptr for a prefix that is no member ("ABN" or "ABN_", any letter case).
const TransportMember* transportMember(const QString& prefix);

// The functions every member has, by prefix.
int transportDb(const QString& prefix);
int transportIdx(const QString& prefix, const data::Progress& progress = {});
void transportBrw(const QString& prefix);
bool transportGet(const QString& prefix, const lists::GetRequest& request);
void transportRepl(const QString& prefix, const QString& alias, const TransportBuffer& buffer);
// The list's search: BRW_SRC.
void transportSrc(const lists::BrwContext& context, std::optional<QChar> key);
// The list print: the window title, date and page, code and description.
void transportSta(const QString& prefix, const lists::BrwContext& context, bool preview);
// Whether a code may be used for a new row: not 0 and not in the table. It shows nothing.
bool transportChk(const QString& prefix, int code);

// The description of a row, as the list and the documents show it: carriers and hauliers
// join their two lines trimmed with one blank.
QString transportDescription(const TransportMember& m, const rt::WorkArea& row);
// The list window's columns (forPick: the pick dialog's, code in "99999" for two lines).
lists::BrwColumns transportColumns(const TransportMember& m, bool forPick);

// What a picker took: the row's code and lines (the caller's ACODBEN, ADESBEN …).
struct TransportChoice {
    int code = 0;
    QString line1, line2;
};

// The description pickers ABN_SEL, CTR_SEL, PRT_SEL over a document's text field. Without
// force a text whose numeric value is 0 (a word, or nothing) is accepted as it stands; a
// code that exists is replaced by its description at once; anything else, and everything
// with force, opens the pick list near the text. true when a row was taken or the text kept;
// choice receives the row taken, when one was.
bool transportSel(const QString& prefix, QString& field, bool force = false,
                  TransportChoice* choice = nullptr);
// The carrier and haulier pickers VET_SEL, CND_SEL: the code field's text (a blank search
// without one) looks up an exact code, otherwise the pick list opens; no free text is kept.
// On a row taken the code (in "99999") and the two lines go into the fields given. true when
// a row was taken.
bool transportNameSel(const QString& prefix, QString* code, QString* line1, QString* line2,
                      TransportChoice* choice = nullptr);

inline bool ABN_SEL(QString& field, bool force = false) {
    return transportSel("ABN", field, force);
}
inline bool CTR_SEL(QString& field, bool force = false) {
    return transportSel("CTR", field, force);
}
inline bool PRT_SEL(QString& field, bool force = false) {
    return transportSel("PRT", field, force);
}
inline bool VET_SEL(QString* code, QString* line1, QString* line2) {
    return transportNameSel("VET", code, line1, line2);
}
inline bool CND_SEL(QString* code, QString* line1, QString* line2) {
    return transportNameSel("CND", code, line1, line2);
}

// Registers every member: creator and named-tag index builder, record dialog, list print and
// search, the menu action prefix_BRW, and the pickers by name for the subsystems below.
void registerTransport();

}  // namespace tables
