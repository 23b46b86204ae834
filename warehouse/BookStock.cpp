#include <QFile>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "data/TableAccess.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Quotient.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/StockPosting.h"
#include "xbase/File.h"

namespace warehouse {

using excise::MovementBuffer;
using rt::Decimal;

namespace {

// The byte of MOVIME.DBF that a rebuild of the book stocks holds exclusively: below the
// open-mode byte and the row and append bytes of both lock schemes, so it meets no other lock.
constexpr std::uint64_t kBookStockRebuildLock = 0x3FFFFFFE;

const QString kNotUpdated =
    QStringLiteral("\nLe giacenze contabili dei registri non sono state aggiornate.");

// Holds the rebuild's byte for its scope; waits for another workstation's rebuild as long as
// the retry clock allows.
class RebuildHold {
  public:
    RebuildHold() {
        try {
            file_ = xbase::File::openIfExists(data::tablePath(excise::kMovementTable),
                                              xbase::File::Mode::ReadWrite);
        } catch (...) {
            return;
        }
        if (!file_.isOpen()) return;
        const data::RetryClock& clock = data::retryClock();
        auto now = [&clock] {
            if (clock.now) return clock.now();
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        };
        const std::chrono::milliseconds start = now();
        while (
            !(held_ = file_.tryLock(kBookStockRebuildLock, 1, xbase::File::LockType::Exclusive))) {
            if (now() - start > clock.window) break;
            if (clock.sleep)
                clock.sleep(clock.pause);
            else
                std::this_thread::sleep_for(clock.pause);
        }
    }
    ~RebuildHold() {
        if (held_) file_.unlock(kBookStockRebuildLock, 1);
    }
    bool held() const { return held_; }

  private:
    xbase::File file_;
    bool held_ = false;
};

struct OpeningRow {
    QString code;
    Decimal qty, lt15, kg, dens15, densAmb;
};

std::vector<OpeningRow> openingRows() {
    std::vector<OpeningRow> rows;
    if (!data::tableExists(kOpeningStockTable)) return rows;
    data::Table t(kOpeningStockTable);
    if (!t) return rows;
    const int code = t->fieldIndex(QStringLiteral("CODART"));
    const int qty = t->fieldIndex(QStringLiteral("QT"));
    const int lt = t->fieldIndex(QStringLiteral("DASLT"));
    const int kg = t->fieldIndex(QStringLiteral("DASKG"));
    const int d15 = t->fieldIndex(QStringLiteral("DENSITA"));
    const int dam = t->fieldIndex(QStringLiteral("DENSLA"));
    t->forEach([&](rt::WorkArea& r) {
        rows.push_back({r.get(code).text(), r.get(qty).number(), r.get(lt).number(),
                        r.get(kg).number(), r.get(d15).number(), r.get(dam).number()});
    });
    return rows;
}

QString registerKey(const QString& code, const QString& proto) {
    return rt::rtrim(code) + QLatin1Char('\x1f') + rt::rtrim(proto);
}

}  // namespace

bool StockPoster::rebuildBookStock(const MovementBuffer& prepared) {
    RebuildHold hold;
    if (!hold.held()) {
        rt::ui().alert(QStringLiteral("Le giacenze contabili sono in ricostruzione su un'altra "
                                      "postazione !") +
                           kNotUpdated,
                       rt::PRG_TIT);
        return false;
    }

    struct Group {
        QString key;
        ItemLink link;
        Decimal qty, lt15, kg, dens15, densAmb;
        int rows = 0;
    };
    std::vector<Group> groups;
    // Many opening rows share a few items: each item is sought once.
    QHash<QString, std::optional<ItemLink>> links;
    for (const OpeningRow& row : openingRows()) {
        const QString code = rt::alltrim(row.code);
        auto known = links.constFind(code);
        if (known == links.constEnd()) known = links.insert(code, findLink(code));
        const std::optional<ItemLink>& link = *known;
        if (!link) continue;
        const QString key = registerKey(link->CODACC, link->PROTO);
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&key](const Group& x) { return x.key == key; });
        if (g == groups.end()) g = groups.insert(groups.end(), Group{key, *link});
        g->qty += row.qty;
        g->lt15 += row.lt15;
        g->kg += row.kg;
        if (g->rows++ == 0) {
            g->dens15 = row.dens15;
            g->densAmb = row.densAmb;
        }
    }

    // The lines to replace, each held under its lock through an open of its own before any
    // is touched: a line another workstation keeps stops the rebuild with every register as
    // it was, so no book stock ever counts twice.
    rt::WorkArea* all = lines();
    if (!all) return false;
    std::vector<std::uint32_t> targets;
    {
        const int kind = all->fieldIndex(QStringLiteral("MOV"));
        const int code = all->fieldIndex(QStringLiteral("CODACC"));
        const int proto = all->fieldIndex(QStringLiteral("PROTO"));
        const int idreg = all->fieldIndex(QStringLiteral("IDREG"));
        all->forEach([&](rt::WorkArea& r) {
            if (rt::alltrim(r.get(kind).text()) != QLatin1String("G")) return;
            const QString key = registerKey(r.get(code).text(), r.get(proto).text());
            const bool rebuilt = std::any_of(groups.begin(), groups.end(),
                                             [&key](const Group& g) { return g.key == key; });
            if (rebuilt || rt::alltrim(r.get(idreg).text()).startsWith(QLatin1Char('I')))
                targets.push_back(r.recno());
        });
    }
    std::vector<data::Table> held;
    held.reserve(targets.size());
    for (std::uint32_t recno : targets) {
        data::Table t(excise::kMovementTable);
        if (t) t->goTo(recno);
        if (!t || t->eof() || !t.lockRow()) {
            rt::ui().alert(
                QStringLiteral("Una giacenza contabile è occupata da un altro utente !") +
                    kNotUpdated,
                rt::PRG_TIT);
            return false;
        }
        // Deleted meanwhile by another workstation: nothing left to replace.
        if (t->deleted()) continue;
        held.push_back(std::move(t));
    }
    for (data::Table& t : held) {
        MovementBuffer b;
        b.AMOV = QStringLiteral("G");
        if (!excise::GIA_REG(lists::RecordMode::Delete,
                             excise::movementSaveContext(QStringLiteral("G"), t.alias()), true, b))
            return false;
    }
    held.clear();

    bool allSaved = true;
    for (const Group& g : groups) {
        MovementBuffer b = prepared;
        fillRegister(b, g.link);
        b.AMOV = QStringLiteral("G");
        b.AQTLA = g.qty;
        b.AQTLT = g.lt15;
        b.AQTKG = g.kg;
        // One row keeps its densities; several give those of their sums.
        b.ADENSITA = g.rows == 1 ? g.dens15 : rt::divideRounded(g.kg, g.lt15, 4);
        b.ADENSLA = g.rows == 1 ? g.densAmb : rt::divideRounded(g.kg, g.qty, 4);
        if (rt::alltrim(b.AUM).toUpper() == QLatin1String("KG"))
            b.AQTLA = b.AQTLT = b.ADENSITA = b.ADENSLA = Decimal();
        if (!saveLine(b)) allSaved = false;
    }
    return allSaved;
}

}  // namespace warehouse
