/*
 * Sets up the browse list of DAS transfers on TRASFER: its columns, its printed list, its search
 * and a button that prints the DAS of the current row. It registers these functions with the
 * document screens under the transfer list prefix. DTA_BRW names DTA_STA and DTA_SRC only by
 * string. DTA_GUI asks for confirmation and then calls DAS_PRINT by name when the installation has
 * it.
 */
#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/DocumentList.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/transfers/Transfer.h"
#include "sales/transfers/TransferScreens.h"

namespace sales {

namespace {

constexpr int kTransferListFont = 24;

lists::BrwColumns transferColumns() {
    return {{QStringLiteral("DAS del"), documentDateCell("FATDEL"), 15, false, 1, "FATDEL"},
            {QStringLiteral("DAS N."), documentNumberCell("FATNUM", "FATLET"), 15, true, 2},
            {QStringLiteral("Valore Merce"), documentAmountCell("TOTFAT"), 15, true, 3, "TOTFAT",
             documentAmountPicture()},
            {QStringLiteral("Cliente"), documentCustomerCell(), 55, false, 4}};
}

// Buttons 5 and 6: the list to the preview, and the DAS of the current transfer.
void transferButtons(const lists::BrwContext& c, std::vector<lists::ListButton>& buttons) {
    // Only buttons 5 and 6 are changed; every other button keeps what the list gave it.
    for (lists::ListButton& b : buttons) {
        if (b.number == 5) {
            b.caption = QStringLiteral("Elenco");
        } else if (b.number == 6) {
            b.caption = QStringLiteral("Stampa DAS");
            b.tooltip = QStringLiteral("Stampa DAS");
            b.barBitmap = QStringLiteral("DAS_BAR");
            // The context is captured by value. The button calls DTA_GUI with preview on, so it
            // prints the row that is current when it is pressed.
            b.run = [c] { DTA_GUI(c, true); };
            b.available = {};
        }
    }
}

}  // namespace

bool DTA_BRW() {
    lists::BrwSpec s;
    s.table = kTransferTable;
    // Tag 1 is the first of the five that DTA_IDX rebuilds, the one paired with the invoice date
    // tag.
    s.tag = 1;
    s.title = QStringLiteral("DAS TRASFERIMENTO");
    s.icon = QStringLiteral("SDTA_ICO");
    s.fontPixels = kTransferListFont;
    s.columns = transferColumns();
    s.prefix = kTransferListPrefix;
    // Both functions are given by name, not by pointer.
    s.printFunction = QStringLiteral("DTA_STA");
    s.searchFunction = QStringLiteral("DTA_SRC");
    s.firstLabel = kTransferSingular;
    s.secondLabel = kTransferSingular;
    s.buttons = transferButtons;
    lists::openBrowseWindow(s);
    return true;
}

// The number column prints FATNUM alone, without the letter, and the goods value column is the one
// marked true at its end.
void DTA_STA(const lists::BrwContext& context, bool preview) {
    // The goods value as stored, with its cents, and summed.
    lists::printFieldColumns(
        context, preview,
        {{QStringLiteral("DAS del"), 9, false, QStringLiteral("FATDEL")},
         {QStringLiteral("DAS N."), 9, true, QStringLiteral("FATNUM"), {}, documentCodePicture()},
         {QStringLiteral("Valore Merce"),
          11,
          true,
          QStringLiteral("TOTFAT"),
          {},
          documentAmountPicture(),
          true},
         {QStringLiteral("Cliente"), 48, false, QStringLiteral("DESCLI"), trimmedValue}});
}

void DTA_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    // Since TRASFER has the fields of FATTURE, the invoice search works unchanged.
    FAT_SRC(context, key);
}

void DTA_GUI(const lists::BrwContext& context, bool preview) {
    if (!context) return;
    const rt::WorkArea* a = rt::area(context->alias);
    // With no open area, or with the area at its end, the user is told and nothing is printed.
    if (!a || a->eof()) {
        rt::ui().alert(QStringLiteral("Nessun DAS Trasferimento da stampare."),
                       QStringLiteral("Stampa DAS Trasferimento"));
        return;
    }
    // The letter is trimmed, and an empty letter drops the slash. For example, number 7 with
    // letter "D " asks "n. 7/D del …", while a blank letter asks "n. 7 del …".
    const QString letter = rt::alltrim(a->get(QStringLiteral("FATLET")).text());
    const QString question =
        QStringLiteral("Stampare DAS Trasferimento n. ") +
        QString::number(a->get(QStringLiteral("FATNUM")).number().toInt()) +
        (letter.isEmpty() ? QString() : QLatin1Char('/') + letter) + QStringLiteral(" del ") +
        a->get(QStringLiteral("FATDEL")).date().toDisplay() + QStringLiteral(" ?");
    if (!rt::ui().yesNo(question, QStringLiteral("Stampa DAS Trasferimento"))) return;
    // A build without the DAS print says so instead of leaving the button silent.
    if (!rt::hasFunction(QStringLiteral("DAS_PRINT"))) {
        rt::ui().alert(QStringLiteral("Stampa non disponibile: la funzione DAS_PRINT non è "
                                      "presente in questa installazione."),
                       QStringLiteral("Stampa DAS Trasferimento"));
        return;
    }
    // The arguments are the area's alias, the preview flag, an empty value and the kind
    // "trasferimento".
    rt::callFunction(QStringLiteral("DAS_PRINT"),
                     {rt::Value(context->alias), rt::Value(preview), rt::Value(),
                      rt::Value(QStringLiteral("trasferimento"))});
    // The grid is refreshed after the print call returns.
    context->refreshGrid();
}

void registerTransferScreens() {
    // Hands DTA_GET, DTA_STA, DTA_SRC and DTA_BRW to the shared document screens under the
    // transfer list prefix.
    registerDocumentScreens({kTransferListPrefix, DTA_GET, DTA_STA, DTA_SRC, DTA_BRW});
}

}  // namespace sales
