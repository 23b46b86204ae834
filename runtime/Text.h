#pragma once
#include <QString>

namespace rt {

// Equality of texts is exact: equal after trailing blanks are removed, never because one
// begins with the other.
bool exactEqual(const QString& a, const QString& b);
QString rtrim(const QString& s);
QString ltrim(const QString& s);
QString alltrim(const QString& s);
// Cut or blank-padded to n characters, as a character field holds it.
QString padRight(const QString& s, int n);
QString padLeft(const QString& s, int n);
bool isBlank(const QString& s);

}  // namespace rt
