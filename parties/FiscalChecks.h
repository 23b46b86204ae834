#pragma once
#include <QString>
#include <QStringView>

namespace parties {

// What a fiscal-code or VAT-number check found, before anybody is asked. A wrong code is not
// refused outright: the user is shown `question` under `title` and may confirm it.
struct IdCheck {
    bool wrong = false;
    QString code;      // the text the check read (the field's text without surrounding blanks)
    QString title;     // empty when the code is not wrong
    QString question;  // empty when the code is not wrong
};

// The control character of the first 15 characters of a fiscal code (odd and even position
// values, sum modulo 26, 'A' for 0; '*' is worth 0 in either position); a null QChar when a
// character is none of the digits, the capitals A to Z and '*', or there are fewer than 15.
QChar fiscalCodeControl(QStringView code);
// The check digit (0 to 9) of the first ten characters of a VAT number; -1 when there are
// fewer than ten. A character that is not a digit is worth 0.
int vatNumberCheckDigit(QStringView number);

// Only a text of 16 characters without blanks is checked; anything else is accepted as typed
// (a company's fiscal code is its 11-digit VAT number).
IdCheck checkFiscalCode(const QString& text);
// Only a text of 11 characters is checked. A number with anything but digits in it is wrong,
// whatever its check digit says: an Italian VAT number is eleven digits.
IdCheck checkVatNumber(const QString& text);

// The validations of a fiscal-code and a VAT-number field: true when the text is accepted,
// either as right or because the user confirmed it at the yes/no box (No preselected).
bool CF_CHK(const QString& field);
bool PIVA_CHK(const QString& field);

}  // namespace parties
