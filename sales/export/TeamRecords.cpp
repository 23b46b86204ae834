/*
 * Builds the fixed-width TRAF2000 records from values already collected and formats each of their
 * fields. TeamLine gathers a record and checks that each field starts exactly where the caller
 * says. teamCommon fills positions 1 to 474 for both kinds of record, and the invoice and receipt
 * builders add their own middle part. teamClose then pads the record to 6999 with empty
 * 64-character account rows and closing blanks. The TEM_ formatters cut, blank-fill or star every
 * value to its width, so no field can push the ones after it. teamRecordBytes turns a record into
 * code page 850 bytes with CR LF.
 */
#include "sales/export/TeamRecords.h"

#include "config/Settings.h"
#include "runtime/Cp850.h"
#include "runtime/Failure.h"
#include "runtime/Text.h"
#include "tables/Vat.h"

namespace sales {

namespace {

// A record written field by field; each field names the position it starts at, so a field
// left out or too wide shows at once instead of shifting everything after it.
class TeamLine {
  public:
    TeamLine() { text_.reserve(kTeamRecordWidth); }
    // Positions are 1-based, and text_.size() + 1 is the first free one: after 12 characters the
    // next field must name 13. A mismatch throws rt::Failure naming both positions, so a record is
    // never returned misaligned.
    TeamLine& at(int position, const QString& field) {
        if (text_.size() + 1 != position) {
            rt::ErrorInfo info;
            info.subsystem = QStringLiteral("TEAM");
            info.description = QStringLiteral(
                                   "Tracciato TeamSystem: campo alla posizione %1 "
                                   "invece di %2")
                                   .arg(text_.size() + 1)
                                   .arg(position);
            throw rt::Failure(info);
        }
        text_ += field;
        return *this;
    }
    TeamLine& blanks(int position, int width) { return at(position, QString(width, ' ')); }
    const QString& text() const { return text_; }
    // The position the next field must name, so teamClose can append rows without tracking the
    // position itself.
    int next() const { return static_cast<int>(text_.size()) + 1; }

  private:
    QString text_;
};

QString teamStars(int width) {
    return QString(width, QLatin1Char('*'));
}

// An account row of 64 characters.
QString teamAccountRow(const QString& account, const QString& sign, const rt::Decimal& amount) {
    // The widths are 7 + 1 + 12 + 18 + 6 + 4 + 16 = 64: the account, the sign, the amount in
    // hundredths, then blanks and zeros.
    return TEM_C(account, 7) + TEM_C(sign, 1) + TEM_I(amount, 12) + TEM_C({}, 18) +
           TEM_N(rt::Value(0), 6) + TEM_N(rt::Value(0), 4) + TEM_I({}, 16);
}

QString teamName(const TeamCustomer& c) {
    // The second line is joined by one blank, and the outer trim drops that blank when either part
    // is empty.
    return rt::alltrim(rt::alltrim(c.name) + QLatin1Char(' ') + rt::alltrim(c.name2));
}

// Positions 1 to 474, shared by both records.
void teamCommon(TeamLine& r, const TeamCustomer& c, const QString& causal,
                const QString& description, const rt::Date& registered,
                const rt::Date& documentDate, const QString& number) {
    const rt::Value zero(0);
    // The flag at 134 is "N" when the trimmed VAT number and tax code are equal (both blank
    // included) and "S" otherwise. The number at 396 keeps only its first five characters:
    // "12345/B" becomes "12345".
    const bool sameCodes = rt::alltrim(c.vatNumber) == rt::alltrim(c.taxCode);
    r.at(1, TEM_N(rt::Value(1), 5))
        .at(6, TEM_N(rt::Value(3), 1))
        .at(7, TEM_N(zero, 1))
        .at(8, TEM_N(zero, 5))
        .at(13, TEM_C(teamName(c), 32))
        .at(45, TEM_C(c.street, 30))
        .at(75, TEM_C(c.postcode, 5))
        .at(80, TEM_C(c.town, 25))
        .at(105, TEM_C(c.province, 2))
        .at(107, TEM_C(c.taxCode, 16))
        .at(123, TEM_C(c.vatNumber, 11))
        .at(134, TEM_C(sameCodes ? QStringLiteral("N") : QStringLiteral("S"), 1))
        .at(135, TEM_N(zero, 2))
        .at(137, TEM_N(zero, 4))
        .at(141, TEM_C({}, 12))
        .at(153, TEM_C({}, 20))
        .at(173, TEM_C({}, 1))
        .at(174, TEM_N(zero, 8))
        .at(182, TEM_C({}, 25))
        .at(207, TEM_C({}, 2))
        .at(209, TEM_C({}, 4))
        .at(213, TEM_C({}, 20))
        .at(233, TEM_C({}, 4))
        .at(237, TEM_C({}, 9))
        .at(246, TEM_N(zero, 7))
        .at(253, TEM_N(zero, 4))
        .at(257, TEM_N(zero, 5))
        .at(262, TEM_N(zero, 5))
        .at(267, TEM_N(zero, 1))
        .at(268, TEM_C(causal, 3))
        .at(271, TEM_C(description, 15))
        .at(286, TEM_C({}, 18))
        .at(304, TEM_C({}, 34))
        .at(338, TEM_C({}, 34))
        .at(372, TEM_D(registered))
        .at(380, TEM_D(documentDate))
        .at(388, TEM_C({}, 8))
        .at(396, TEM_C(number, 5))
        .at(401, TEM_N(zero, 2))
        .at(403, TEM_N(zero, 6))
        .at(409, TEM_N(zero, 4))
        .at(413, TEM_N(zero, 3))
        .at(416, TEM_N(zero, 13))
        .at(429, TEM_N(zero, 8))
        .at(437, TEM_N(zero, 16))
        .at(453, TEM_N(zero, 16))
        .at(469, TEM_N(zero, 6));
}

// The empty account rows up to 6092, then the closing blanks to 6999.
void teamClose(TeamLine& r) {
    // An invoice reaches 973 and a receipt 1101. Both lie 64 × n before 6093 (80 and 78 rows), so
    // the loop stops exactly there. A start off that step would overrun 6093, and blanks(6093,
    // 907) would then throw.
    const QString empty = teamAccountRow({}, {}, {});
    while (r.next() < 6093) r.at(r.next(), empty);
    r.blanks(6093, 907);
}

}  // namespace

QString TEM_N(const rt::Value& value, int width) {
    // A text value is cut and padded on the right instead of being rounded.
    if (value.isText()) return rt::padRight(value.text().left(width), width);
    const QString digits = QString::number(value.number().round(0).toInt());
    // The minus sign counts in the width: 123456 in 5, or -1234 in 4, gives asterisks.
    if (digits.size() > width) return teamStars(width);
    return digits.rightJustified(width);
}

QString upperCp850(const QString& text) {
    QString out = text;
    for (QChar& ch : out) {
        const QChar upper = ch.toUpper();
        // A character is replaced only when its capital exists in code page 850. The swap is one
        // QChar for one QChar, so the length never changes.
        if (upper != ch && rt::unicodeToCp850(upper.unicode()) >= 0) ch = upper;
    }
    return out;
}

QString TEM_C(const QString& text, int width) {
    // The text is cut before the capitals and the blanking, and trimmed again afterwards. A
    // trailing full stop therefore leaves no blank at the end: "S.R.L." gives "S R L" padded to
    // the width.
    QString t = upperCp850(rt::alltrim(text).left(width));
    for (QChar& ch : t)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('.') || ch == QChar(0x00B0))
            ch = QLatin1Char(' ');
    return rt::padRight(rt::alltrim(t), width);
}

QString TEM_D(const rt::Date& date) {
    if (date.isEmpty()) return QString(8, ' ');
    return QStringLiteral("%1%2%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString TEM_I(const rt::Decimal& amount, int width) {
    // Amounts are rounded to cents first: 0.5 gives 50, written "050", and -5.50 gives -550,
    // written "-550".
    const long long cents = (amount.round(2) * rt::Decimal::fromInt(100)).toInt();
    // The magnitude is taken in unsigned arithmetic, so even the most negative long long is
    // negated without overflow.
    const unsigned long long magnitude =
        cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : cents;
    QString digits = QString::number(magnitude).rightJustified(3, QLatin1Char('0'));
    if (cents < 0) digits.prepend(QLatin1Char('-'));
    if (digits.size() > width) return teamStars(width);
    return digits.rightJustified(width);
}

QString TEM_IVA(int code) {
    // When findVat finds no entry, the code's own number is written instead.
    if (const tables::VatEntry* e = tables::findVat(code)) return rt::alltrim(e->exportCode);
    return QString::number(code);
}

QString teamDocumentNumber(long long number, const QString& letter) {
    QString text = QString::number(number);
    // 125 with letter "B" gives "125/B"; a blank letter gives "125".
    if (!rt::isBlank(letter)) text += QLatin1Char('/') + rt::alltrim(letter);
    return text;
}

TeamAccounts TeamAccounts::read() {
    TeamAccounts a;
    // The current members (the defaults) are handed to the settings reader under their keys, and
    // each value read back is trimmed.
    const config::Settings s =
        config::Settings::read({{QStringLiteral("C_TMCAUFAT"), a.invoiceCausal},
                                {QStringLiteral("C_TMINCCAU"), a.receiptCausal},
                                {QStringLiteral("C_TMCONFAT"), a.revenue},
                                {QStringLiteral("C_TMCONCLI"), a.customer},
                                {QStringLiteral("C_TMCONCAS"), a.cash}});
    a.invoiceCausal = rt::alltrim(s.text(QStringLiteral("C_TMCAUFAT")));
    a.receiptCausal = rt::alltrim(s.text(QStringLiteral("C_TMINCCAU")));
    a.revenue = rt::alltrim(s.text(QStringLiteral("C_TMCONFAT")));
    a.customer = rt::alltrim(s.text(QStringLiteral("C_TMCONCLI")));
    a.cash = rt::alltrim(s.text(QStringLiteral("C_TMCONCAS")));
    return a;
}

QString teamInvoiceRecord(const TeamInvoice& inv, const TeamCustomer& customer,
                          const TeamAccounts& accounts) {
    TeamLine r;
    teamCommon(r, customer, accounts.invoiceCausal, QStringLiteral("Emessa Nostra Fattura"),
               inv.date, inv.date, inv.number);
    const rt::Value zero(0);
    // Eight VAT slots of 31 characters fill 475 to 722. Only the first four can hold a bucket, and
    // a bucket of code 0 is left blank like the unused slots. A used slot is the taxable 12, the
    // export code 3, zeros 3 and 2, and the VAT 11.
    for (int k = 0; k < 8; ++k) {
        const int at = 475 + k * 31;
        if (k >= 4 || inv.buckets[static_cast<std::size_t>(k)].code == 0) {
            r.blanks(at, 31);
            continue;
        }
        const TeamBucket& b = inv.buckets[static_cast<std::size_t>(k)];
        r.at(at, TEM_I(b.taxable, 12))
            .at(at + 12, TEM_N(rt::Value(b.exportCode), 3))
            .at(at + 15, TEM_N(zero, 3))
            .at(at + 18, TEM_N(zero, 2))
            .at(at + 20, TEM_I(b.vat, 11));
    }
    // The total fills 723 to 734, between the VAT slots and the revenue slots.
    r.at(723, TEM_I(inv.total, 12));
    for (int k = 0; k < 8; ++k) {
        // Eight revenue slots of 19 (an account of 7 and a taxable of 12) fill 735 to 886. Every
        // used bucket posts its taxable to the same revenue account.
        const int at = 735 + k * 19;
        if (k >= 4 || inv.buckets[static_cast<std::size_t>(k)].code == 0) {
            r.blanks(at, 19);
            continue;
        }
        r.at(at, TEM_C(accounts.revenue, 7))
            .at(at + 7, TEM_I(inv.buckets[static_cast<std::size_t>(k)].taxable, 12));
    }
    // In an invoice the receipt's description block, 887 to 972, stays blank.
    r.at(887, TEM_C({}, 3)).at(890, TEM_C({}, 15)).at(905, TEM_C({}, 34)).at(939, TEM_C({}, 34));
    teamClose(r);
    return r.text();
}

QString teamReceiptRecord(const TeamReceipt& rec, const TeamCustomer& customer,
                          const TeamAccounts& accounts) {
    TeamLine r;
    const QString description = QStringLiteral("Riscossione Cliente");
    teamCommon(r, customer, accounts.receiptCausal, description, rec.registered, rec.documentDate,
               rec.number);
    // A receipt blanks the 248 VAT characters (8 × 31) and the 152 revenue characters (8 × 19),
    // and writes its total as "000".
    r.blanks(475, 248).at(723, TEM_I({}, 12)).blanks(735, 152);
    // The descriptions are cut to 15, giving "RISCOSSIONE CLI". In the reference, TEM_C turns
    // "FT." into "FT ", so number 125/B reads "FT 125/B". The cash row (D) and the customer row
    // (A) carry the same amount, so they balance.
    r.at(887, TEM_C(accounts.receiptCausal, 3))
        .at(890, TEM_C(description, 15))
        .at(905, TEM_C(QStringLiteral("FT.") + rec.number, 34))
        .at(939, TEM_C(teamName(customer) + QLatin1Char(' ') + rt::alltrim(customer.street), 34))
        .at(973, teamAccountRow(accounts.cash, QStringLiteral("D"), rec.amount))
        .at(1037, teamAccountRow(accounts.customer, QStringLiteral("A"), rec.amount));
    teamClose(r);
    return r.text();
}

std::string teamRecordBytes(const QString& record) {
    std::string bytes = rt::toCp850(record);
    bytes += "\r\n";
    // A good record is 6999 one-byte characters plus CR LF, 7001 bytes. Any other length returns
    // empty, so the caller can tell a bad record apart.
    if (bytes.size() != static_cast<std::size_t>(kTeamRecordBytes)) return {};
    return bytes;
}

}  // namespace sales
