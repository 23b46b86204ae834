#include <functional>
#include <map>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Registers.h"
#include "runtime/Text.h"

namespace excise {

namespace {

struct Assignment {
    const char* field;
    rt::Value value;
};

// Called on each row about to be rewritten, locked and still holding its stored values.
using BeforeWrite = std::function<void(rt::WorkArea&)>;

// Rewrites the register fields of every row of the table that belongs to the old register.
// Rows are visited in physical order, so that rewriting a key field cannot move a row past
// the scan or bring it back.
bool rewriteRows(const QString& table, const RegisterChange& c,
                 const std::vector<Assignment>& assignments, const BeforeWrite& before = {}) {
    data::Table t(table);
    rt::WorkArea* a = t.area();
    if (!a) return false;
    const int codeField = a->fieldIndex(QStringLiteral("CODACC"));
    const int protoField = a->fieldIndex(QStringLiteral("PROTO"));
    if (codeField < 0 || protoField < 0) return true;
    std::vector<std::pair<int, rt::Value>> writes;
    for (const Assignment& s : assignments) {
        const int i = a->fieldIndex(QString::fromLatin1(s.field));
        if (i >= 0) writes.emplace_back(i, s.value);
    }
    const QString oldCode = rt::alltrim(c.oldCode), oldProto = rt::alltrim(c.oldProtocol);
    auto belongs = [&] {
        return rt::alltrim(a->get(codeField).text()) == oldCode &&
               rt::alltrim(a->get(protoField).text()) == oldProto;
    };
    a->selectTag(0);
    for (a->goTop(); !a->eof(); a->skip(1)) {
        if (!belongs()) continue;
        // A row kept elsewhere stops the change: the register's save is put back whole.
        if (!t.lockRow()) return false;
        // The lock reads the row again: another workstation may have deleted it or moved it
        // to another register since the scan read it.
        if (a->deleted() || !belongs()) {
            a->unlock();
            continue;
        }
        if (before) before(*a);
        for (const auto& [field, value] : writes) a->put(field, value);
        a->commit();
        a->unlock();
    }
    return true;
}

// A movement whose product the register's rewrite changes takes its quantities along, as a
// movement modified by hand does: off the totals of the product it held, onto the new one.
// The moves are summed per product and applied once the rows are written, through one open of
// the products; a book stock moved makes both products take their opening from their latest
// book stock again.
class ProductMoves {
  public:
    explicit ProductMoves(const QString& product)
        : product_(product), trimmed_(rt::alltrim(product)) {}

    // The row as read under its lock, before its product is rewritten.
    void note(rt::WorkArea& a) {
        const QString held = a.get(QStringLiteral("CODENE")).text();
        if (rt::alltrim(held) == trimmed_) return;
        const QString kind = rt::alltrim(a.get(QStringLiteral("MOV")).text());
        const rt::Decimal kg = a.get(QStringLiteral("QTKG")).number();
        const rt::Decimal lt = a.get(QStringLiteral("QTLT")).number();
        add(removed_[rt::alltrim(held)], kind, kg, lt);
        add(added_, kind, kg, lt);
    }

    // false when a product's totals could not be written.
    bool apply() const {
        ProductTotals totals;
        bool done = true;
        for (const auto& [product, sums] : removed_) done = move(totals, 3, product, sums) && done;
        return move(totals, 1, product_, added_) && done;
    }

  private:
    struct Sums {
        rt::Decimal kg[2], lt[2];  // loads, unloads
        bool moved[2] = {false, false};
        bool bookStock = false;
    };

    static void add(Sums& s, const QString& kind, rt::Decimal kg, rt::Decimal lt) {
        if (kind == QLatin1String("G")) {
            s.bookStock = true;
            return;
        }
        const int i = kind == QLatin1String("C") ? 0 : kind == QLatin1String("S") ? 1 : -1;
        if (i < 0) return;
        s.kg[i] += kg;
        s.lt[i] += lt;
        s.moved[i] = true;
    }

    static bool move(ProductTotals& totals, int operation, const QString& product, const Sums& s) {
        using Outcome = ProductTotals::Outcome;
        bool done = true;
        auto post = [&](const char* kind, rt::Decimal kg, rt::Decimal lt) {
            if (totals.apply(operation, QString::fromLatin1(kind), product, kg, lt) ==
                Outcome::Refused)
                done = false;
        };
        if (s.moved[0]) post("C", s.kg[0], s.lt[0]);
        if (s.moved[1]) post("S", s.kg[1], s.lt[1]);
        if (s.bookStock) post("G", {}, {});
        return done;
    }

    QString product_, trimmed_;
    std::map<QString, Sums> removed_;
    Sums added_;
};

}  // namespace

bool cascadeRegister(const RegisterChange& c) {
    const std::vector<Assignment> common = {{"TIPREG", rt::Value(c.TIPREG)},
                                            {"CODACC", rt::Value(c.CODACC)},
                                            {"PROTO", rt::Value(c.PROTO)},
                                            {"ANNO", rt::Value(c.ANNO)},
                                            {"CODENE", rt::Value(c.CODENE)}};
    if (data::tableExists(QStringLiteral("ARTICOLI")) &&
        !rewriteRows(QStringLiteral("ARTICOLI"), c, common))
        return false;
    std::vector<Assignment> movement = common;
    movement.push_back({"STOCK", rt::Value(c.STOCK)});
    movement.push_back({"CODPOS", rt::Value(c.CODPOS)});
    if (data::tableExists(kMovementTable)) {
        ProductMoves moves(c.CODENE);
        if (!rewriteRows(kMovementTable, c, movement,
                         [&moves](rt::WorkArea& a) { moves.note(a); }))
            return false;
        return moves.apply();
    }
    return true;
}

}  // namespace excise
