#pragma once
#include <QDate>
#include <QString>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// A calendar date held as its Julian day number; 0 is the empty date (a date field never
// filled). Shown and entered as dd-mm-yyyy; a two-digit year lies in 2000–2099.
class Date {
public:
    constexpr Date() = default;
    static Date fromJdn(long jdn);
    // Empty date when the day does not exist.
    static Date fromYmd(int year, int month, int day);
    // "YYYYMMDD" as stored in a table; blanks or a date that does not exist give the empty date.
    static Date fromDtos(std::string_view text);
    static Date fromQDate(const QDate& d);
    static Date today();
    // dd-mm-yyyy or dd-mm-yy (also with '/' or '.'); blank text is the empty date; a date
    // that does not exist is nullopt.
    static std::optional<Date> parse(const QString& text);

    bool isEmpty() const { return jdn_ == 0; }
    long jdn() const { return jdn_; }
    int year() const;
    int month() const;
    int day() const;
    // 1 = Monday … 7 = Sunday.
    int dayOfWeek() const;
    QDate toQDate() const;
    // "YYYYMMDD", eight blanks when empty.
    std::string dtos() const;
    // "dd-mm-yyyy", ten blanks when empty... shown as "  -  -    " by edit fields.
    QString toDisplay() const;

    Date addDays(long n) const { return isEmpty() ? *this : fromJdn(jdn_ + n); }
    long operator-(Date o) const { return jdn_ - o.jdn_; }
    friend bool operator==(Date a, Date b) { return a.jdn_ == b.jdn_; }
    friend std::strong_ordering operator<=>(Date a, Date b) { return a.jdn_ <=> b.jdn_; }

private:
    long jdn_ = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

}  // namespace rt
