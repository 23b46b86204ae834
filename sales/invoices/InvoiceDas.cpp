#include "config/Settings.h"
#include "data/Table.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/invoices/InvoiceSave.h"
#include "tables/Series.h"

namespace sales {

namespace {

// The next DAS number, taken for good: from the series the user picks when there are
// several (the picker is offered twice), else from the first one. nullopt when no number
// was taken: no series, the picker closed twice, or the series table busy or full.
std::optional<tables::SeriesNumber> takeInvoiceDasNumber() {
    const QString das = QStringLiteral("S");
    if (tables::NEMI_DAS() > 1) {
        tables::SeriesResult picked = tables::EMI_SELE(das);
        if (!picked.found()) picked = tables::EMI_SELE(das);
        if (!picked.found() || picked.value().row <= 0) return std::nullopt;
        const tables::SeriesResult taken = tables::EMI_SELE(das, picked.value().row);
        if (!taken.found()) return std::nullopt;
        return taken.value();
    }
    const tables::SeriesResult taken = tables::EMI_PRG(das, true);
    if (!taken.found()) return std::nullopt;
    return taken.value();
}

QString dasNumberText(qint64 number, const QString& letter) {
    return QString::number(number) + invoice::letterSuffix(letter);
}

}  // namespace

bool ASSEGNA_DAS(int customer, const rt::Date& date, int number, const QString& letter) {
    if (!config::setting(QStringLiteral("C_ASSDAS"), rt::Value(false)).logical()) return true;
    {
        data::Table headers(kInvoiceTable);
        if (!headers || !invoice::seekInvoice(*headers, date, number, customer, letter))
            return true;
        if (!rt::isBlank(headers->get(QStringLiteral("DASNUM")).text())) return true;
    }
    // The series table is opened exclusive for the take: no invoice row is held meanwhile.
    const std::optional<tables::SeriesNumber> das = takeInvoiceDasNumber();
    if (!das) return true;
    const QString dasText = dasNumberText(das->number, das->letter);
    data::Table headers(kInvoiceTable);
    if (!headers || !invoice::seekInvoice(*headers, date, number, customer, letter)) return true;
    // A refused lock leaves the invoice without a DAS number, and says nothing more.
    if (!headers.lockRow()) return true;
    if (!rt::isBlank(headers->get(QStringLiteral("DASNUM")).text())) {
        headers->unlock();  // another workstation gave it one meanwhile
        return true;
    }
    headers->put(QStringLiteral("DASNUM"), rt::Value(dasText));
    headers->commit();
    headers->unlock();
    rt::ui().info(QStringLiteral("Fattura n. ") + dasNumberText(number, letter) +
                  QStringLiteral(" del ") + date.toDisplay() + QStringLiteral("\n\n") +
                  QStringLiteral("NUMERO DI DAS ASSEGNATO: ") + dasText);
    return true;
}

}  // namespace sales
