#include "excise/movements/RegisterPrint.h"
#include "excise/telematic/Formatters.h"
#include "print/TPrinter.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "xbase/KeyCodec.h"

#include <algorithm>
#include <cmath>

namespace excise {

namespace {

// The sheet is a grid of 100 lines by 220 columns of the device.
constexpr SheetGrid kGrid{100, 220};
// Every line of the register starts in this column.
constexpr int kLeft = 3;
// Room a sheet foot needs below the last row.
constexpr int kFootLines = 8;
const QString kBar = QStringLiteral("│");

const QString kHeadingBox[] = {
    QStringLiteral("┌──┬────────┬──┬───┬───────┬───────────────────────┬──────────────────"
                   "┬─────────────────────┬──────┬──────┬─────────┬─────────┬─────────┬───"
                   "──────┬─────────┬─────────┐"),
    QStringLiteral("│RI│  DATA  │PR│PRE│ CODICE│     INTESTATARIO      │     RESIDENZA    "
                   "│      CERT. DAS      │ DENS.│ DENS.│ CARICO  │ CARICO  │ CARICO  │ SC"
                   "ARICO │ SCARICO │ SCARICO │"),
    QStringLiteral("│GO│        │OV│LEV│       │          O            │                  "
                   "├────────────┬────────┤      │      │         │         │         │   "
                   "      │         │         │"),
    QStringLiteral("│N.│  MOV.  │  │ N.│ DITTA │  SOCIETA' FORNITRICE  │                  "
                   "│ NUMERO DOC.│DATA DOC│ AMB. │  15° │ LT.AMB. │ LT. 15° │   KG.   │ LT"
                   ".AMB. │ LT. 15° │    KG.  │"),
    QStringLiteral("└──┴────────┴──┴───┴───────┴───────────────────────┴──────────────────"
                   "┴────────────┴────────┴──────┴──────┼─────────┼─────────┼─────────┼───"
                   "──────┼─────────┼─────────┤"),
};
const QString kRowTop = QStringLiteral(
    "┌──┬────────┬──┬───┬───────┬───────────────────────┬──────────────────"
    "┬────────────┬────────┬──────┬──────┼─────────┼─────────┼─────────┼───"
    "──────┼─────────┼─────────┤");
const QString kRowSeparator = QStringLiteral(
    "├──┼────────┼──┼───┼───────┼───────────────────────┼──────────────────"
    "┼────────────┼────────┼──────┼──────┼─────────┼─────────┼─────────┼───"
    "──────┼─────────┼─────────┤");
const QString kRowBottom = QStringLiteral(
    "└──┴────────┴──┴───┴───────┴───────────────────────┴──────────────────"
    "┴────────────┴────────┴──────┴──────┼─────────┼─────────┼─────────┼───"
    "──────┼─────────┼─────────┤");
const QString kTotalsSeparator =
    QStringLiteral("├─────────┼─────────┼─────────┼─────────┼─────────┼─────────┤");
const QString kTotalsBottom =
    QStringLiteral("└─────────┴─────────┴─────────┴─────────┴─────────┴─────────┘");

QString blanks(int n) {
    return QString(std::max(n, 0), QLatin1Char(' '));
}

// dd-mm-yy, as the register prints its dates; eight blanks for none.
QString shortDate(const rt::Date& d) {
    if (d.isEmpty()) return blanks(8);
    return QStringLiteral("%1-%2-%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

QString pictured(const rt::Value& v, const QString& picture) {
    return rt::transform(v, picture);
}

// The six totals, each closed by a bar.
QString totalsText(const RegisterPrint& s) {
    QString out;
    for (const rt::Decimal& q : {s.PC_LT, s.PC_15, s.PC_KG, s.PS_LT, s.PS_15, s.PS_KG})
        out += RGS_QTA(q) + kBar;
    return out;
}

// Text at a line and column of the grid.
void say(print::TPrinter& p, int line, int column, const QString& text) {
    p.Say(kGrid.row(p, line), kGrid.column(p, column), text);
}

// Five positions: "   0" and the digit below 10, else right-aligned (asterisks when wider).
QString pageNumber(int page) {
    if (page < 10) return QStringLiteral("   0") + QString::number(page);
    return QString::fromStdString(xbase::formatNumber(page, 5, 0));
}

bool isLast(const RegisterPrint& s) {
    return s.current + 1 >= static_cast<int>(s.REG_X.size());
}

void addCurrent(RegisterPrint& s) {
    if (s.current < 0 || s.current >= static_cast<int>(s.REG_X.size())) return;
    const RegisterLine& l = s.REG_X[static_cast<std::size_t>(s.current)];
    s.PC_LT += l.loadLitres;
    s.PC_15 += l.load15;
    s.PC_KG += l.loadKg;
    s.PS_LT += l.unloadLitres;
    s.PS_15 += l.unload15;
    s.PS_KG += l.unloadKg;
    if (s.kgRegister()) s.PC_LT = s.PC_15 = s.PS_LT = s.PS_15 = rt::Decimal();
}

}  // namespace

int SheetGrid::row(const print::TPrinter& p, int line) const {
    return int(static_cast<long long>(line) * p.nVertRes() / lines);
}

int SheetGrid::column(const print::TPrinter& p, int c) const {
    return int(static_cast<long long>(c) * p.nHorzRes() / columns);
}

QString RGS_QTA(rt::Decimal q) {
    const bool whole = q == q.trunc(0);
    return pictured(rt::Value(q),
                    whole ? QStringLiteral("@ZE 9,999,999") : QStringLiteral("@ZE 99999.999"));
}

QString REGI_RIGO(const RegisterPrint& s) {
    return QStringLiteral("%1").arg(s.N_RI, 2, 10, QLatin1Char('0'));
}

QString registerRowText(const RegisterPrint& s, const RegisterLine& l) {
    const bool kg = s.kgRegister();
    auto litres = [kg](const rt::Decimal& q) { return RGS_QTA(kg ? rt::Decimal() : q); };
    auto density = [kg](const rt::Decimal& d) {
        return pictured(rt::Value(kg ? rt::Decimal() : d), QStringLiteral("@ZE 9.9999"));
    };
    QString t;
    t.reserve(170);
    t += kBar + REGI_RIGO(s) + kBar + shortDate(l.date) + kBar + DATOC(l.province, 2) + kBar;
    t += pictured(rt::Value(l.withdrawal), QStringLiteral("@ZE 999")) + kBar;
    t += DATOC(l.companyCode, 7) + kBar + DATOC(l.holder, 23) + kBar + DATOC(l.residence, 18);
    t += kBar + DATOC(l.documentNumber, 12) + kBar + shortDate(l.documentDate) + kBar;
    t += density(l.ambientDensity) + kBar + density(l.density15) + kBar;
    t += litres(l.loadLitres) + kBar + litres(l.load15) + kBar + RGS_QTA(l.loadKg) + kBar;
    t += litres(l.unloadLitres) + kBar + litres(l.unload15) + kBar + RGS_QTA(l.unloadKg) + kBar;
    return t;
}

rt::Font registerFont(const rt::DeviceMetrics& m) {
    // The sheet is laid out for Lucida Console at 8 points, whose characters are 0.6 of its
    // size wide: a line of 167 of them spans the landscape sheet. Its cell is as tall as its
    // size, though, which is more than a line of the 100-line sheet, and the face drawn in its
    // place has a taller cell still, so capitals ran into the next line's. The font is made
    // as tall as a line (the box characters then join from line to line, the letters keep a
    // gap) and as wide as Lucida Console's characters, so every line keeps its length.
    const double size = 8.0 * (m.logPixelY > 0 ? m.logPixelY : 72) / 72;
    rt::Font f;
    f.face = QStringLiteral("Lucida Console");
    f.height = std::max(1, m.vertRes / SheetGrid{}.lines);
    f.width = std::max(1, static_cast<int>(std::lround(size * 0.6)));
    f.charSet = kOemCharSet;
    return f;
}

rt::Font registerFont(const print::TPrinter& printer) {
    return registerFont(printer.metrics());
}

int REGI_INT(print::TPrinter& p, RegisterPrint& s) {
    if (s.NINTESTA) {
        const QString title = QStringLiteral("REGISTRO DI CARICO E SCARICO PRODOTTO: ") +
                              rt::alltrim(s.ACODENE) + QStringLiteral("  -  ") +
                              rt::alltrim(s.ADESREG);
        say(p, 3, kLeft, blanks((168 - int(title.size())) / 2) + title);
        say(p, 4, 197, QStringLiteral("Pagina ") + pageNumber(s.NPAG));
        const CompanySettings& c = s.company;
        say(p, 6, 4,
            DATOC(rt::alltrim(c.C_RAG1) + QLatin1Char(' ') + rt::alltrim(c.C_RAG2), 90) +
                DATOC(QStringLiteral("CODICE ACCISA: ") + rt::alltrim(s.ACODACC), 50));
        say(p, 7, 4,
            DATOC(rt::alltrim(c.C_VIA) + QStringLiteral(" - ") + rt::alltrim(c.C_CITTA), 90) +
                DATOC(QStringLiteral("PROTOCOLLO N. ") + rt::alltrim(s.ACODPRT), 50));
    } else {
        // Sheets stamped in advance carry the heading already; only the register is named.
        say(p, 7, 154, QStringLiteral("REGISTRO N. ") + rt::alltrim(s.ACODPRT));
    }
    int line = 9;
    for (const QString& box : kHeadingBox) say(p, line++, kLeft, box);
    REGI_TOT(s);
    say(p, 14, kLeft,
        blanks(78) + QStringLiteral("RIMANENZA FOGLIO PRECEDENTE ") + kBar + totalsText(s));
    say(p, 15, kLeft, kRowTop);
    s.N_RI = 1;
    return 16;
}

void REGI_TOT(RegisterPrint& s) {
    s.PC_LT -= s.PS_LT;
    s.PS_LT = rt::Decimal();
    s.PC_15 -= s.PS_15;
    s.PS_15 = rt::Decimal();
    s.PC_KG -= s.PS_KG;
    s.PS_KG = rt::Decimal();
    if (s.kgRegister()) s.PC_LT = s.PC_15 = s.PS_LT = s.PS_15 = rt::Decimal();
}

int REGI_PIE(print::TPrinter& p, RegisterPrint& s, int line, bool end) {
    if (!end) addCurrent(s);
    if (line + kFootLines > kGrid.lines || end) {
        say(p, line, kLeft, kRowBottom);
        say(p, line + 1, kLeft,
            blanks(84) + QStringLiteral("TOTALI DI FINE FOGLIO ") + kBar + totalsText(s));
        say(p, line + 2, kLeft, blanks(106) + kTotalsSeparator);
        REGI_TOT(s);
        say(p, line + 3, kLeft,
            blanks(72) + QStringLiteral("DA RIPORTARE AL FOGLIO SUCCESSIVO ") + kBar +
                totalsText(s));
        say(p, line + 4, kLeft, blanks(106) + kTotalsBottom);
        line += 5;
        if (!end) {
            p.EndPage();
            p.StartPage();
            ++s.NPAG;
            line = REGI_INT(p, s);
        }
    } else if (!isLast(s)) {
        say(p, line, kLeft, kRowSeparator);
        ++line;
    }
    return line;
}

void drawRegister(print::TPrinter& p, RegisterPrint& s) {
    p.SetFont(registerFont(p));
    p.StartPage();
    s.N_RI = 1;
    int line = REGI_INT(p, s);
    for (std::size_t i = 0; i < s.REG_X.size(); ++i) {
        s.current = static_cast<int>(i);
        say(p, line, kLeft, registerRowText(s, s.REG_X[i]));
        ++s.N_RI;
        ++line;
        line = REGI_PIE(p, s, line);
    }
    REGI_PIE(p, s, line, true);
    p.EndPage();
}

bool printRegister(RegisterPrint& s) {
    std::shared_ptr<print::TPrinter> p =
        print::PRINTBEGIN(QStringLiteral("Registro Carico Scarico"), false, true);
    if (!p || !p->hDC()) {
        print::PRINTEND();
        return false;
    }
    p->SetLandscape();
    drawRegister(*p, s);
    print::PRINTEND();
    return true;
}

}  // namespace excise
