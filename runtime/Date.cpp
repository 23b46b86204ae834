#include "runtime/Date.h"

#include <cstdio>

namespace rt {

namespace {

struct Ymd {
    int y, m, d;
};

// Gregorian calendar to Julian day number and back (Fliegel–Van Flandern).
long toJdn(int y, int m, int d) {
    long a = (14 - m) / 12;
    long yy = y + 4800 - a;
    long mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

Ymd fromJdnParts(long jdn) {
    long a = jdn + 32044;
    long b = (4 * a + 3) / 146097;
    long c = a - 146097 * b / 4;
    long d = (4 * c + 3) / 1461;
    long e = c - 1461 * d / 4;
    long m = (5 * e + 2) / 153;
    Ymd r;
    r.d = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    r.m = static_cast<int>(m + 3 - 12 * (m / 10));
    r.y = static_cast<int>(100 * b + d - 4800 + m / 10);
    return r;
}

}  // namespace

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

Date Date::fromJdn(long jdn) {
    Date d;
    d.jdn_ = jdn > 0 ? jdn : 0;
    return d;
}

Date Date::fromYmd(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return Date();
    return fromJdn(toJdn(y, m, d));
}

Date Date::fromDtos(std::string_view t) {
    if (t.size() < 8) return Date();
    int v[3] = {0, 0, 0};
    const int len[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < len[k]; ++i, ++pos) {
            char c = t[pos];
            if (c < '0' || c > '9') return Date();
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    return fromYmd(v[0], v[1], v[2]);
}

Date Date::fromQDate(const QDate& q) {
    return q.isValid() ? fromYmd(q.year(), q.month(), q.day()) : Date();
}

Date Date::today() { return fromQDate(QDate::currentDate()); }

std::optional<Date> Date::parse(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return Date();
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    for (QChar c : t) {
        if (c.isDigit()) {
            if (digits[k] >= 4) return std::nullopt;
            part[k] = part[k] * 10 + c.digitValue();
            ++digits[k];
        } else if (c == '-' || c == '/' || c == '.') {
            if (++k > 2) return std::nullopt;
        } else if (c == ' ') {
            continue;  // an edit mask may leave blanks in unfilled positions
        } else {
            return std::nullopt;
        }
    }
    if (digits[0] == 0 && digits[1] == 0 && digits[2] == 0) return Date();  // "  -  -    "
    if (k != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0) return std::nullopt;
    int year = part[2];
    if (digits[2] <= 2) year += 2000;
    Date d = fromYmd(year, part[1], part[0]);
    if (d.isEmpty()) return std::nullopt;
    return d;
}

int Date::year() const { return isEmpty() ? 0 : fromJdnParts(jdn_).y; }
int Date::month() const { return isEmpty() ? 0 : fromJdnParts(jdn_).m; }
int Date::day() const { return isEmpty() ? 0 : fromJdnParts(jdn_).d; }
int Date::dayOfWeek() const { return isEmpty() ? 0 : static_cast<int>(jdn_ % 7) + 1; }

QDate Date::toQDate() const {
    if (isEmpty()) return QDate();
    Ymd p = fromJdnParts(jdn_);
    return QDate(p.y, p.m, p.d);
}

std::string Date::dtos() const {
    if (isEmpty()) return std::string(8, ' ');
    Ymd p = fromJdnParts(jdn_);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.y, p.m, p.d);
    return buf;
}

QString Date::toDisplay() const {
    if (isEmpty()) return QStringLiteral("  -  -    ");
    Ymd p = fromJdnParts(jdn_);
    return QString::asprintf("%02d-%02d-%04d", p.d, p.m, p.y);
}

}  // namespace rt
