/*
 * Turns a payment term into a document's instalments. applyTerm copies the term into the block and
 * calls PAG_GENERA. PAG_GENERA writes the four slots that splitInstalments computes, and
 * splitInstalments dates each slot with PAG_SCADE.
 */
#include "accounts/Instalments.h"

#include "runtime/Quotient.h"
#include "runtime/Text.h"

namespace accounts {

InstalmentRules instalmentRules(const PaymentTerm& t) {
    return {{{t.GG1, t.FM1}, {t.GG2, t.FM2}, {t.GG3, t.FM3}, {t.GG4, t.FM4}}};
}

rt::Date PAG_SCADE(rt::Date date, int days, const QString& flag) {
    // A slot whose rule has 0 days gets an empty due date, so it shows no date.
    if (date.isEmpty() || days == 0) return rt::Date();
    rt::Date base = date;
    // For example, 10 March with 30 days and "S" starts from 31 March and falls on 30 April.
    if (flag == QLatin1String("S"))
        base = rt::Date::fromYmd(date.year(), date.month(),
                                 rt::daysInMonth(date.year(), date.month()));
    return base.addDays(days);
}

Instalments splitInstalments(rt::Date date, rt::Decimal total, const InstalmentRules& rules) {
    Instalments split{};
    int withDays[4];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        split[k].due = PAG_SCADE(date, rules[k].days, rules[k].flag);
        // withDays lists the slot indexes that take an amount, in slot order; n ends between 0 and
        // 4.
        if (rules[k].days != 0) withDays[n++] = k;
    }
    if (n == 0) return split;

    const rt::Decimal count = rt::Decimal::fromInt(n);
    // For example, 100.00 over three slots gives a share of 33.33, and the last slot takes 100.00
    // - 66.66 = 33.34.
    rt::Decimal share = rt::divideRounded(total, count, 2);
    // Rounding each share up could leave the last slot below zero (0.02 over four slots gives
    // 0.01 three times): the shares are then cut to the cent instead.
    const rt::Decimal rest = total - share * rt::Decimal::fromInt(n - 1);
    if (rest.sign() * total.sign() < 0) share = (total / count).trunc(2);

    rt::Decimal placed;
    for (int i = 0; i < n - 1; ++i) {
        split[withDays[i]].amount = share;
        placed += share;
    }
    split[withDays[n - 1]].amount = total - placed;
    return split;
}

bool PAG_GENERA(InstalmentBlock& b, rt::Date date, rt::Decimal total,
                const InstalmentRules& rules) {
    const Instalments s = splitInstalments(date, total, rules);
    b.ASCADE1 = s[0].due;
    b.ASCADE2 = s[1].due;
    b.ASCADE3 = s[2].due;
    b.ASCADE4 = s[3].due;
    b.ASCDIMP1 = s[0].amount;
    b.ASCDIMP2 = s[1].amount;
    b.ASCDIMP3 = s[2].amount;
    b.ASCDIMP4 = s[3].amount;
    return true;
}

void applyTerm(InstalmentBlock& b, const PaymentTerm& t, rt::Date date) {
    b.ACODPAG = t.CODPAG;
    b.ADESPAG = t.DESPAG;
    b.ATIPPAG = t.TIPPAG;
    // The term's three bank lines replace the document's only together, and only when all three
    // are blank.
    if (rt::isBlank(b.ABANCA1) && rt::isBlank(b.ABANCA2) && rt::isBlank(b.AIBAN)) {
        b.ABANCA1 = t.BANCA1;
        b.ABANCA2 = t.BANCA2;
        b.AIBAN = t.IBAN;
    }
    b.AGG1 = t.GG1;
    b.AGG2 = t.GG2;
    b.AGG3 = t.GG3;
    b.AGG4 = t.GG4;
    b.AFM1 = t.FM1;
    b.AFM2 = t.FM2;
    b.AFM3 = t.FM3;
    b.AFM4 = t.FM4;
    // The split uses the ATOTFAT already in the block, so the total must be set before a term is
    // applied.
    PAG_GENERA(b, date, b.ATOTFAT, instalmentRules(t));
}

}  // namespace accounts
