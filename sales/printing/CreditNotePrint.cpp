#include "sales/printing/CreditNotePrint.h"

#include "print/TPrinter.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "sales/notes/CreditNoteSave.h"
#include "sales/printing/PositionedPrint.h"

namespace sales {

namespace {

// A value passed by name counts as given unless it is empty as the xBase EMPTY() sees it.
bool givenNoteValue(const rt::Value& v) {
    if (v.isEmpty()) return false;
    if (v.isText()) return !rt::isBlank(v.text());
    if (v.isNumber()) return !v.number().isZero();
    if (v.isLogical()) return v.logical();
    if (v.isDate()) return !v.date().isEmpty();
    return true;
}

}  // namespace

DocumentPrint creditNotePrintState(const CreditNoteBuffer& note, const MOV_X& rows) {
    DocumentPrint state;
    InvoiceBuffer& d = state.doc;
    d = invoiceModule().blank();
    // No invoice kind, company code, kilograms or packages on a note.
    d.ATIPOFAT = QStringLiteral(" ");
    static_cast<DocumentTotals&>(d) = note;
    d.ATOTKG = d.ATOTCOL = rt::Decimal();
    d.ATOTRIT = rt::Decimal();
    d.ATOTFAT = note.ATOTNOT;
    d.AFATNUM = note.ANOTNUM;
    d.AFATLET = note.ANOTLET;
    d.AFATDEL = note.ANOTDEL;
    d.ANOTEFAT = note.ANOTENOT;
    d.ACODPAG = note.ACODPAG;
    d.ADESPAG = note.ADESPAG;
    d.ABANCA1 = note.ABANCA1;
    d.ABANCA2 = note.ABANCA2;
    d.AIBAN = note.AIBAN;
    d.ACODAGE = note.ACODAGE;
    d.ADESAGE = note.ADESAGE;
    d.ACODCLI = note.ACODCLI;
    d.ADESCLI = note.ADESCLI;
    d.ADESAGG = note.ADESAGG;
    d.AVIA = note.AVIA;
    d.ACITTA = note.ACITTA;
    d.APROV = note.APROV;
    d.ACAP = note.ACAP;
    d.APIVA = note.APIVA;
    d.ACODFISC = note.ACODFISC;
    d.ATELEFONO = note.ATELEFONO;
    d.AFAX = note.AFAX;
    d.ACELL = note.ACELL;
    // A note's rows carry no unit, kilograms, litres or densities.
    setDetailLines(state, rows);
    return state;
}

bool NOT_PRINT(const QString& alias, bool preview, std::optional<int> copies) {
    CreditNoteBuffer note = creditNoteModule().blank();
    MOV_X rows;
    if (!NOT_RIE(alias, note, rows)) return false;
    DocumentPrint state = creditNotePrintState(note, rows);
    state.settings = readDocumentPrintSettings();

    // A damaged positioned layout stops the print with its message before the job opens.
    const bool positioned = !state.settings.C_FATSTD && state.settings.C_FATPER;
    if (positioned && !preparePositioned(state, kCreditNoteKind)) return false;

    // The system's default printer: a note has no printer of its own.
    std::shared_ptr<print::TPrinter> printer =
        print::PRINTBEGIN(QStringLiteral("Nota Credito"), false, preview, rt::Value());
    if (!printer || !printer->hDC()) {
        print::PRINTEND();
        return false;
    }
    if (copies) printer->SetCopies(*copies);
    if (preview) printer->SetCopies(1);
    setPageGrid(*printer, state);
    state.NPAG = 1;
    if (positioned)
        DOC_PRS(*printer, state, kCreditNoteKind);
    else
        DOC_STD(*printer, state, kCreditNoteKind);
    print::PRINTEND();
    return true;
}

void registerCreditNotePrint() {
    rt::registerFunction(QStringLiteral("NOT_PRINT"), [](const rt::Args& a) {
        const QString alias = a.empty() ? QString() : a[0].text();
        const bool preview = a.size() > 1 && givenNoteValue(a[1]);
        std::optional<int> copies;
        if (a.size() > 2 && a[2].isNumber() && !a[2].number().isZero())
            copies = int(a[2].number().toInt());
        return rt::Value(NOT_PRINT(alias, preview, copies));
    });
}

}  // namespace sales
