#pragma once
#include <QByteArray>
#include <QString>

// A receipt record of the accounting export written out by hand, field by field, from the
// record layout, for a customer no exported invoice names (blank name, address and tax fields,
// "N" at 134) and the default causal and accounts. Nothing of the export's own code is used.
namespace test {

struct HandReceipt {
    const char* registered;    // DDMMYYYY
    const char* documentDate;  // DDMMYYYY, or 8 blanks
    const char* number;        // the document number text, at most 5 characters
    const char* amount;        // in hundredths as the file writes it: "4000", "050", "000"
};

inline QByteArray handReceiptRecord(const HandReceipt& r) {
    QByteArray rec(6999, ' ');
    auto at = [&rec](int position, const QByteArray& text) {
        rec.replace(position - 1, text.size(), text);
    };
    auto right = [](const QByteArray& text, int width) { return text.rightJustified(width, ' '); };
    auto left = [](const QByteArray& text, int width) { return text.leftJustified(width, ' '); };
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
    at(268, "I07");
    at(271, "RISCOSSIONE CLI");
    at(372, r.registered);
    at(380, r.documentDate);
    at(396, left(r.number, 5));
    at(401, " 0");
    at(403, "     0");
    at(409, "   0");
    at(413, "  0");
    at(416, right("0", 13));
    at(429, right("0", 8));
    at(437, right("0", 16));
    at(453, right("0", 16));
    at(469, right("0", 6));
    at(723, right("000", 12));
    at(887, "I07");
    at(890, "RISCOSSIONE CLI");
    at(905, "FT " + QByteArray(r.number));
    // Account rows: account (7), sign, amount (12), 18 blanks, 0 (6), 0 (4), amount 0 (16).
    auto row = [&](const QByteArray& account, const QByteArray& sign, const QByteArray& amount) {
        return left(account, 7) + left(sign, 1) + right(amount, 12) + QByteArray(18, ' ') +
               right("0", 6) + right("0", 4) + right("000", 16);
    };
    at(973, row("150501", "D", r.amount));
    at(1037, row("110101", "A", r.amount));
    for (int position = 1101; position < 6093; position += 64) at(position, row("", "", "000"));
    return rec + "\r\n";
}

}  // namespace test
