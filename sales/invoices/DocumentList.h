#pragma once
#include <QString>
#include <functional>

#include "lists/Brw.h"
#include "lists/Modules.h"

namespace rt {
class WorkArea;
}

// What the lists of the sales documents (invoices, credit notes, transfers) share: the
// pictures of their numbers and amounts, the cells of their columns, the print of the
// document a list stands on, and the registration of their list, print, search and menu
// functions under the list's prefix.
namespace sales {

// The settings' pictures of a document number and of an amount, or their defaults while
// they are not set.
QString documentCodePicture();
QString documentAmountPicture();

using DocumentCell = std::function<QString(const rt::WorkArea& row)>;
// The date in the field, as dates are shown.
DocumentCell documentDateCell(const char* field);
// "12/C": the number in the code picture and its letter, or the number and five blanks when
// there is no letter.
DocumentCell documentNumberCell(const char* numberField, const char* letterField);
// The amount in the amount picture and a blank after it.
DocumentCell documentAmountCell(const char* field);
// The customer's name (DESCLI) after a blank.
DocumentCell documentCustomerCell();

// A text value without the blanks around it (a name in a list print).
rt::Value trimmedValue(const rt::Value& v);

// The document the list stands on, printed by the printing subsystem's function
// (alias, preview), reached by name; a build without it, or an empty list, says so under
// title (nothing: "Nessuna fattura da stampare.").
void printListedDocument(const lists::BrwContext& context, const QString& function, bool preview,
                         const QString& title, const QString& nothing);

// The functions of a document list, registered under its prefix ("FAT_"): the module with
// its record dialog, prefix + "STA" (the list print), "SRC" (the search), "BRW" (the list)
// and "GET" (the menu's: (mode), a new document without a list).
struct DocumentScreens {
    QString prefix;
    bool (*get)(const lists::GetRequest&) = nullptr;
    lists::BrwPrint print;
    lists::BrwSearch search;
    std::function<bool()> browse;
};
void registerDocumentScreens(const DocumentScreens& screens);

}  // namespace sales
