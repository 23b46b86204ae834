#pragma once
#include <QString>
#include <variant>

#include "runtime/Date.h"
#include "runtime/Decimal.h"

namespace rt {

// One value of the system's four kinds (text, number, date, logical) or nothing: what a
// field, a setting or an argument holds.
class Value {
public:
    enum class Type { Empty, Text, Number, Date, Logical };

    Value() = default;
    Value(const QString& s) : v_(s) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(Decimal d) : v_(d) {}
    Value(int n) : v_(Decimal::fromInt(n)) {}
    Value(long long n) : v_(Decimal::fromInt(n)) {}
    Value(Date d) : v_(d) {}
    Value(bool b) : v_(b) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isText() const { return type() == Type::Text; }
    bool isNumber() const { return type() == Type::Number; }
    bool isDate() const { return type() == Type::Date; }
    bool isLogical() const { return type() == Type::Logical; }
    // 'C', 'N', 'D', 'L' or 'U' for nothing.
    char typeLetter() const;

    // Each accessor gives the kind's empty value when the Value holds another kind.
    QString text() const;
    Decimal number() const;
    Date date() const;
    bool logical() const;
    // A readable form for logs and reports: text as it is, numbers shortest, dates
    // dd-mm-yyyy, logicals ".T."/".F.", nothing as "NIL".
    QString toString() const;

    friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

private:
    std::variant<std::monostate, QString, Decimal, Date, bool> v_;
};

}  // namespace rt
