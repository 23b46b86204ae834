#include "parties/AmountWords.h"

#include <string>

namespace parties {

namespace {

const char* const kUnits[10] = {"",       "uno", "due",   "tre",  "quattro",
                                "cinque", "sei", "sette", "otto", "nove"};
const char* const kTeens[10] = {"",         "undici", "dodici",      "tredici",  "quattordici",
                                "quindici", "sedici", "diciassette", "diciotto", "diciannove"};
const char* const kTens[10] = {"",          "dieci",    "venti",    "trenta",  "quaranta",
                               "cinquanta", "sessanta", "settanta", "ottanta", "novanta"};

QString dropLast(QString s) {
    s.chop(1);
    return s;
}

// One group of three digits; empty for 000.
QString groupWords(int group) {
    const int h = group / 100, t = group / 10 % 10, u = group % 10;
    QString hundreds;
    if (h == 1) hundreds = QStringLiteral("cento");
    if (h > 1) hundreds = QLatin1String(kUnits[h]) + QStringLiteral("cento");
    if (h > 0 && t == 8) hundreds = dropLast(hundreds);  // centottanta
    QString tens;
    if (t > 1) tens = QLatin1String(kTens[t]);
    if (t == 1) tens = QLatin1String(u == 0 ? kTens[1] : kTeens[u]);
    if (t > 1 && (u == 1 || u == 8)) tens = dropLast(tens);  // ventuno, ventotto
    const QString units = (u > 0 && t != 1) ? QLatin1String(kUnits[u]) : QString();
    return hundreds + tens + units;
}

// Up to twelve digits in words, lower case; empty for 0.
QString wholeWords(long long n) {
    const int groups[4] = {int(n / 1000000000 % 1000), int(n / 1000000 % 1000),
                           int(n / 1000 % 1000), int(n % 1000)};
    struct Scale {
        const char* one;
        const char* many;
    };
    const Scale scales[3] = {
        {"unmiliardo", "miliardi"}, {"unmilione", "milioni"}, {"mille", "mila"}};
    QString text;
    for (int i = 0; i < 3; ++i) {
        if (groups[i] == 1) text += QLatin1String(scales[i].one);
        if (groups[i] > 1) text += groupWords(groups[i]) + QLatin1String(scales[i].many);
    }
    return text + groupWords(groups[3]);
}

// The digits after the point, leading zeros each as "zero".
QString fractionWords(const std::string& digits) {
    QString text;
    std::size_t i = 0;
    for (; i < digits.size() && digits[i] == '0'; ++i) text += QStringLiteral("zero");
    if (i < digits.size()) text += wholeWords(std::stoll(digits.substr(i)));
    return text;
}

}  // namespace

QString NUM2TXT(rt::Decimal number, int decimals) {
    if (decimals < 0 || decimals > rt::Decimal::kScale) decimals = number.decimals();
    const rt::Decimal value = number.round(decimals);
    const std::string fixed = value.abs().toFixed(decimals);
    const std::size_t point = fixed.find('.');
    const std::string whole = fixed.substr(0, point);
    if (whole.size() > 12) return QString::fromStdString(value.toFixed(decimals));

    QString text = wholeWords(std::stoll(whole));
    if (text.isEmpty()) text = QStringLiteral("zero");
    if (point != std::string::npos) {
        const std::string fraction = fixed.substr(point + 1);
        if (fraction.find_first_not_of('0') != std::string::npos)
            text += QStringLiteral("virgola") + fractionWords(fraction);
    }
    if (value.sign() < 0) text = QStringLiteral("meno") + text;
    text[0] = text[0].toUpper();
    return text;
}

}  // namespace parties
