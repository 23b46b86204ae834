/*
 * Turns the register's rows, already read and numbered by the caller, into one print's state.
 * collectRegister resets the counters and totals, then lets REGCS_PREC fold the rows dated before
 * AINIZ into the carried loads and unloads while counting them in NPROG. startPage turns that
 * count into the first sheet's number, and REG_DATI numbers the period's rows on from it into
 * REG_X and sorts them for printing. That order matters: REG_DATI must run after REGCS_PREC, or
 * the period's numbers would restart at 1. dasInvoice and DOCFDAS follow an unload's link to its
 * warehouse issue and invoice through the caller's look-ups.
 */
#include <algorithm>
#include <numeric>
#include <string>

#include "config/Settings.h"
#include "excise/movements/RegisterPrint.h"
#include "runtime/Text.h"
#include "xbase/KeyCodec.h"

namespace excise {

namespace {

bool isBook(const QString& kind) {
    return kind == QLatin1String("G");
}
bool isLoad(const QString& kind) {
    return kind == QLatin1String("C");
}
bool isUnload(const QString& kind) {
    return kind == QLatin1String("S");
}

// Val() of a document number, as the stored order reads it.
double documentValue(const QString& number) {
    return xbase::parseNumber(number.toStdString());
}

}  // namespace

CompanySettings readCompanySettings() {
    CompanySettings c;
    // Without a settings file, every company field stays blank and no defaults are read.
    if (!config::configExists()) return c;
    const QStringList names = {"C_RAG1", "C_RAG2", "C_VIA", "C_CITTA", "C_PROV", "C_PIVA", "C_CF"};
    config::Defaults defaults;
    // Each key defaults to an empty string, so a key missing from the file reads blank.
    for (const QString& n : names) defaults.push_back({n, QString()});
    const config::Settings s = config::Settings::read(defaults);
    c.C_RAG1 = s.text(QStringLiteral("C_RAG1"));
    c.C_RAG2 = s.text(QStringLiteral("C_RAG2"));
    c.C_VIA = s.text(QStringLiteral("C_VIA"));
    c.C_CITTA = s.text(QStringLiteral("C_CITTA"));
    c.C_PROV = s.text(QStringLiteral("C_PROV"));
    c.C_PIVA = s.text(QStringLiteral("C_PIVA"));
    c.C_CF = s.text(QStringLiteral("C_CF"));
    return c;
}

bool RegisterPrint::kgRegister() const {
    // The unit is trimmed, so a padded "KG" still counts; any other unit makes a litre register.
    return rt::alltrim(AREGUM) == QLatin1String("KG");
}

void chooseRegister(RegisterPrint& s, const RegisterEntry& e) {
    s.ACODACC = e.CODACC;
    s.ACODTRK = e.CODTRK;
    s.ADESACC = e.label;
    s.AANNO = e.ANNO;
    s.ACODPRT = e.PROTO;
    s.ACODENE = e.CODENE;
    s.ADESENE = e.DESENE;
    s.AREGUM = e.UM;
    s.ADESREG = e.DESACC;
}

// ---- totals and rows -------------------------------------------------------------------

void REGCS_PREC(RegisterPrint& s, const std::vector<RegisterRow>& rows) {
    for (const RegisterRow& r : rows) {
        // Rows on or after AINIZ are left for REG_DATI. The stored order matters because a book
        // stock overwrites what came before it: a load of 100, then a stock of 80, then a load of
        // 20 carry 100.
        if (r.DATAREG >= s.AINIZ) continue;
        if (isBook(r.MOV)) {
            // A book stock resets only the carried loads; the carried unloads keep adding up.
            s.PC_LT = r.QTLA;
            s.PC_15 = r.QTLT;
            s.PC_KG = r.QTKG;
        } else if (isLoad(r.MOV)) {
            s.PC_LT += r.QTLA;
            s.PC_15 += r.QTLT;
            s.PC_KG += r.QTKG;
        } else if (isUnload(r.MOV)) {
            s.PS_LT += r.QTLA;
            s.PS_15 += r.QTLT;
            s.PS_KG += r.QTKG;
        }
        // Every row before the period takes a line number, including a row of none of the three
        // kinds.
        ++s.NPROG;
    }
    // The litre totals are zeroed after the loop, so a KG register carries kg only.
    if (s.kgRegister()) s.PC_LT = s.PC_15 = s.PS_LT = s.PS_15 = rt::Decimal();
}

int startPage(int numbered) {
    // A partly filled sheet is not continued. With 0 lines the print starts on sheet 1, with 26 on
    // sheet 2, and with 27 on sheet 3. A negative count is treated as 0.
    return (std::max(numbered, 0) + 25) / 26 + 1;
}

RegisterLine registerLine(const RegisterRow& r, int number) {
    RegisterLine l;
    l.number = number;
    l.date = r.DATAREG;
    l.kind = r.MOV;
    l.ambientDensity = r.DENSLA;
    l.density15 = r.DENSITA;
    if (isBook(r.MOV)) {
        // A book stock has no party or document, so its documentValue stays 0.
        l.holder = QStringLiteral("GIACENZA AL ") + r.DATAREG.toDisplay();
        l.loadLitres = r.QTLA;
        l.loadKg = r.QTKG;
        l.load15 = r.QTLT;
        return l;
    }
    // Loads and unloads name their party and document. A row of another kind, which no save
    // writes, is shown the same way without quantities rather than hidden: its line number
    // stays in the sequence.
    l.province = r.PROV;
    l.holder = r.DESNOM;
    l.residence = r.CITTA;
    l.documentNumber = r.NUMDOC;
    l.documentDate = r.DATDOC;
    // The numeric document value feeds only the sort key.
    l.documentValue = documentValue(r.NUMDOC);
    if (isLoad(r.MOV)) {
        l.loadLitres = r.QTLA;
        l.loadKg = r.QTKG;
        l.load15 = r.QTLT;
    } else if (isUnload(r.MOV)) {
        l.withdrawal = r.BUONUM;
        l.companyCode = r.CODITTA;
        l.unloadLitres = r.QTLA;
        l.unloadKg = r.QTKG;
        l.unload15 = r.QTLT;
        // An unload posted from an invoice with a DAS shows that DAS and the invoice date.
        if (!rt::isBlank(r.DASNUM)) {
            l.documentNumber = r.DASNUM;
            l.documentDate = r.FATDEL;
        }
    }
    return l;
}

QString registerSortKey(const RegisterLine& l) {
    // The key is the date as dtos text, then the kind letter, then the document value in 8
    // characters and the withdrawal in 5. The fixed widths let plain string comparison order the
    // fields one after another. Because "C" < "G" < "S", a day's loads come before its stocks and
    // its unloads.
    std::string key = l.date.dtos();
    key += l.kind.toStdString();
    key += xbase::formatNumber(l.documentValue, 8, 0);
    key += xbase::formatNumber(double(l.withdrawal), 5, 0);
    return QString::fromStdString(key);
}

void sortRegisterLines(std::vector<RegisterLine>& lines) {
    // Sorting (key, index) pairs computes each key once and moves each line only once.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) keys.emplace_back(registerSortKey(lines[i]), i);
    // Lines with equal keys (two unloads of one document) keep their stored order, so their
    // line numbers still rise down the sheet.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RegisterLine> sorted;
    sorted.reserve(lines.size());
    for (const auto& k : keys) sorted.push_back(std::move(lines[k.second]));
    lines = std::move(sorted);
}

void REG_DATI(RegisterPrint& s, const std::vector<RegisterRow>& rows) {
    auto inPeriod = [&s](const RegisterRow& r) {
        return r.DATAREG >= s.AINIZ && r.DATAREG <= s.AFINE;
    };
    // The reserve adds to REG_X's current size; collectRegister clears REG_X before calling this.
    s.REG_X.reserve(s.REG_X.size() +
                    std::size_t(std::count_if(rows.begin(), rows.end(), inPeriod)));
    for (const RegisterRow& r : rows) {
        if (!inPeriod(r)) continue;
        // Lines are numbered in stored order, before sorting, so a line's number does not follow
        // its printed position.
        ++s.NPROG;
        s.REG_X.push_back(registerLine(r, s.NPROG));
    }
    sortRegisterLines(s.REG_X);
}

void collectRegister(RegisterPrint& s, const std::vector<RegisterRow>& rows) {
    // Every counter, total and line is reset, so one state can serve a second print.
    s.NPROG = 0;
    s.NPAG = 1;
    s.N_RI = 1;
    s.PC_LT = s.PC_15 = s.PC_KG = s.PS_LT = s.PS_15 = s.PS_KG = rt::Decimal();
    s.REG_X.clear();
    s.current = -1;
    REGCS_PREC(s, rows);
    // NPAG can only be set here, once REGCS_PREC has left the count of lines before the period.
    s.NPAG = startPage(s.NPROG);
    REG_DATI(s, rows);
}

// ---- the document of an unload ---------------------------------------------------------

std::optional<DasInvoice> dasInvoice(const QString& link, const DasLookups& lookups) {
    // The issue's number follows the link's letter; a movement entered by hand has no link
    // and points to no issue.
    const long long issueNumber = static_cast<long long>(documentValue(link.mid(1)));
    // mid(1) skips the link's letter. A blank or non-numeric link gives 0, which means no issue,
    // and so does a missing look-up function.
    if (issueNumber <= 0 || !lookups.issue) return std::nullopt;
    const std::optional<WarehouseIssue> issue = lookups.issue(issueNumber);
    // An issue without a customer code cannot key an invoice.
    if (!issue || issue->customer <= 0 || !lookups.invoice) return std::nullopt;
    std::optional<DasInvoice> invoice =
        lookups.invoice(issue->date, issue->number, issue->customer);
    // An invoice without a DAS number counts as none, so the unload keeps its own document.
    if (!invoice || rt::isBlank(invoice->DASNUM)) return std::nullopt;
    return invoice;
}

rt::Value DOCFDAS(const QString& link, int which, const rt::Value& fallback,
                  const DasLookups& lookups) {
    const std::optional<DasInvoice> invoice = dasInvoice(link, lookups);
    if (!invoice) return fallback;
    // Any value of which other than 2 gives the DAS number.
    return which == 2 ? rt::Value(invoice->FATDEL) : rt::Value(invoice->DASNUM);
}

}  // namespace excise
