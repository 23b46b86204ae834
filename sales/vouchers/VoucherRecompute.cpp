#include <QHash>
#include <vector>

#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Table.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "sales/vouchers/VoucherRecompute.h"
#include "sales/vouchers/Vouchers.h"

namespace sales {

namespace {

const QString kVouchersTitle = QStringLiteral("Buoni Clienti");

// The voucher a withdrawal draws on: its customer and trimmed protocol.
QString drawnVoucherKey(long long customer, const QString& protocol) {
    return QString::number(customer) + QLatin1Char('|') + rt::alltrim(protocol);
}

}  // namespace

bool VER_BUO(const data::Progress& progress) {
    progress.text(QStringLiteral("Verifica Assegnazione Buoni Clienti in corso ..."));
    data::SavesHeld held(data::kSavesBusyText);
    if (!held) {
        progress.skip(kVouchersTitle);
        return false;
    }
    // Both tables open before anything is read or written: one that cannot be opened leaves
    // every voucher as it was.
    data::Table rows;
    if (data::tableExists(kWithdrawalTable)) {
        rows = data::Table(kWithdrawalTable);
        if (!rows) {
            progress.skip(kVouchersTitle);
            return false;
        }
    }
    data::Table vouchers(kVoucherTable);
    if (!vouchers) {
        progress.skip(kVouchersTitle);
        return false;
    }
    progress.percent(33.33);
    // The slotCount of the table (two, or three where the table has them).
    int slotCount = 0;
    while (vouchers->fieldIndex(QStringLiteral("CODART%1").arg(slotCount + 1)) >= 0 &&
           slotCount < 9)
        ++slotCount;
    // The first voucher of each customer and protocol, as a seek on its key finds it.
    QHash<QString, std::uint32_t> first;
    struct Drawn {
        std::vector<QString> items;
        std::vector<rt::Decimal> litres;
    };
    QHash<std::uint32_t, Drawn> drawn;
    vouchers->selectTag(0);
    vouchers->forEach([&](rt::WorkArea& r) {
        const QString key = drawnVoucherKey(r.get(QStringLiteral("CODCLI")).number().toInt(),
                                            r.get(QStringLiteral("CODPROT")).text());
        if (!first.contains(key)) first.insert(key, r.recno());
        Drawn d;
        for (int s = 1; s <= slotCount; ++s) {
            d.items.push_back(rt::alltrim(r.get(QStringLiteral("CODART%1").arg(s)).text()));
            d.litres.push_back(rt::Decimal());
        }
        drawn.insert(r.recno(), std::move(d));
    });
    progress.percent(50);
    // The withdrawals counted as they are read, so the run holds the vouchers only, however
    // many withdrawals there are. One whose item is in no slot of its voucher changes nothing.
    if (rows) {
        rows->selectTag(0);
        rows->forEach([&](rt::WorkArea& r) {
            auto at =
                first.constFind(drawnVoucherKey(r.get(QStringLiteral("CODCLI")).number().toInt(),
                                                r.get(QStringLiteral("CODPROT")).text()));
            if (at == first.constEnd()) return;
            Drawn& d = drawn[*at];
            const QString item = rt::alltrim(r.get(QStringLiteral("CODART")).text());
            for (std::size_t s = 0; s < d.items.size(); ++s)
                if (d.items[s] == item) {
                    d.litres[s] += r.get(QStringLiteral("QTART")).number();
                    break;
                }
        });
    }
    progress.percent(83.33);
    bool whole = true;
    for (auto it = drawn.constBegin(); it != drawn.constEnd(); ++it) {
        vouchers->goTo(it.key());
        if (vouchers->eof()) continue;
        if (!vouchers.lockRow()) {
            whole = false;
            continue;
        }
        for (int s = 1; s <= slotCount; ++s) {
            const rt::Decimal out = it->litres[static_cast<std::size_t>(s - 1)];
            vouchers->put(QStringLiteral("SCALT%1").arg(s), rt::Value(out));
            vouchers->put(
                QStringLiteral("ESILT%1").arg(s),
                rt::Value(vouchers->get(QStringLiteral("CARLT%1").arg(s)).number() - out));
        }
        vouchers->commit();
        vouchers->unlock();
    }
    if (!whole) progress.skip(kVouchersTitle);
    progress.percent(100);
    return whole;
}

void registerVoucherRecompute() {
    data::registerRecomputation(
        QStringLiteral("VER_BUO"), [](const data::Progress& p) { VER_BUO(p); }, kVouchersTitle);
}

}  // namespace sales
