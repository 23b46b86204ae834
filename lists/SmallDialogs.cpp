/*
 * Small dialog helpers: a record mode's description, an Italian-format amount parser, the line
 * layout of a message box, the message box itself (handed to the runtime UI), and the registration
 * of PASSWORD as a script function.
 */
#include <QRegularExpression>

#include "lists/Dialogs.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

namespace lists {

// Mode numbers 1 to 4 are named; any other number gives an empty text.
QString GET_DES(RecordMode mode) {
    switch (modeNumber(mode)) {
        case 1:
            return QStringLiteral("Nuovo");
        case 2:
            return QStringLiteral("Modifica");
        case 3:
            return QStringLiteral("Cancella");
        case 4:
            return QStringLiteral("Visualizza");
        default:
            return {};
    }
}

// Dots are dropped as thousands separators and the comma becomes the decimal point, so "1.234,50"
// gives 1234.50. Blanks between the sign and the digits are removed ("- 12,5" gives -12.5), and
// text with no leading number gives a default Decimal.
rt::Decimal EUR(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // The leading number of the text, as a conversion of typed text takes it.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\s*(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch()) return {};
    QString n = m.captured(0);
    n.remove(QLatin1Char(' '));
    return rt::Decimal::parseOrZero(n.toStdString());
}

// The first line is always kept, at row 0.35. Each later non-blank line adds 1.8 to rows and sits
// 1.8 below the previous one, so blank lines leave no gap: with line2 blank and line3 set,
// lineRows is {0.35, 2.15}.
BoxMsgGeometry boxMsgGeometry(const QString& line1, const QString& line2, const QString& line3,
                              const QString& line4) {
    BoxMsgGeometry g;
    g.lines << line1;
    g.lineRows.push_back(0.35);
    for (const QString* l : {&line2, &line3, &line4}) {
        if (rt::isBlank(*l)) continue;
        g.rows += 1.8;
        g.lineRows.push_back(g.lineRows.back() + 1.8);
        g.lines << *l;
    }
    return g;
}

std::unique_ptr<rt::ProgressBox> BOXMSG(const QString& title, const QString& line1,
                                        const QString& line2, const QString& line3,
                                        const QString& line4) {
    return rt::ui().boxMsg(title, line1, line2, line3, line4);
}

void registerDialogs() {
    rt::registerFunction(QStringLiteral("PASSWORD"), [](const rt::Args& args) {
        std::optional<QString> expected;
        // The expected password is passed only when the first argument is text; otherwise PASSWORD
        // gets nullopt.
        if (!args.empty() && args[0].isText()) expected = args[0].text();
        return rt::Value(PASSWORD(expected));
    });
}

}  // namespace lists
