#pragma once
#include <QString>
#include <QStringList>
#include <ostream>

// Readable texts in test failures. QString and QStringList live in the global namespace, where
// GoogleTest's printers find these.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}
