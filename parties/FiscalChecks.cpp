#include "parties/FiscalChecks.h"

#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace parties {

namespace {

// Values of a digit or letter in an odd position (1st, 3rd, ... 15th): digits 0-9 are worth
// what the letters A-J are worth.
constexpr int kOddLetter[26] = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};

// Value of one character in its position (0-based index), -1 for a character a code may not
// hold.
int positionValue(QChar c, int index) {
    const char16_t u = c.unicode();
    int ordinal;  // 0-9 for digits, 0-25 for letters
    if (u == u'*') return 0;
    if (u >= u'0' && u <= u'9') {
        ordinal = u - u'0';
    } else if (u >= u'A' && u <= u'Z') {
        ordinal = u - u'A';
    } else {
        return -1;
    }
    if (index % 2 == 1) return ordinal;  // even position: digits and letters count as they are
    return kOddLetter[ordinal];  // an odd digit is worth its letter twin: '0' as 'A', '9' as 'J'
}

IdCheck wrongCode(const QString& code, const QString& title, const QString& question) {
    return {true, code, title, question};
}

bool askWhenWrong(const IdCheck& check) {
    if (!check.wrong) return true;
    return rt::ui().yesNo(check.question, check.title, false);
}

}  // namespace

QChar fiscalCodeControl(QStringView code) {
    if (code.size() < 15) return QChar();
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const int v = positionValue(code.at(i), i);
        if (v < 0) return QChar();
        sum += v;
    }
    return QChar(u'A' + sum % 26);
}

int vatNumberCheckDigit(QStringView number) {
    if (number.size() < 10) return -1;
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        const char16_t u = number.at(i).unicode();
        int d = (u >= u'0' && u <= u'9') ? u - u'0' : 0;
        if (i % 2 == 1) {
            d *= 2;
            if (d >= 10) d -= 9;
        }
        sum += d;
    }
    return (10 - sum % 10) % 10;
}

IdCheck checkFiscalCode(const QString& text) {
    const QString code = rt::alltrim(text);
    IdCheck ok{false, code, {}, {}};
    if (code.size() != 16 || code.contains(QLatin1Char(' '))) return ok;
    const QChar control = fiscalCodeControl(code);
    if (!control.isNull() && code.at(15) == control) return ok;
    return wrongCode(code, QStringLiteral("Controllo Codice Fiscale"),
                     QStringLiteral("Attenzione: Codice Fiscale ") + code +
                         QStringLiteral(" Errato !\nConfermi ugualmente ?"));
}

IdCheck checkVatNumber(const QString& text) {
    const QString number = rt::alltrim(text);
    IdCheck ok{false, number, {}, {}};
    if (number.size() != 11) return ok;
    bool digitsOnly = true;
    for (QChar c : number) digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
    if (digitsOnly && number.at(10).unicode() - u'0' == vatNumberCheckDigit(number)) return ok;
    return wrongCode(number, QStringLiteral("Controllo Partita IVA"),
                     QStringLiteral("Attenzione: Partita IVA ") + number +
                         QStringLiteral(" Errata !\nConfermi ugualmente ?"));
}

bool CF_CHK(const QString& field) {
    return askWhenWrong(checkFiscalCode(field));
}

bool PIVA_CHK(const QString& field) {
    return askWhenWrong(checkVatNumber(field));
}

}  // namespace parties
