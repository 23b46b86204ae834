/*
 * Sets up the credit-note list screen and the handlers it calls. NOT_BRW fills a browse spec
 * (table, columns, prefix, handler names, button hook) and opens the window. NOT_STA prints the
 * listed notes, NOT_SRC reuses the invoices' search, and NOT_GUI prints the current note.
 * registerCreditNoteScreens hands the list prefix and these handlers to the shared document-screen
 * registry.
 */
#include "lists/Brw.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/DocumentList.h"
#include "sales/invoices/InvoiceScreens.h"
#include "sales/notes/CreditNoteScreens.h"

namespace sales {

namespace {

constexpr int kCreditNoteListFont = 24;

lists::BrwColumns creditNoteColumns() {
    return {{QStringLiteral("N.C. del"), documentDateCell("NOTDEL"), 15, false, 1, "NOTDEL"},
            {QStringLiteral("N.C. N."), documentNumberCell("NOTNUM", "NOTLET"), 15, true, 2},
            {QStringLiteral("Totale N.C."), documentAmountCell("TOTNOT"), 15, true, 3, "TOTNOT",
             documentAmountPicture()},
            {QStringLiteral("Cliente"), documentCustomerCell(), 55, false, 4}};
}

// Edits the shared document button bar in place. Button 5 is only renamed. Button 6 becomes a
// print of the current note, and its run calls NOT_GUI with preview true, so that button never
// asks before printing.
void creditNoteButtons(const lists::BrwContext& c, std::vector<lists::ListButton>& buttons) {
    for (lists::ListButton& b : buttons) {
        if (b.number == 5) b.caption = QStringLiteral("Elenco");
        if (b.number != 6) continue;
        b.caption = QStringLiteral("Stampa");
        b.tooltip = QStringLiteral("Stampa ") + c->singular;
        b.barBitmap = QStringLiteral("NOT_BAR");
        b.run = [c] { NOT_GUI(c, true); };
        b.available = {};
    }
    // The bar ends with the note's print: no DAS for a note.
    std::erase_if(buttons, [](const lists::ListButton& b) { return b.number == 7; });
}

}  // namespace

// Always returns true, whatever openBrowseWindow does.
bool NOT_BRW() {
    lists::BrwSpec s;
    s.table = kCreditNoteTable;
    s.tag = 1;
    s.title = QStringLiteral("NOTE CREDITO");
    s.icon = QStringLiteral("SNOT_ICO");
    s.fontPixels = kCreditNoteListFont;
    s.columns = creditNoteColumns();
    s.prefix = kCreditNoteListPrefix;
    s.printFunction = QStringLiteral("NOT_STA");
    s.searchFunction = QStringLiteral("NOT_SRC");
    s.firstLabel = kCreditNoteSingular;
    s.secondLabel = kCreditNotePlural;
    s.buttons = creditNoteButtons;
    lists::openBrowseWindow(s);
    return true;
}

// The column widths differ from the screen's. Only the total column has the last flag set.
void NOT_STA(const lists::BrwContext& context, bool preview) {
    // The stored total as a value, cents and all, and summed as such.
    lists::printFieldColumns(
        context, preview,
        {{QStringLiteral("N.C. del"), 9, false, QStringLiteral("NOTDEL")},
         {QStringLiteral("N.C. N."), 9, true, QStringLiteral("NOTNUM"), {}, documentCodePicture()},
         {QStringLiteral("Totale N.C."),
          11,
          true,
          QStringLiteral("TOTNOT"),
          {},
          documentAmountPicture(),
          true},
         {QStringLiteral("Cliente"), 48, false, QStringLiteral("DESCLI"), trimmedValue}});
}

void NOT_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    // The invoices' search: the context names the notes, their tags are numbered alike.
    FAT_SRC(context, key);
}

// A null context does nothing. With no preview argument, the user is asked first and a yes prints
// without preview. An explicit true or false skips the question.
void NOT_GUI(const lists::BrwContext& context, std::optional<bool> preview) {
    if (!context) return;
    if (!preview && !rt::ui().yesNo(QStringLiteral("Stampare Nota Credito ?"), kCreditNoteSingular))
        return;
    printListedDocument(context, QStringLiteral("NOT_PRINT"), preview.value_or(false),
                        kCreditNoteSingular,
                        QStringLiteral("Nessuna nota di credito da stampare."));
}

void registerCreditNoteScreens() {
    registerDocumentScreens({kCreditNoteListPrefix, NOT_GET, NOT_STA, NOT_SRC, NOT_BRW});
}

}  // namespace sales
