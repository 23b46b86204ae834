#include <QDir>

#include "config/Settings.h"
#include "data/Table.h"
#include "excise/telematic/Handover.h"
#include "excise/telematic/Receipts.h"
#include "excise/telematic/TransmissionNumber.h"
#include "runtime/Globals.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

// The IE818 file of one report of receipt, from the button of the report list.
namespace excise {

namespace {

bool confirmSentAgain() {
    return rt::ui().yesNo(QStringLiteral("ATTENZIONE: IL MOVIMENTO E' STATO GIA' TRASMESSO !\n\n"
                                         "CONTINUARE LA GENERAZIONE DEL TRACCIATO ?"),
                          rt::PRG_TIT, false);
}

}  // namespace

QString TRK_DAARAP(const QString& alias, rt::Date today) {
    data::Table t = data::Table::borrowed(alias);
    if (!t || t->eof()) return {};
    const int track = t->fieldIndex(QStringLiteral("TRACK"));
    if (t->get(track).logical() && !confirmSentAgain()) return {};
    // The row is held while its file is written: the report is marked sent together with the
    // file, and nobody changes it in between.
    if (!t.lockRow()) return {};
    const ReceiptReport report = receiptOf(*t);
    QString path;
    if (checkItemNumber(report.PROGARC)) {
        const int proposed = proposedTransmission();
        if (const std::optional<Transmission> number = takeTransmission(proposed, proposed)) {
            path = writeIe818File(report, config::Settings::read(), today, number->number);
            if (path.isEmpty()) giveBackTransmission(*number);
        }
    }
    if (!path.isEmpty()) {
        t->put(track, rt::Value(true));
        t->commit();
    }
    t->unlock();
    return path;
}

void TRK_818(const lists::Context& context) {
    if (!shell::OPE_ALLOWED() || !context) return;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area || area->eof()) return;
    const QString path = TRK_DAARAP(context->alias, rt::Date::today());
    if (path.isEmpty()) return;
    context->refreshGrid();  // the report shows as sent
    rt::ui().info(QStringLiteral("TRACCIATO TELEMATICO IE818 GENERATO CON SUCCESSO.\n\n"
                                 "Il file del tracciato è stato creato in ") +
                      QDir::toNativeSeparators(path) + QStringLiteral("\n\n"),
                  QStringLiteral("Tracciato Telematico IE818 "));
    OPEN_FIRMA(path);
}

}  // namespace excise
