#include <QFile>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "data/TableAccess.h"
#include "parties/Items.h"
#include "runtime/Cp850.h"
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

// Item codes as stored, looked up by the bytes of a row without copying them.
struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const {
        return std::hash<std::string_view>{}(code);
    }
};

std::string_view withoutBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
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
    // Every opening row is read at each opening-row save: each costs its code's lookup and the
    // numbers it adds, read from the row's bytes. Many rows share a few items: each item is
    // sought once, and its group kept by its code.
    std::unordered_map<std::string, std::optional<std::size_t>, CodeHash, std::equal_to<>> groupOf;
    if (data::tableExists(kOpeningStockTable)) {
        data::Table t(kOpeningStockTable);
        // Without its opening rows the rebuild would take every book stock away: it stops, and
        // the open has told why.
        if (!t) return false;
        const int code = t->fieldIndex(QStringLiteral("CODART"));
        const int qty = t->fieldIndex(QStringLiteral("QT"));
        const int lt = t->fieldIndex(QStringLiteral("DASLT"));
        const int kg = t->fieldIndex(QStringLiteral("DASKG"));
        const int d15 = t->fieldIndex(QStringLiteral("DENSITA"));
        const int dam = t->fieldIndex(QStringLiteral("DENSLA"));
        const xbase::Table& row = t->table();
        auto number = [&row](int field) { return Decimal::parseOrZero(row.fieldBytes(field)); };
        t->forEach([&](rt::WorkArea&) {
            const std::string_view item = withoutBlanks(row.fieldBytes(code));
            auto known = groupOf.find(item);
            if (known == groupOf.end()) {
                std::optional<std::size_t> at;
                if (const std::optional<ItemLink> link = findLink(rt::fromCp850(item))) {
                    const QString key = registerKey(link->CODACC, link->PROTO);
                    auto g = std::find_if(groups.begin(), groups.end(),
                                          [&key](const Group& x) { return x.key == key; });
                    if (g == groups.end()) g = groups.insert(groups.end(), Group{key, *link});
                    at = static_cast<std::size_t>(g - groups.begin());
                }
                known = groupOf.emplace(std::string(item), at).first;
            }
            if (!known->second) return;
            Group& g = groups[*known->second];
            g.qty += number(qty);
            g.lt15 += number(lt);
            g.kg += number(kg);
            // The first row's densities, which the group keeps when it has no other.
            if (g.rows++ == 0) {
                g.dens15 = number(d15);
                g.densAmb = number(dam);
            }
        });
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
