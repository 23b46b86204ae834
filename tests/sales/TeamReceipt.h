#pragma once
#include <QByteArray>
#include <QString>
#include <string>

// Records of the accounting export written out by hand, field by field, from the record
// layout, for a customer whose name, address and tax fields are blank ("N" at 134: a receipt's
// customer no exported invoice names, or an invoice without a customer copy) and the default
// causals and accounts. Nothing of the export's own code is used.
namespace test {

namespace team {

inline QByteArray right(const QByteArray& text, int width) {
    return text.rightJustified(width, ' ');
}
inline QByteArray left(const QByteArray& text, int width) {
    return text.leftJustified(width, ' ');
}

// An account row: account (7), sign, amount (12), 18 blanks, 0 (6), 0 (4), amount 0 (16).
inline QByteArray accountRow(const QByteArray& account, const QByteArray& sign,
                             const QByteArray& amount) {
    return left(account, 7) + left(sign, 1) + right(amount, 12) + QByteArray(18, ' ') +
           right("0", 6) + right("0", 4) + right("000", 16);
}

// Positions 1 to 474 with the causal and description (cut to 15), the two dates and the
// number, then blanks to 6999.
inline QByteArray commonPart(const QByteArray& causal, const QByteArray& description,
                             const char* registered, const char* documentDate, const char* number) {
    QByteArray rec(6999, ' ');
    auto at = [&rec](int position, const QByteArray& text) {
        rec.replace(position - 1, text.size(), text);
    };
    at(1, "    1");
    at(6, "3");
    at(7, "0");
    at(8, "    0");
    at(134, "N");
    at(135, " 0");
    at(137, "   0");
    at(174, "       0");
    at(246, "      0");
    at(253, "   0");
    at(257, "    0");
    at(262, "    0");
    at(267, "0");
    at(268, causal);
    at(271, description);
    at(372, registered);
    at(380, documentDate);
    at(396, left(number, 5));
    at(401, " 0");
    at(403, "     0");
    at(409, "   0");
    at(413, "  0");
    at(416, right("0", 13));
    at(429, right("0", 8));
    at(437, right("0", 16));
    at(453, right("0", 16));
    at(469, right("0", 6));
    return rec;
}

inline void put(QByteArray& rec, int position, const QByteArray& text) {
    rec.replace(position - 1, text.size(), text);
}

}  // namespace team

struct HandReceipt {
    const char* registered;    // DDMMYYYY
    const char* documentDate;  // DDMMYYYY, or 8 blanks
    const char* number;        // the document number text, at most 5 characters
    const char* amount;        // in hundredths as the file writes it: "4000", "050", "000"
};

inline QByteArray handReceiptRecord(const HandReceipt& r) {
    QByteArray rec =
        team::commonPart("I07", "RISCOSSIONE CLI", r.registered, r.documentDate, r.number);
    team::put(rec, 723, team::right("000", 12));
    team::put(rec, 887, "I07");
    team::put(rec, 890, "RISCOSSIONE CLI");
    team::put(rec, 905, "FT " + QByteArray(r.number));
    team::put(rec, 973, team::accountRow("150501", "D", r.amount));
    team::put(rec, 1037, team::accountRow("110101", "A", r.amount));
    for (int position = 1101; position < 6093; position += 64)
        team::put(rec, position, team::accountRow("", "", "000"));
    return rec + "\r\n";
}

// An invoice whose four VAT codes are 0 (no VAT or revenue slot filled).
struct HandInvoice {
    const char* date;    // DDMMYYYY
    const char* number;  // the document number text, at most 5 characters
    const char* total;   // in hundredths
};

inline QByteArray handInvoiceRecord(const HandInvoice& i) {
    QByteArray rec = team::commonPart("V01", "EMESSA NOSTRA F", i.date, i.date, i.number);
    team::put(rec, 723, team::right(i.total, 12));
    for (int position = 973; position < 6093; position += 64)
        team::put(rec, position, team::accountRow("", "", "000"));
    return rec + "\r\n";
}

// Where two export files first differ ("" when they are the same): the records each holds,
// then the record and position (1-based) and the two bytes there.
inline std::string recordsDiffer(const QByteArray& got, const QByteArray& want) {
    constexpr int kRecord = 7001;
    if (got == want) return {};
    std::string out = std::to_string(got.size() / kRecord) + " records (" +
                      std::to_string(got.size() % kRecord) + " bytes more) instead of " +
                      std::to_string(want.size() / kRecord);
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i])
            return out + "; record " + std::to_string(i / kRecord + 1) + ", position " +
                   std::to_string(i % kRecord + 1) + ": '" + got.mid(i, 12).toStdString() +
                   "' instead of '" + want.mid(i, 12).toStdString() + "'";
    return out;
}

}  // namespace test
