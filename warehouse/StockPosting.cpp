/*
 * Posts one movement of one item onto that item's stock counters, then hands it to the register
 * mirror when the movement carries a register number. StockPoster uses the caller's open ARTICOLI
 * when one is given. Otherwise it opens ARTICOLI, and the movement table, at first use and keeps
 * them open, so one poster serves a whole run of postings. AGG_ART, AGG_REGACC and GIA_UNICA each
 * build a poster for a single call. post runs the counters first and skips the mirror when the
 * item's lock was refused.
 */
#include "warehouse/StockPosting.h"

#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Quotient.h"
#include "runtime/Ui.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace warehouse {

namespace f = parties::itemf;
using rt::Decimal;

namespace {

// A cost or amount counts only when it is supplied and not zero: both nullopt and 0 leave the
// stored value alone.
bool given(const std::optional<Decimal>& v) {
    return v && !v->isZero();
}

// Last dates only move forward; an empty stored date takes any date given.
void moveForward(rt::WorkArea& item, const QString& field, const rt::Date& date) {
    // An empty date given keeps the stored date, so a caller that passes no date changes nothing.
    // A stored 10 March against a given 5 March also stays 10 March.
    if (date.isEmpty()) return;
    const rt::Date stored = item.get(field).date();
    if (stored.isEmpty() || date > stored) item.put(field, rt::Value(date));
}

}  // namespace

StockPoster::StockPoster(data::Table* items) : callerItems_(items) {}

StockPoster::~StockPoster() = default;

// The caller's table wins when given; otherwise ARTICOLI is opened at the first call and kept for
// the poster's whole life.
rt::WorkArea* StockPoster::items() {
    if (callerItems_) return callerItems_->area();
    if (!ownItems_) ownItems_ = data::Table(parties::kItemTable);
    return ownItems_.area();
}

// The movement keys are registered just before the first open of the movement table, once per
// poster.
rt::WorkArea* StockPoster::lines() {
    if (!lines_) {
        excise::registerMovementKeys();
        lines_ = data::Table(excise::kMovementTable);
    }
    return lines_.area();
}

// Returns true also when nothing was posted (item missing or unknown operation kind); false only
// when the row lock was refused.
bool StockPoster::postCounters(const Posting& p) {
    rt::WorkArea* a = items();
    if (!a) return false;
    const QString code = rt::alltrim(p.code);
    // The seek may stop on another row, so only an exact match of trimmed codes counts; any other
    // row means a missing item, which posts nothing and still succeeds.
    a->selectTag(1);
    a->seek(rt::Value(code));
    if (a->eof() || rt::alltrim(a->get(f::CODART).text()) != code) return true;
    // The lock goes through the same table items() used, so it covers the row just found.
    data::Table& handle = callerItems_ ? *callerItems_ : ownItems_;
    // A refused lock stops the save this posting belongs to: the row is never left without
    // its counters.
    if (!handle.lockRow()) return false;

    const QString op = rt::alltrim(p.op);
    const bool plus = op.endsWith(QLatin1Char('+'));
    const QChar kind = op.isEmpty() ? QChar() : op.at(0);
    const QString& counter = kind == QLatin1Char('I')   ? f::INIQT
                             : kind == QLatin1Char('C') ? f::CARQT
                                                        : f::SCAQT;
    // An unknown kind writes nothing, but it still releases the lock taken above and reports
    // success.
    if (kind != QLatin1Char('I') && kind != QLatin1Char('C') && kind != QLatin1Char('S')) {
        a->unlock();
        return true;
    }
    auto number = [a](const QString& field) { return a->get(field).number(); };
    a->put(counter, rt::Value(plus ? number(counter) + p.qty : number(counter) - p.qty));
    // Weight and volume per unit are recomputed only on a plus posting that carries both kg and
    // lt15. For example, 1200 kg over 1500 units gives a KGCF of 0.800, to three decimals.
    if (plus && p.kg && p.lt15) {
        a->put(f::KGCF, rt::Value(rt::divideRounded(*p.kg, p.qty, 3)));
        a->put(f::LTCF, rt::Value(rt::divideRounded(*p.lt15, p.qty, 3)));
    }
    if (kind != QLatin1Char('S')) {
        if (plus && given(p.cost)) a->put(f::PRCOS, rt::Value(*p.cost));
        // The amount is added or taken back like the quantity. MEDCOS divides it by INIQT+CARQT to
        // four decimals, so an amount of 300 over 100 opening plus 50 loaded gives 2.0000.
        if (given(p.amount)) {
            const Decimal amount =
                plus ? number(f::IMPCOS) + *p.amount : number(f::IMPCOS) - *p.amount;
            a->put(f::IMPCOS, rt::Value(amount));
            // The divisor as the counters stand after this posting.
            a->put(f::MEDCOS,
                   rt::Value(rt::divideRounded(amount, number(f::INIQT) + number(f::CARQT), 4)));
        }
    }
    // Last-load and last-issue dates follow only plus postings of their own kind, so taking back a
    // movement never moves them.
    if (plus && kind == QLatin1Char('C')) moveForward(*a, f::ULTCAR, p.lastLoad);
    if (plus && kind == QLatin1Char('S')) moveForward(*a, f::ULTSCA, p.lastIssue);
    // The commit comes before the unlock, so the counters are written while the row is still held.
    a->commit();
    a->unlock();
    return true;
}

bool StockPoster::post(const Posting& p, const PostingContext& context) {
    // A refused lock returns before the mirror, so no register line is written for counters that
    // were not posted.
    if (!postCounters(p)) return false;
    // The mirror runs also when the item is missing: it finds no register then.
    if (p.idreg > 0 && !mirror(p, context)) return false;
    return true;
}

// Only shows the alert under the program title; putting the row back is left to the caller.
void alertNotPosted() {
    rt::ui().alert(QString::fromUtf8("Il magazzino o il registro accise dell'articolo è in uso "
                                     "su un'altra postazione !\nIl movimento non è stato "
                                     "salvato."),
                   rt::PRG_TIT);
}

// A fresh poster per call: its opens and looked-up descriptions last this one posting only, where
// a run would keep one StockPoster.
bool AGG_ART(data::Table* items, const Posting& p, const PostingContext& context) {
    StockPoster poster(items);
    return poster.post(p, context);
}

bool AGG_REGACC(const Posting& p, const PostingContext& context) {
    StockPoster poster;
    return poster.mirror(p, context);
}

bool GIA_UNICA(const excise::MovementBuffer& prepared) {
    StockPoster poster;
    return poster.rebuildBookStock(prepared);
}

}  // namespace warehouse
