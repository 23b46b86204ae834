#include "runtime/Text.h"

namespace rt {

QString rtrim(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

QString ltrim(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
    return s.mid(i);
}

QString alltrim(const QString& s) { return ltrim(rtrim(s)); }

bool exactEqual(const QString& a, const QString& b) { return rtrim(a) == rtrim(b); }

QString padRight(const QString& s, int n) {
    if (n <= 0) return QString();
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), QLatin1Char(' '));
}

QString padLeft(const QString& s, int n) {
    if (n <= 0) return QString();
    return s.size() >= n ? s.left(n) : QString(n - s.size(), QLatin1Char(' ')) + s;
}

bool isBlank(const QString& s) { return rtrim(s).isEmpty(); }

}  // namespace rt
