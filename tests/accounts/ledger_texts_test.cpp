/*
 * Checks the ledger and schedule reference-text functions, each called by name with a document's
 * kind, number, letter and date. Every case's output is compared with the exact text expected.
 * registerLedgerTexts must run before the loop so that callFunctionOn can resolve the names.
 */
#include <gtest/gtest.h>

#include "accounts/LedgerTexts.h"
#include "runtime/Registry.h"

namespace test {
namespace {

using accounts::DocumentRef;

rt::Date textDay(int y, int m, int d) {
    return rt::Date::fromYmd(y, m, d);
}

// Every reference text of the ledgers and schedules over the same documents: an invoice, a
// number below 10 with its letter, a credit note, a debit note, a receipt with no reference
// and a kind of its own.
TEST(LedgerTexts, EveryReferenceTextOfOneDocument) {
    const DocumentRef invoice{"F", 12, "A", textDay(2024, 1, 15)};
    const DocumentRef small{"F", 5, "A", textDay(2024, 1, 15)};
    const DocumentRef credit{"N", 1234, "", textDay(2024, 2, 1)};
    // Kind "A" gets "Incasso" from INF_PAP, like the receipt, but a text of its own from INF_RFO
    // and SCAD_RIF.
    const DocumentRef debit{"A", 7, "", textDay(2025, 1, 15)};
    // An empty kind, number 0 and empty date give an empty text from every function except
    // INF_PAP, which writes "Incasso".
    const DocumentRef receipt{"", 0, "", rt::Date()};
    // With no date, MOV_INF and SCAD_RIF drop the " del ..." part and write "R 03/B".
    const DocumentRef other{"R", 3, "B", rt::Date()};
    // The cases show numbers below 10 padded to two digits ("05", "07"). The INF_ and FINF_ texts
    // group 1234 as "1.234", while MOV_INF and SCAD_RIF keep "1234".
    const struct {
        const char* name;
        DocumentRef ref;
        QString text;
    } cases[] = {
        {"MOV_INF", invoice, "F 12/A del 15-01-2024"},
        {"MOV_INF", small, "F 05/A del 15-01-2024"},
        {"MOV_INF", credit, "N 1234 del 01-02-2024"},
        {"MOV_INF", receipt, ""},
        {"MOV_INF", other, "R 03/B"},
        {"INF_PAP", invoice, "Fattura N.        12/A del 15-01-2024"},
        {"INF_PAP", small, "Fattura N.        05/A del 15-01-2024"},
        {"INF_PAP", credit, "Nota Cred.     1.234 del 01-02-2024"},
        {"INF_PAP", receipt, "Incasso"},
        {"INF_PAP", debit, "Incasso"},
        {"INF_RCL", invoice, "Fatt. N.        12/A del 15-01-2024"},
        {"INF_RCL", credit, "N.C. N.     1.234 del 01-02-2024"},
        {"INF_RCL", receipt, ""},
        {"FINF_PAP", invoice, "F       12/A del 15-01-2024"},
        {"FINF_PAP", credit, "N    1.234 del 01-02-2024"},
        {"INF_RFO", invoice, "Fatt. N.        12/A del 15-01-2024"},
        {"INF_RFO", debit, "A       07 del 15-01-2025"},
        {"INF_RFO", receipt, ""},
        {"SCAD_RIF", {"F", 12, "", textDay(2025, 1, 15)}, "Fattura N. 12 del 15-01-2025"},
        {"SCAD_RIF", {"F", 7, "", textDay(2025, 1, 15)}, "Fattura N. 07 del 15-01-2025"},
        {"SCAD_RIF", small, "Fattura N. 05/A del 15-01-2024"},
        {"SCAD_RIF", debit, "Nota Add. N. 07 del 15-01-2025"},
        {"SCAD_RIF", credit, "Nota Cred. N. 1234 del 01-02-2024"},
        {"SCAD_RIF", other, "R 03/B"},
        {"SCAD_RIF", receipt, ""},
    };
    accounts::registerLedgerTexts();
    for (const auto& c : cases) {
        rt::Args a{rt::Value(c.ref.kind), rt::Value(c.ref.number), rt::Value(c.ref.letter),
                   rt::Value(c.ref.date)};
        // On failure the message names the function, kind and number, since the same document
        // appears under several functions.
        EXPECT_EQ(rt::callFunctionOn(QString::fromLatin1(c.name), a).text(), c.text)
            << c.name << " " << c.ref.kind.toStdString() << c.ref.number;
    }
}

}  // namespace
}  // namespace test
