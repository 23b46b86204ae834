/*
 * Turns a document reference (its kind, number, letter and date) into short display texts, each
 * function wording it in its own way. The reference comes from the current ledger or schedule row,
 * which gives an empty reference past the last row, or from script arguments through refArgs.
 * Numbers go through refNumber and letters through slashLetter. registerLedgerTexts exposes six of
 * the functions to scripts under their own names.
 */
#include "accounts/LedgerTexts.h"

#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace accounts {

namespace {

// A number below 10 keeps a leading zero in every reference of the ledgers.
QString refNumber(long long number, const QString& wide, const QString& small) {
    // Only 0 to 9 take the small picture; negative numbers take the wide one.
    return rt::transform(rt::Value(number), number >= 0 && number < 10 ? small : wide);
}

QString slashLetter(const DocumentRef& ref) {
    const QString letter = rt::alltrim(ref.letter);
    // A blank or empty letter adds nothing; "A" adds "/A".
    return letter.isEmpty() ? QString() : QLatin1Char('/') + letter;
}

// Number (in "@E 9,999,999", not trimmed), letter and date of an open item or summary line.
QString itemTail(const DocumentRef& ref) {
    return refNumber(ref.number, QStringLiteral("@E 9,999,999"), QStringLiteral("@E 9,999,909")) +
           slashLetter(ref) + QStringLiteral(" del ") + ref.date.toDisplay();
}

DocumentRef refOf(const rt::WorkArea& row, const char* kindField) {
    DocumentRef r;
    // Past the last row, the reference is empty.
    if (row.eof()) return r;
    // The caller names the kind field: DOCTIPO in the ledgers, DOCTIP in the schedules.
    r.kind = rt::alltrim(row.get(QString::fromLatin1(kindField)).text());
    r.number = row.get(QStringLiteral("DOCNUM")).number().toInt();
    r.letter = rt::alltrim(row.get(QStringLiteral("DOCLET")).text());
    r.date = row.get(QStringLiteral("DOCDEL")).date();
    return r;
}

DocumentRef refArgs(const rt::Args& a) {
    DocumentRef r;
    if (a.size() > 0) r.kind = rt::alltrim(a[0].text());
    if (a.size() > 1)
        r.number = a[1].isNumber() ? a[1].number().toInt() : rt::alltrim(a[1].text()).toLongLong();
    if (a.size() > 2) r.letter = a[2].text();
    // A fourth argument that is not a date leaves the date empty.
    if (a.size() > 3 && a[3].isDate()) r.date = a[3].date();
    return r;
}

}  // namespace

DocumentRef ledgerRef(const rt::WorkArea& row) {
    return refOf(row, "DOCTIPO");
}

DocumentRef scheduleRef(const rt::WorkArea& row) {
    return refOf(row, "DOCTIP");
}

QString MOV_INF(const DocumentRef& ref) {
    QString text;
    const QString kind = rt::alltrim(ref.kind);
    if (!kind.isEmpty()) text = kind + QLatin1Char(' ');
    // Number and letter appear only with a nonzero number. Example: kind "F", number 12, letter
    // "A" and a date give "F 12/A del " followed by the date.
    if (ref.number != 0)
        text += rt::alltrim(
            refNumber(ref.number, QStringLiteral("999999999"), QStringLiteral("999999909")) +
            slashLetter(ref));
    if (!ref.date.isEmpty()) text += QStringLiteral(" del ") + ref.date.toDisplay();
    return rt::alltrim(text);
}

QString MOV_INF(const rt::WorkArea& row) {
    return row.eof() ? QString() : MOV_INF(ledgerRef(row));
}

QString INF_PAP(const DocumentRef& ref) {
    const QString kind = rt::alltrim(ref.kind);
    if (kind == QLatin1String("F")) return QStringLiteral("Fattura N. ") + itemTail(ref);
    if (kind == QLatin1String("N")) return QStringLiteral("Nota Cred. ") + itemTail(ref);
    // Every kind other than F and N reads as a collection.
    return QStringLiteral("Incasso");
}

QString INF_RCL(const DocumentRef& ref) {
    const QString kind = rt::alltrim(ref.kind);
    if (kind == QLatin1String("F")) return QStringLiteral("Fatt. N. ") + itemTail(ref);
    if (kind == QLatin1String("N")) return QStringLiteral("N.C. N. ") + itemTail(ref);
    return {};
}

QString FINF_PAP(const DocumentRef& ref) {
    // Takes the untrimmed first character, or a blank when there is none, with no space before the
    // number.
    const QString kind = ref.kind.left(1);
    return (kind.isEmpty() ? QStringLiteral(" ") : kind) + itemTail(ref);
}

QString INF_RFO(const DocumentRef& ref) {
    const QString kind = rt::alltrim(ref.kind);
    if (kind.isEmpty()) return {};
    if (kind == QLatin1String("F")) return QStringLiteral("Fatt. N. ") + itemTail(ref);
    if (kind == QLatin1String("N")) return QStringLiteral("N.C. N. ") + itemTail(ref);
    // Any other kind comes straight before the number, with no space between them.
    return kind + itemTail(ref);
}

QString SCAD_RIF(const DocumentRef& ref) {
    const QString kind = rt::alltrim(ref.kind);
    QString text;
    if (kind == QLatin1String("F"))
        text = QStringLiteral("Fattura N. ");
    else if (kind == QLatin1String("A"))
        text = QStringLiteral("Nota Add. N. ");
    else if (kind == QLatin1String("N"))
        text = QStringLiteral("Nota Cred. N. ");
    else
        text = kind + QLatin1Char(' ');
    // Unlike MOV_INF, the letter is added even when the number is 0.
    if (ref.number != 0)
        text +=
            rt::alltrim(refNumber(ref.number, QStringLiteral("999999999"), QStringLiteral("09")));
    text += slashLetter(ref);
    if (!ref.date.isEmpty()) text += QStringLiteral(" del ") + ref.date.toDisplay();
    return rt::alltrim(text);
}

QString SCAD_RIF(const rt::WorkArea& row) {
    return row.eof() ? QString() : SCAD_RIF(scheduleRef(row));
}

void registerLedgerTexts() {
    const struct {
        const char* name;
        QString (*text)(const DocumentRef&);
    } texts[] = {{"MOV_INF", MOV_INF},   {"INF_PAP", INF_PAP}, {"INF_RCL", INF_RCL},
                 {"FINF_PAP", FINF_PAP}, {"INF_RFO", INF_RFO}, {"SCAD_RIF", SCAD_RIF}};
    // Each function is registered under its own name and takes up to four arguments through
    // refArgs.
    for (const auto& t : texts)
        rt::registerFunction(QString::fromLatin1(t.name), [text = t.text](const rt::Args& a) {
            return rt::Value(text(refArgs(a)));
        });
}

}  // namespace accounts
