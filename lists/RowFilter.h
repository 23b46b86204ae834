#pragma once
#include <QString>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Decimal.h"

namespace lists {

// One test of a field against a value. Values typed by the user or read from another table
// stay values: they are compared with the field, never spliced into a condition text, so no
// value can change what the condition does.
struct FieldTest {
    enum class Kind {
        TrimmedEquals,  // the field without outer blanks equals the text without outer blanks
        StartsWith,     // the field's first characters are the text (compared as stored)
        NumberEquals,
        DateEquals,
        // the text without outer blanks occurs in the field (compared as stored, case and
        // all); an empty text is in every field
        Contains,
    };
    QString field;
    Kind kind = Kind::TrimmedEquals;
    QString text;
    rt::Decimal number;
    rt::Date date;
    friend bool operator==(const FieldTest&, const FieldTest&) = default;
};

// The days of a period over a date field, and the tag whose key begins with that date
// (DTOS(field) on a character tag, the field alone on a date tag). A list on that tag then
// seeks the period's first key and stops after its last, reading only the rows it shows; the
// period's condition stays in the filter for every other order. tag 0: none.
struct PeriodKeys {
    QString field;
    int tag = 0;
    rt::Date from, to;
    friend bool operator==(const PeriodKeys&, const PeriodKeys&) = default;
};

// The rows a list shows: a condition text over field names (as the calling modules write
// their filters) and the field tests, all of which must hold. Empty: every row.
struct RowFilter {
    QString condition;
    std::vector<FieldTest> tests;
    PeriodKeys period;

    bool empty() const { return condition.trimmed().isEmpty() && tests.empty() && period.tag == 0; }
    // Both this and other must hold.
    RowFilter joined(const RowFilter& other) const;
    friend bool operator==(const RowFilter&, const RowFilter&) = default;
};

// A filter of the condition text alone.
inline RowFilter conditionFilter(const QString& condition) {
    return {condition, {}};
}

}  // namespace lists
