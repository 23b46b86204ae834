#include "sales/printing/InvoicePrint.h"

#include "config/Catalogue.h"
#include "config/Helpers.h"
#include "data/Table.h"
#include "parties/PartyPickers.h"
#include "print/TPrinter.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/VatRates.h"
#include "sales/printing/DocumentPrint.h"

namespace sales {

namespace {

DocumentRow documentRow(const InvoiceLineBuffer& l) {
    DocumentRow r;
    r.CODART = l.ACODART;
    r.DESART = l.ADESART;
    r.CODIVA = l.ACODIVA;
    r.QT = l.AQT;
    r.PU = l.APU;
    r.IMPORTO = l.AIMP;
    r.UM = l.AUM;
    r.QTKG = l.ADASKG;
    r.QTLT15 = l.ADASLT;
    r.DENS15 = l.ADENSITA;
    r.DENSAM = l.ADENSLA;
    return r;
}

// A value passed by name counts as given unless it is empty as the xBase EMPTY() sees it:
// nothing, blanks, 0, false or an empty date.
bool givenValue(const rt::Value& v) {
    if (v.isEmpty()) return false;
    if (v.isText()) return !rt::isBlank(v.text());
    if (v.isNumber()) return !v.number().isZero();
    if (v.isLogical()) return v.logical();
    if (v.isDate()) return !v.date().isEmpty();
    return true;
}

}  // namespace

bool loadInvoiceForPrint(const QString& alias, InvoiceBuffer& buffer, MOV_X& rows) {
    data::Table head = data::Table::borrowed(alias);
    if (!head || head->eof()) return false;
    InvoiceBuffer b = buffer;
    invoiceModule().load(b, *head);
    b.ASRCPAG = rt::padLeft(QString::number(b.ACODPAG), 5);
    b.OFATDEL = b.AFATDEL;
    b.OFATNUM = b.AFATNUM;
    b.OFATLET = b.AFATLET;
    b.OCODCLI = b.ACODCLI;

    data::Table lines(kInvoiceLineTable);
    if (!lines) return false;
    lines->selectTag(1);
    MOV_X loaded;
    const QString letter = rt::alltrim(b.AFATLET);
    lines->seek(rt::Value(invoiceKey(b.AFATDEL, b.AFATNUM, b.ACODCLI)), false);
    for (; !lines->eof(); lines->skip()) {
        InvoiceLineBuffer l;
        invoiceLineModule().load(l, *lines);
        if (l.AFATDEL != b.AFATDEL || l.AFATNUM != b.AFATNUM || l.ACODCLI != b.ACODCLI) break;
        // Two series may share a number on one day: a line belongs to its own letter.
        if (rt::alltrim(l.AFATLET) != letter) continue;
        loaded.push_back(documentRow(l));
    }
    FAT_TOT(loaded, b, vatListRates(), config::readCatalogue());
    buffer = std::move(b);
    rows.insert(rows.end(), loaded.begin(), loaded.end());
    return true;
}

bool printInvoice(InvoiceBuffer buffer, const MOV_X& rows, bool preview,
                  std::optional<int> copies) {
    DocumentPrint state;
    // Only invoices carry the customer's company code on paper.
    buffer.ACODITTA = parties::SRC_CODITTA(buffer.ACODCLI);
    state.doc = std::move(buffer);
    setDetailLines(state, rows);
    state.settings = readDocumentPrintSettings();

    const QString letter = state.doc.AFATLET;
    std::shared_ptr<print::TPrinter> printer =
        print::PRINTBEGIN(QStringLiteral("Fattura"), false, preview,
                          rt::Value(config::PRN_NAME(QStringLiteral("FAT"), letter)));
    if (!printer || !printer->hDC()) {
        print::PRINTEND();
        return false;
    }
    printer->SetCopies(copies ? *copies : config::FAT_COPIE(letter));
    if (preview) printer->SetCopies(1);
    setPageGrid(*printer, state);
    state.NPAG = 1;
    // The positioned layout is a module of its own; until it draws, a document set to it
    // prints on the fixed layout rather than as an empty job.
    if (state.settings.C_FATSTD || state.settings.C_FATPER) DOC_STD(*printer, state, kInvoiceKind);
    print::PRINTEND();
    return true;
}

bool FAT_PRINT(const QString& alias, bool preview, std::optional<int> copies) {
    InvoiceBuffer buffer = invoiceModule().blank();
    MOV_X rows;
    if (!loadInvoiceForPrint(alias, buffer, rows)) return false;
    return printInvoice(std::move(buffer), rows, preview, copies);
}

void registerInvoicePrint() {
    rt::registerFunction(QStringLiteral("FAT_PRINT"), [](const rt::Args& a) {
        const QString alias = a.empty() ? QString() : a[0].text();
        const bool preview = a.size() > 1 && givenValue(a[1]);
        std::optional<int> copies;
        if (a.size() > 2 && a[2].isNumber() && !a[2].number().isZero())
            copies = int(a[2].number().toInt());
        return rt::Value(FAT_PRINT(alias, preview, copies));
    });
}

}  // namespace sales
