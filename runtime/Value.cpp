#include "runtime/Value.h"

namespace rt {

char Value::typeLetter() const {
    switch (type()) {
        case Type::Text: return 'C';
        case Type::Number: return 'N';
        case Type::Date: return 'D';
        case Type::Logical: return 'L';
        default: return 'U';
    }
}

QString Value::text() const {
    const QString* s = std::get_if<QString>(&v_);
    return s ? *s : QString();
}

Decimal Value::number() const {
    const Decimal* d = std::get_if<Decimal>(&v_);
    return d ? *d : Decimal();
}

Date Value::date() const {
    const Date* d = std::get_if<Date>(&v_);
    return d ? *d : Date();
}

bool Value::logical() const {
    const bool* b = std::get_if<bool>(&v_);
    return b ? *b : false;
}

QString Value::toString() const {
    switch (type()) {
        case Type::Text: return text();
        case Type::Number: return QString::fromStdString(number().toString());
        case Type::Date: return date().toDisplay();
        case Type::Logical: return logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
        default: return QStringLiteral("NIL");
    }
}

}  // namespace rt
