#include "runtime/Date.h"

#include <cstdio>

#include "xbase/KeyCodec.h"

namespace rt {

namespace {

struct Ymd {
    int y, m, d;
};

// Julian day numbers as the table engine reckons them, so that a date and its key agree.
Ymd fromJdnParts(long jdn) {
    Ymd r;
    xbase::ymdFromJdn(static_cast<std::int32_t>(jdn), r.y, r.m, r.d);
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
    return fromJdn(xbase::jdnFromYmd(y, m, d));
}

Date Date::fromDtos(std::string_view t) {
    return fromJdn(xbase::jdnFromDtos(t));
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
    // A year of three digits is neither a two-digit year of this century nor a whole one:
    // "024" is a slip of the finger, never the year 24.
    if (digits[2] == 3) return std::nullopt;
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
