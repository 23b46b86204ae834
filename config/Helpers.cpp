#include "config/Helpers.h"

#include "config/Settings.h"

namespace config {

namespace {

PrinterSource& printerSource() {
    static PrinterSource source;
    return source;
}

QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

// The four invoice series settings in the order they are compared, each with its printer.
struct SeriesRoute {
    const char* series;
    const char* printer;
};
constexpr SeriesRoute kRoutes[] = {
    {"C_EMIA", "C_PORA"}, {"C_EMIC", "C_PORC"}, {"C_EMIO", "C_PORO"}, {"C_EMIZ", "C_PORZ"}};

Settings readRoutes() {
    Defaults d = {{QStringLiteral("C_PRINT"), false},
                  {QStringLiteral("C_PRNDAS"), QString()},
                  {QStringLiteral("C_FATCOP"), 1},
                  {QStringLiteral("C_FATOLI"), 1}};
    for (const SeriesRoute& r : kRoutes) {
        d.emplace_back(QString::fromLatin1(r.series), 0);
        d.emplace_back(QString::fromLatin1(r.printer), QString());
    }
    return Settings::read(d);
}

// Invoices are routed by series only when the routing is on and some series is named.
bool routedBySeries(const Settings& s) {
    if (!s.logical(QStringLiteral("C_PRINT"))) return false;
    for (const SeriesRoute& r : kRoutes)
        if (s.integer(QString::fromLatin1(r.series)) > 0) return true;
    return false;
}

// The first series setting equal to the invoice's series. A series code of 0 (no series
// found for the letter, or no series table yet) matches none: 0 in a setting means that the
// setting names no series.
const SeriesRoute* routeOf(const Settings& s, const QString& invoiceLetter) {
    const int code = invoiceSeries(invoiceLetter);
    if (code == 0) return nullptr;
    for (const SeriesRoute& r : kRoutes)
        if (s.integer(QString::fromLatin1(r.series)) == code) return &r;
    return nullptr;
}

}  // namespace

void setPrinterSource(PrinterSource source) {
    printerSource() = std::move(source);
}

std::optional<QStringList> installedPrinters() {
    if (!printerSource().printers) return std::nullopt;
    return printerSource().printers();
}

QString defaultPrinter() {
    return printerSource().defaultPrinter ? printerSource().defaultPrinter() : QString();
}

QString CFG_RAG() {
    if (!configExists()) return {};
    const Settings s = Settings::read({{QStringLiteral("C_RAG1"), blanks(50)},
                                       {QStringLiteral("C_RAG2"), blanks(50)},
                                       {QStringLiteral("C_VIA"), blanks(50)},
                                       {QStringLiteral("C_CITTA"), blanks(30)}});
    QString line = rt::alltrim(rt::alltrim(s.text(QStringLiteral("C_RAG1"))) + QLatin1Char(' ') +
                               rt::alltrim(s.text(QStringLiteral("C_RAG2"))));
    for (const char* name : {"C_VIA", "C_CITTA"}) {
        const QString part = s.text(QString::fromLatin1(name));
        if (!rt::isBlank(part)) line += QStringLiteral(" - ") + rt::alltrim(part);
    }
    return line;
}

bool callPicker(const QString& name, std::vector<rt::Value>& fields) {
    return rt::callFunctionOn(name, fields, true).logical();
}

bool CFG_UFF(QString& code, QString& description) {
    std::vector<rt::Value> fields = {rt::Value(code), rt::Value(description)};
    if (!callPicker(QStringLiteral("UFF_SEL"), fields)) return false;
    code = rt::padRight(fields[0].text(), code.size());
    description = rt::padRight(fields[1].text(), description.size());
    return true;
}

int invoiceSeries(const QString& invoiceLetter) {
    // The series table belongs to the commercial tables, above the settings: they answer by
    // name, and until they are there no invoice has a series.
    return static_cast<int>(
        rt::callFunction(QStringLiteral("EMI_LET"), {rt::Value(invoiceLetter)}, rt::Value(0))
            .number()
            .toInt());
}

QString PRN_NAME(const QString& kind, const QString& invoiceLetter) {
    QString result = defaultPrinter();
    const Settings s = readRoutes();
    const QString das = s.text(QStringLiteral("C_PRNDAS"));
    if (kind == QLatin1String("DAS") && !rt::isBlank(das)) result = rt::alltrim(das);
    if (kind == QLatin1String("FAT") && routedBySeries(s)) {
        if (const SeriesRoute* r = routeOf(s, invoiceLetter)) {
            const QString printer = rt::alltrim(s.text(QString::fromLatin1(r->printer)));
            if (!printer.isEmpty()) result = printer;
        }
    }
    return result;
}

int FAT_COPIE(const QString& invoiceLetter) {
    const Settings s = readRoutes();
    int copies = s.integer(QStringLiteral("C_FATCOP"));
    if (routedBySeries(s)) {
        const SeriesRoute* r = routeOf(s, invoiceLetter);
        if (r && QLatin1String(r->series) == QLatin1String("C_EMIO"))
            copies = s.integer(QStringLiteral("C_FATOLI"));
    }
    return copies;
}

MovementDefaults movementDefaults(const QString& kind, const QString& exciseCode) {
    MovementDefaults d;
    if (configExists()) {
        const Settings s = Settings::read({{QStringLiteral("C_TIPRIC"), blanks(1)},
                                           {QStringLiteral("C_DESRIC"), blanks(50)},
                                           {QStringLiteral("C_CODNAZ"), blanks(10)},
                                           {QStringLiteral("C_DESNAZ"), blanks(50)}});
        d.ATIPRIC = s.text(QStringLiteral("C_TIPRIC"));
        d.ADESRIC = s.text(QStringLiteral("C_DESRIC"));
        if (kind == QLatin1String("C") || kind == QLatin1String("S")) {
            d.ACODNAZ = s.text(QStringLiteral("C_CODNAZ"));
            d.ADESNAZ = s.text(QStringLiteral("C_DESNAZ"));
        }
    }
    const QString layout = rt::alltrim(
        rt::callFunction(QStringLiteral("ACC_TRK"), {rt::Value(rt::alltrim(exciseCode))}).text());
    if (layout == QLatin1String("OLIMOP")) {
        d.LBIO = false;
    } else if (layout == QLatin1String("OLIMDC")) {
        d.LENE2 = d.LBIO = d.LTRIB = d.LREGI = false;
    } else if (layout == QLatin1String("OLLUDA")) {
        d.LENE2 = d.LBIO = d.LREGI = false;
    }
    return d;
}

}  // namespace config
