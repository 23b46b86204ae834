/*
 * Saves every invoice header again, in tag-1 order, through FAT_REG, so that its issue rows, their
 * postings and its ledger row are rebuilt from the stored invoice. Around each save, a
 * LineHandover records the excise register lines linked to the invoice's issue rows ("S" plus
 * IDREG) and then hands their state over to the rows written again, pairing old and new rows by
 * position. VER_FATSCA runs the worker inside a GuardedRun over the tables the save writes, after
 * a code and a confirmation, and reports the count and any changed sent lines.
 */
#include "sales/invoices/InvoiceRegeneration.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "config/Settings.h"
#include "data/GuardedRun.h"
#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Energy.h"
#include "parties/Items.h"
#include "runtime/Frame.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceForm.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/invoices/InvoiceScreens.h"
#include "warehouse/Regeneration.h"
#include "warehouse/SentLines.h"

namespace sales {

namespace {

namespace isf = warehouse::issuef;

// The four values that find one header again. All of them are read before any save, because each
// save deletes and appends header rows and would disturb a walk over the open table.
struct InvoiceKey {
    int customer = 0;
    int number = 0;
    QString letter;
    rt::Date date;
};

// A header table that cannot be opened gives no keys, and the worker then finishes at once with
// nothing saved.
std::vector<InvoiceKey> invoiceKeys() {
    std::vector<InvoiceKey> keys;
    data::Table headers(kInvoiceTable);
    if (!headers) return keys;
    headers->selectTag(1);
    headers->forEach([&keys](rt::WorkArea& r) {
        keys.push_back({static_cast<int>(r.get(QStringLiteral("CODCLI")).number().toInt()),
                        static_cast<int>(r.get(QStringLiteral("FATNUM")).number().toInt()),
                        r.get(QStringLiteral("FATLET")).text(),
                        r.get(QStringLiteral("FATDEL")).date()});
    });
    return keys;
}

// "12/A del 01-02-2024"
QString invoiceReference(const InvoiceKey& k) {
    return QString::number(k.number) + invoice::letterSuffix(k.letter) + QStringLiteral(" del ") +
           k.date.toDisplay();
}

// The invoice's issue rows in the order they were written (one per stored line): IDREG and
// item.
std::vector<std::pair<long long, QString>> issueRowsOf(const InvoiceKey& k) {
    // std::sort orders the pairs by IDREG, then by item code, so the n-th entry is the n-th issue
    // row by IDREG.
    std::vector<std::pair<long long, QString>> out;
    DocumentRows s = invoice::issueRows(k.date, k.number, k.customer, k.letter);
    data::Table issues(s.table);
    if (!issues) return out;
    issues->selectTag(s.tag);
    issues->seek(rt::Value(s.seekKey), true);
    for (; !issues->eof() && s.sameKey(*issues); issues->skip())
        if (s.ours(*issues))
            out.emplace_back(issues->get(isf::IDREG).number().toInt(),
                             rt::alltrim(issues->get(isf::CODART).text()));
    std::sort(out.begin(), out.end());
    return out;
}

// For example, IDREG 42 gives "S42", the link text the register lines are looked up by.
QString unloadLink(long long idreg) {
    return QStringLiteral("S") + QString::number(idreg);
}

void interrupted(const QString& why) {
    rt::ui().stop(QStringLiteral("PROCEDURA INTERROTTA !\n") + why, kInvoiceRegenerationTitle);
}

}  // namespace

InvoiceRegeneration regenerateInvoices() {
    InvoiceRegeneration out;
    const std::vector<InvoiceKey> keys = invoiceKeys();
    const config::Settings settings = invoiceSettings();
    std::unique_ptr<rt::MeterBox> meter =
        rt::ui().meterBox(QString::number(keys.size()) + QStringLiteral(" Fatture da verificare"));
    warehouse::LineHandover handover;
    std::size_t position = 0;
    for (const InvoiceKey& k : keys) {
        ++position;
        meter->setText(QStringLiteral("Fattura ") + invoiceReference(k));
        // The meter shows the share already reached: with 4 invoices, the first sets 25 and the
        // last sets 100.
        meter->setPercent(100.0 / static_cast<double>(keys.size()) * static_cast<double>(position));
        // Each invoice starts from a blank buffer with these defaults; FAT_RIE then overwrites
        // them with what the header holds. ARITIMP comes from C_RITIMP, which invoiceSettings
        // defaults to 100.
        InvoiceBuffer b = invoiceModule().blank();
        b.ATIPOFAT = kAccompanyingInvoice;
        b.ADESTIPO = kAccompanyingLabel;
        b.ARITIMP = settings.number(QStringLiteral("C_RITIMP"));
        MOV_X rows;
        {
            data::Table headers(kInvoiceTable);
            // Gone since the list was read (nothing else runs meanwhile): nothing to save.
            if (!headers || !invoice::seekInvoice(*headers, k.date, k.number, k.customer, k.letter))
                continue;
            if (!FAT_RIE(headers.alias(), b, rows)) {
                interrupted(QStringLiteral("La fattura ") + invoiceReference(k) +
                            QString::fromUtf8(" non può essere letta."));
                return out;
            }
        }
        // The label is recomputed from the loaded ATIPOFAT, replacing the default set before
        // loading.
        b.ADESTIPO = invoiceKindLabel(b.ATIPOFAT);

        // What its register lines were given since they were written (sent, numbered).
        const auto before = issueRowsOf(k);
        {
            data::Table lines(excise::kMovementTable);
            for (const auto& [idreg, code] : before)
                handover.rememberIdreg(lines, unloadLink(idreg));
        }
        // Saved as a change with quiet, noPrint and keepDueDates all true, so no message or print
        // question is shown and the due dates are kept. A failed save stops the run, leaving whole
        // false.
        if (!FAT_REG(b, kInvoiceChanged, rows, true, true, true)) {
            interrupted(QStringLiteral("La fattura ") + invoiceReference(k) +
                        QString::fromUtf8(" non è stata salvata."));
            return out;
        }
        ++out.saved;
        // Matched by invoice line: the n-th row written again stands for the n-th row before.
        const auto after = issueRowsOf(k);
        data::Table lines(excise::kMovementTable);
        // Pairing stops at the shorter list. A pair whose item codes differ is skipped, so its
        // register line is not handed over. A handover that fails throws, and the exception leaves
        // the worker.
        for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
            if (before[i].second != after[i].second) continue;
            if (!handover.handOverIdreg(lines, unloadLink(before[i].first),
                                        unloadLink(after[i].first)))
                throw std::runtime_error("riga del registro accise bloccata");
        }
    }
    // Reached only when every key was either saved or found gone. The early returns leave whole
    // false, which makes VER_FATSCA return false without its completion message.
    handover.finish();
    out.changed = handover.changed();
    out.whole = true;
    return out;
}

bool VER_FATSCA(const QStringList& alsoWritten) {
    // The regeneration code and the confirmation come before any window is closed; refusing either
    // changes nothing.
    if (!warehouse::askRegenerationCode(kInvoiceRegenerationTitle)) return false;
    if (!rt::ui().yesNo(QStringLiteral("Confermi Rigenerazione Scarichi da Fatture Emesse ?"),
                        kInvoiceRegenerationTitle))
        return false;
    rt::frame().closeAllChildren();
    data::GuardedRun guard(kInvoiceRegenerationTitle);
    if (!guard) return false;
    // The tables an invoice save writes; the caller adds the customer ledger through alsoWritten.
    QStringList tables = {kInvoiceTable,          kInvoiceLineTable,    warehouse::kIssueTable,
                          excise::kMovementTable, excise::kEnergyTable, parties::kItemTable};
    tables << alsoWritten;
    if (!guard.protect(tables)) return false;
    InvoiceRegeneration result;
    // The guarded run gets result.whole as the worker's outcome; any other result returns false
    // here, and interrupted has already told the user why.
    if (!guard.run([&result] {
            result = regenerateInvoices();
            return result.whole;
        }))
        return false;
    rt::ui().info(QStringLiteral("RIGENERAZIONE SCARICHI DA FATTURE EMESSE COMPLETATA !\n"
                                 "Scarichi da fatture aggiornate: ") +
                      QString::number(result.saved),
                  warehouse::kRegenerationTitle);
    if (!result.changed.isEmpty())
        rt::ui().alert(warehouse::changedSentLinesText(result.changed),
                       warehouse::kRegenerationTitle);
    return true;
}

}  // namespace sales
