/*
 * Cell makers and helpers for the browse lists of sales documents. Each cell maker returns a
 * closure that formats one field of the current record of a work area. The field names are
 * captured by value, so the closure outlives the strings it was made from. The pictures fall back
 * to fixed defaults when PC_COD or PC_IMP is empty. registerDocumentScreens publishes one document
 * kind's module, print, search, browse and edit functions under its prefix.
 */
#include "sales/invoices/DocumentList.h"

#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace sales {

QString documentCodePicture() {
    return rt::PC_COD.isEmpty() ? QStringLiteral("@E 999,999") : rt::PC_COD;
}

QString documentAmountPicture() {
    return rt::PC_IMP.isEmpty() ? QStringLiteral("@E 99,999,999.99") : rt::PC_IMP;
}

DocumentCell documentDateCell(const char* field) {
    return [name = QString::fromLatin1(field)](const rt::WorkArea& r) {
        return r.get(name).date().toDisplay();
    };
}

DocumentCell documentNumberCell(const char* numberField, const char* letterField) {
    return [number = QString::fromLatin1(numberField),
            letter = QString::fromLatin1(letterField)](const rt::WorkArea& r) {
        // Without a letter, five blanks follow the number in place of "/" and a letter. With a
        // letter, "/B" is appended unpadded, so the cell grows with the letter's length.
        const QString n = rt::transformWhole(r.get(number), documentCodePicture());
        const QString l = rt::alltrim(r.get(letter).text());
        return l.isEmpty() ? n + QString(5, QLatin1Char(' ')) : n + QLatin1Char('/') + l;
    };
}

DocumentCell documentAmountCell(const char* field) {
    return [name = QString::fromLatin1(field)](const rt::WorkArea& r) {
        // The trailing blank separates the amount from the next column.
        return rt::transformWhole(r.get(name), documentAmountPicture()) + QLatin1Char(' ');
    };
}

DocumentCell documentCustomerCell() {
    return [](const rt::WorkArea& r) {
        return QLatin1Char(' ') + r.get(QStringLiteral("DESCLI")).text();
    };
}

rt::Value trimmedValue(const rt::Value& v) {
    return rt::Value(rt::alltrim(v.text()));
}

void printListedDocument(const lists::BrwContext& context, const QString& function, bool preview,
                         const QString& title, const QString& nothing) {
    // When the print function is not registered, the operator is told its name and nothing is
    // printed.
    if (!rt::hasFunction(function)) {
        rt::ui().alert(QStringLiteral("Stampa non disponibile: la funzione ") + function +
                           QStringLiteral(" non è presente in questa installazione."),
                       title);
        return;
    }
    const rt::WorkArea* a = rt::area(context->alias);
    // When the list's work area is missing or past its last record, the caller's "nothing" message
    // is shown instead.
    if (!a || a->eof()) {
        rt::ui().alert(nothing, title);
        return;
    }
    rt::callFunction(function, {rt::Value(context->alias), rt::Value(preview)});
    // The grid is redrawn after printing.
    context->refreshGrid();
}

void registerDocumentScreens(const DocumentScreens& s) {
    lists::registerModule({.prefix = s.prefix, .get = s.get});
    lists::registerBrwPrint(s.prefix + QStringLiteral("STA"), s.print);
    lists::registerBrwSearch(s.prefix + QStringLiteral("SRC"), s.search);
    rt::registerFunction(s.prefix + QStringLiteral("BRW"),
                         [browse = s.browse](const rt::Args&) { return rt::Value(browse()); });
    // GET takes the mode's number as its first argument, and mode 1 when called without arguments.
    rt::registerFunction(s.prefix + QStringLiteral("GET"), [get = s.get](const rt::Args& a) {
        lists::GetRequest request;
        request.mode = lists::recordMode(a.empty() ? 1 : static_cast<int>(a[0].number().toInt()));
        return rt::Value(get(request));
    });
}

}  // namespace sales
