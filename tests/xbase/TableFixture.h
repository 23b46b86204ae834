#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "xbase/Dbf.h"
#include "xbase/KeyCodec.h"
#include "xbase/Table.h"

namespace xbase::test {

// The fields of a small customer table used across the table tests.
inline std::vector<FieldDef> customerFields() {
    return {{"CODCLI", 'N', 6, 0},  {"DESCLI", 'C', 30, 0}, {"CITTA", 'C', 20, 0},
            {"DATANAS", 'D', 8, 0}, {"FIDO", 'N', 12, 2},   {"ATTIVO", 'L', 1, 0},
            {"NOTE", 'M', 10, 0}};
}

inline std::string text(Table& t, const char* field) {
    std::string_view v = t.fieldBytes(t.fieldIndex(field));
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return std::string(v);
}

// Appends one row (the table must be exclusive or the new row is locked by append).
inline void addCustomer(Table& t, int code, const std::string& name, const std::string& city = "",
                        const char* dtos = "        ", double fido = 0) {
    t.append();
    t.setNumber(t.fieldIndex("CODCLI"), code);
    t.setFieldBytes(t.fieldIndex("DESCLI"), name);
    t.setFieldBytes(t.fieldIndex("CITTA"), city);
    t.setFieldBytes(t.fieldIndex("DATANAS"), dtos);
    t.setNumber(t.fieldIndex("FIDO"), fido);
    t.setLogical(t.fieldIndex("ATTIVO"), true);
}

// Visible rows in the selected order, as the values of one field.
inline std::vector<std::string> column(Table& t, const char* field) {
    std::vector<std::string> out;
    for (t.goTop(); !t.eof(); t.skip()) out.push_back(text(t, field));
    return out;
}

inline std::unique_ptr<Table> openExclusive(const std::string& path) {
    OpenOptions o;
    o.exclusive = true;
    return Table::open(path, o);
}

// A table of code, name and memo whose memos are longer than a block and of four lengths,
// "NOTA DELL'ARTICOLO n " doubled n % 4 times: the memo file of another table, for the tests of
// a memo file copied over a table's own.
inline void makeArticleNotes(const std::string& path, std::uint32_t rows) {
    createDbf(path, {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}});
    auto t = openExclusive(path);
    for (std::uint32_t r = 1; r <= rows; ++r) {
        t->append();
        std::string text = "NOTA DELL'ARTICOLO " + std::to_string(r) + " ";
        for (std::uint32_t k = 0; k < r % 4; ++k) text += text;
        t->setMemo(2, text);
    }
}

}  // namespace xbase::test
