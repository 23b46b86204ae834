#pragma once
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "data/TableAccess.h"
#include "lists/Modules.h"
#include "lists/Specs.h"
#include "lists/TableModule.h"
#include "runtime/Value.h"

// The customs agency's code lists kept by the user: offices, document types, nations, load
// and unload reasons, periods, taxes, fiscal positions, record types and error codes. They
// all follow one pattern (a code, a description, a few flags), so one table of members
// describes them and one set of functions serves every member under its prefix. Each
// member's table is a lists::TableModule over the one buffer they share.
namespace excise {

// The record buffer of a member's dialog: one value per field, in field order ("A" + field
// name in the dialog's terms). No member has more than five fields.
struct CustomsBuffer {
    std::array<rt::Value, 5> values;
};

struct CustomsField {
    const char* name;
    char type;  // 'C' or 'N'
    int width;
};

// A column of the list screen or of the pick list.
struct CustomsColumn {
    const char* header;
    const char* field;
    double width;
    bool right;
    int tag;
};

// An entry field of the record dialog.
struct CustomsEntry {
    const char* label;  // empty: a second line under the field before it
    const char* field;
    bool upper;     // picture "@!" (text) — numeric codes take PC_COD
    bool required;  // keeps the focus while empty (a numeric 0 is empty)
};

struct CustomsMember {
    const char* menu;
    const char* prefix;
    const char* table;
    const char* title;      // the table's title in the creation and rebuild boxes
    const char* titleSpec;  // singular/plural
    std::vector<CustomsField> fields;
    std::vector<const char*> tags;  // key expressions of tags 1, 2 …
    const char* seek;
    std::vector<CustomsColumn> columns;
    std::vector<int> printColumns;
    std::vector<CustomsColumn> pickColumns;
    const char* page;
    std::vector<CustomsEntry> entries;
    // The table declared by fields and tags, with the buffer's values as members.
    lists::TableModule<CustomsBuffer> module;
};

// Descriptions this wide are edited in a buffer of kShortDescription characters.
constexpr int kLongDescription = 254;
constexpr int kShortDescription = 50;

// The ten members in menu order.
const std::vector<CustomsMember>& customsMembers();
// nullptr for a prefix that is no member.
const CustomsMember* customsMember(const QString& prefix);

// The functions every member has, by prefix ("NAZ_DB" is customsDb("NAZ")).
int customsDb(const QString& prefix);
int customsIdx(const QString& prefix, const data::Progress& progress = {});
void customsBrw(const QString& prefix);
bool customsGet(const QString& prefix, const lists::GetRequest& request);
void customsRepl(const QString& prefix, const QString& alias, const CustomsBuffer& buffer);

// What a member's picker chose: its code (text, or number for the numeric codes) and its
// description as stored.
struct CustomsChoice {
    rt::Value code;
    QString description;
};
// The member's pick list over the typed value; nullopt when nothing was chosen.
std::optional<CustomsChoice> customsSel(const QString& prefix, const rt::Value& field);

// Whether the code may be saved on the row being edited: not empty (0 for a number), and
// not the code of another row. ownRecno: the row being modified, 0 for a new one.
bool customsCodeFree(const QString& prefix, const rt::Value& code, std::uint32_t ownRecno);

inline std::optional<CustomsChoice> UFF_SEL(const rt::Value& f) {
    return customsSel("UFF", f);
}
inline std::optional<CustomsChoice> TDC_SEL(const rt::Value& f) {
    return customsSel("TDC", f);
}
inline std::optional<CustomsChoice> NAZ_SEL(const rt::Value& f) {
    return customsSel("NAZ", f);
}
inline std::optional<CustomsChoice> CCA_SEL(const rt::Value& f) {
    return customsSel("CCA", f);
}
inline std::optional<CustomsChoice> CSC_SEL(const rt::Value& f) {
    return customsSel("CSC", f);
}
inline std::optional<CustomsChoice> PRD_SEL(const rt::Value& f) {
    return customsSel("PRD", f);
}
inline std::optional<CustomsChoice> TRB_SEL(const rt::Value& f) {
    return customsSel("TRB", f);
}
inline std::optional<CustomsChoice> POS_SEL(const rt::Value& f) {
    return customsSel("POS", f);
}
inline std::optional<CustomsChoice> TRC_SEL(const rt::Value& f) {
    return customsSel("TRC", f);
}
inline std::optional<CustomsChoice> ERR_SEL(const rt::Value& f) {
    return customsSel("ERR", f);
}

// Registers every member: creator and index builder, list module, menu action.
void registerCustomsTables();

}  // namespace excise
