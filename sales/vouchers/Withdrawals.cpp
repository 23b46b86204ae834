/*
 * Keeps a withdrawal, its invoice and its voucher in step. The dialog helpers (voucherProducts,
 * takeVoucherProduct, BUO_QT, MBUO_TOT) fill the buffer and check it against the voucher's slots.
 * loadWithdrawal reads a stored row with its invoice and records what it held in the O… fields and
 * a row stamp. MBUO_REG saves under named locks: it rereads the stored row and vouchers, settles
 * the number, has BUO_FATGEN make or rewrite the invoice, writes or deletes the row, moves the
 * draw between vouchers and commits everything as one DocumentSave. BSRC_DATI goes from an invoice
 * back to its withdrawal.
 */
#include "sales/vouchers/Withdrawals.h"

#include "config/Settings.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "lists/Specs.h"
#include "parties/Items.h"
#include "runtime/Cp850.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/InvoiceParts.h"
#include "sales/invoices/InvoiceSave.h"
#include "sales/invoices/LineLookups.h"
#include "sales/invoices/VatRates.h"
#include "xbase/Table.h"

namespace sales {

namespace {

const QString kLitres = QStringLiteral("@E 999,999.99");

// C_IVACON and C_PULT default to false and are read afresh each time FAT_TOT works out the totals.
config::Settings withdrawalTotalsSettings() {
    return config::Settings::read(
        {{QStringLiteral("C_IVACON"), false}, {QStringLiteral("C_PULT"), false}});
}

// The item of the code (tag 1, trimmed codes equal) in an open of its own; not open when
// there is none.
data::Table findItem(const QString& code) {
    // A blank code or a table that fails to open gives an empty Table, which tests false.
    data::Table items(parties::kItemTable);
    const QString wanted = rt::alltrim(code);
    if (!items || wanted.isEmpty()) return {};
    items->selectTag(1);
    items->seek(rt::Value(wanted));
    // The seek may stop on a following code, hence the comparison of trimmed codes.
    if (items->eof() || rt::alltrim(items->get(parties::itemf::CODART).text()) != wanted) return {};
    return items;
}

// ACODIVA is left unchanged when the item is not found.
void takeItemVat(WithdrawalBuffer& b) {
    if (data::Table item = findItem(b.ACODART))
        b.ACODIVA = static_cast<int>(item->get(parties::itemf::CODIVA).number().toInt());
}

// The energy quantities of the litres withdrawn, worked out afresh from the quantity every
// time: the dialog shows no kilograms or litres, so none typed before may stay behind. They
// start from the densities the withdrawal started from (the stored ones, else the item's last
// known ones); an oil sold by the piece takes its kilograms and litres per package.
void completeQuantities(WithdrawalBuffer& b) {
    // Both densities zero means none have been taken yet. The item's last known ones are looked up
    // once and kept in ODENS15/ODENSAM, so later recomputations reuse them.
    if (b.ODENS15.isZero() && b.ODENSAM.isZero())
        MAG_ULTDEN(rt::alltrim(b.ACODART), b.ODENS15, b.ODENSAM);
    // Kilograms and 15° litres are cleared so that FAT_QTA and DENS_KGLT derive them only from the
    // quantity and these densities.
    b.AQT = b.AQTART;
    b.AQTKG = rt::Decimal();
    b.AQTLT15 = rt::Decimal();
    b.ADENS15 = b.ODENS15;
    b.ADENSAM = b.ODENSAM;
    FAT_QTA(b.ACODART, b, itemTableLookup());
    warehouse::DENS_KGLT(b);
}

// The check of one slot: accepted within the available litres, else the question.
bool slotAccepts(const WithdrawalBuffer& b, const VoucherSlot& slot) {
    // What this withdrawal drew when it opened is added back, since that draw is already inside
    // ASCALT and is given back on save. Example: assigned 1000, delivered 800, opened with 150
    // gives 350 available; 300 passes and 400 asks.
    rt::Decimal available = slot.ACARLT - slot.ASCALT;
    if (!b.OQTART.isZero()) available += b.OQTART;
    if (b.AQTART <= available) return true;
    const QString text =
        QStringLiteral("Attenzione: Hai digitato ") + rt::transform(rt::Value(b.AQTART), kLitres) +
        QString::fromUtf8("\nQuantità disponibile: ") +
        rt::transform(rt::Value(available), kLitres) + QStringLiteral("\nConfermi ugualmente ?");
    // The question defaults to No; a Yes accepts the over-draw.
    return rt::ui().yesNo(text, QStringLiteral("Prodotto: ") + rt::alltrim(b.ACODART), false);
}

// Lock names for DocumentSave. A voucher is named by customer and trimmed protocol, so customer 42
// with "P1  " gives "BUO|42|P1"; a withdrawal also adds its date and number.
QString voucherIdentity(int customer, const QString& protocol) {
    return QStringLiteral("BUO|") + QString::number(customer) + QLatin1Char('|') +
           rt::alltrim(protocol);
}

QString withdrawalIdentity(const rt::Date& date, int number, int customer,
                           const QString& protocol) {
    return QStringLiteral("MBUO|") + QString::fromStdString(date.dtos()) + QLatin1Char('|') +
           QString::number(number) + QLatin1Char('|') + QString::number(customer) +
           QLatin1Char('|') + rt::alltrim(protocol);
}

QString withdrawalReference(const rt::Date& date, int number) {
    return QStringLiteral("n. ") + QString::number(number) + QStringLiteral(" del ") +
           date.toDisplay();
}

QString voucherReference(int customer, const QString& protocol) {
    return QStringLiteral("Il buono del cliente ") + QString::number(customer) +
           QStringLiteral(" protocollo ") + rt::alltrim(protocol);
}

QString notDone(int mode) {
    return (mode == 3 ? QStringLiteral("Il prelievo non è stato cancellato")
                      : QStringLiteral("Il prelievo non è stato salvato")) +
           QString::fromUtf8(": nulla è stato modificato.");
}

// The stored withdrawal of the opened key (tag 9, the protocol compared too); the open stays
// on it. false when it is not there.
bool seekWithdrawal(rt::WorkArea& rows, const rt::Date& date, int number, int customer,
                    const QString& protocol) {
    // The key holds date, number and customer but not the protocol. Rows sharing those three are
    // walked until one's trimmed protocol matches, and the first row outside the three ends the
    // search.
    rows.selectTag(kWithdrawalKeyTag);
    rows.seek(rt::Value(invoiceKey(date, number, customer)), true);
    for (; !rows.eof(); rows.skip()) {
        if (rows.get(QStringLiteral("BUODEL")).date() != date ||
            rows.get(QStringLiteral("BUONUM")).number().toInt() != number ||
            rows.get(QStringLiteral("CODCLI")).number().toInt() != customer)
            return false;
        if (rt::alltrim(rows.get(QStringLiteral("CODPROT")).text()) == rt::alltrim(protocol))
            return true;
    }
    return false;
}

// Highest BUONUM of the customer and protocol in the open MOVBUO (tag 12), + 1; held tells
// whether one of those withdrawals has the number asked about. The rows the saves' journals
// name count too (a withdrawal a save deleted comes back if that save is put back), and while
// a stopped save may have left the tag half-written every row is read without it.
int highestNumberPlusOne(rt::WorkArea& rows, int customer, const QString& protocol, int asked = 0,
                         bool* held = nullptr) {
    const QString wanted = rt::alltrim(protocol);
    int highest = 0;
    auto count = [&](int number) {
        if (held && number == asked) *held = true;
        highest = std::max(highest, number);
    };
    const xbase::Table& t = rows.table();
    const int customerField = rows.fieldIndex(QStringLiteral("CODCLI"));
    const int protocolField = rows.fieldIndex(QStringLiteral("CODPROT"));
    const int numberField = rows.fieldIndex(QStringLiteral("BUONUM"));
    auto fromTag = [&] {
        rows.selectTag(kWithdrawalNumberTag);
        // The seek key is the customer padded to 6 followed by the trimmed protocol, unpadded. It
        // reaches the first row of that customer whose protocol begins with that text.
        rows.seek(rt::Value(rt::padLeft(QString::number(customer), 6) + wanted), true);
        for (; !rows.eof(); rows.skip()) {
            if (rows.get(QStringLiteral("CODCLI")).number().toInt() != customer) break;
            const QString p = rt::alltrim(rows.get(QStringLiteral("CODPROT")).text());
            if (p != wanted) {
                // A longer protocol that begins with the wanted one ("P10" when "P1" is wanted) is
                // stepped over rather than ending the scan. Any other protocol, or another
                // customer, ends it.
                if (p.startsWith(wanted)) continue;
                break;
            }
            count(static_cast<int>(rows.get(QStringLiteral("BUONUM")).number().toInt()));
        }
    };
    // Either fromTag runs, or every raw row is tested with the same customer and protocol match,
    // its CODPROT decoded from CP850. Both feed the same count.
    data::eachRowToCount(t, fromTag, [&](const std::uint8_t* row) {
        if (data::numberAt(t, row, customerField) == customer &&
            rt::alltrim(rt::fromCp850(data::bytesAt(t, row, protocolField))) == wanted)
            count(static_cast<int>(data::numberAt(t, row, numberField)));
    });
    // No row for the pair gives 1. Rows numbered 1, 2 and 5 give 6: gaps are not reused.
    return highest + 1;
}

// What the withdrawal held when its row was read under the lock.
struct StoredDraw {
    int customer = 0;
    QString protocol, product;
    rt::Decimal quantity;
};

// The invoice of the withdrawal, made or rewritten within the withdrawal's save: the number,
// letter and date it took and its DAS number come back into the buffer.
bool BUO_FATGEN(WithdrawalBuffer& b, bool quiet) {
    // Quantities and VAT code are refreshed first so the invoice line matches what the withdrawal
    // stores. The invoice takes the withdrawal's date.
    completeQuantities(b);
    b.AFATDEL = b.ABUODEL;
    takeItemVat(b);
    const MOV_X rows = withdrawalRows(b);
    FAT_TOT(rows, b, vatListRates(), withdrawalTotalsSettings());
    // A withdrawal without an invoice (none made yet, or deleted from the invoices since)
    // gets a new one, never one numbered 0.
    const int mode = b.OFATNUM == 0 ? kInvoiceNew : kInvoiceChanged;
    if (mode == kInvoiceNew) {
        b.AFATNUM = 0;
        // A zero number and a two-space letter leave the numbering to FAT_REG.
        b.AFATLET = QString(2, QLatin1Char(' '));
    }
    // quiet goes to both of FAT_REG's flags. A failure stops MBUO_REG before any withdrawal or
    // voucher row is written.
    const std::optional<InvoiceIdentity> id = FAT_REG(b, mode, rows, quiet, quiet);
    if (!id) return false;
    b.AFATNUM = id->number;
    // The identity FAT_REG returns (number, letter, date) is what the withdrawal row will store.
    b.AFATLET = rt::padRight(rt::alltrim(id->letter), 2);
    b.AFATDEL = id->date;
    data::Table headers(kInvoiceTable);
    // The DAS number is read back from the invoice header. It is left as it was when the header is
    // not found.
    if (headers && invoice::seekInvoice(*headers, b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET))
        b.ADASNUM = rt::padRight(rt::rtrim(headers->get(QStringLiteral("DASNUM")).text()),
                                 withdrawalModule().length("DASNUM"));
    return true;
}

// After the print questions: a DAS number given to the invoice then goes to its withdrawal.
void takeLateDasNumber(const WithdrawalBuffer& b) {
    QString das;
    {
        // The invoice table is closed at the end of this block, before the withdrawal lock is
        // taken.
        data::Table headers(kInvoiceTable);
        if (!headers || !invoice::seekInvoice(*headers, b.AFATDEL, b.AFATNUM, b.ACODCLI, b.AFATLET))
            return;
        das = rt::alltrim(headers->get(QStringLiteral("DASNUM")).text());
    }
    // Nothing to do when the invoice's DAS number equals the one already saved.
    if (das == rt::alltrim(b.ADASNUM)) return;
    data::DocumentSave save(QStringLiteral("Buono prelievo ") +
                            withdrawalReference(b.ABUODEL, b.ABUONUM));
    // Any failure (save, lock, row not found or not lockable) returns without a message, and the
    // withdrawal keeps its previous DAS number.
    if (!save ||
        !save.lock({withdrawalIdentity(b.ABUODEL, b.ABUONUM, b.ACODCLI, b.ACODPROT)},
                   QStringLiteral("Il buono prelievo ") +
                       withdrawalReference(b.ABUODEL, b.ABUONUM) +
                       QString::fromUtf8(" è in uso su un'altra postazione.\nRiprovare ?")))
        return;
    data::Table rows(kWithdrawalTable);
    if (!rows || !seekWithdrawal(*rows, b.ABUODEL, b.ABUONUM, b.ACODCLI, b.ACODPROT) ||
        !rows->lock())
        return;
    rows->put(QStringLiteral("DASNUM"), rt::Value(das));
    rows->commit();
    save.commit();
}

}  // namespace

// One invoice line built from the withdrawal: code padded to 15, description to 50, plus the
// buffer's quantity, price, amount, unit and energy fields.
MOV_X withdrawalRows(const WithdrawalBuffer& b) {
    DocumentRow r = blankRow();
    r.CODART = rt::padRight(rt::alltrim(b.ACODART), 15);
    r.DESART = rt::padRight(rt::rtrim(b.ADESART), 50);
    r.CODIVA = b.ACODIVA;
    r.QT = b.AQTART;
    r.PU = b.APREZZO;
    r.IMPORTO = b.AIMPORTO;
    r.UM = b.AUM;
    r.QTKG = b.AQTKG;
    r.QTLT15 = b.AQTLT15;
    r.DENS15 = b.ADENS15;
    r.DENSAM = b.ADENSAM;
    return {r};
}

bool MBUO_TOT(WithdrawalBuffer& b) {
    // The amount is rounded to cents: 123.45 litres at 1.2345 give 152.399025, stored as 152.40.
    // Quantities, VAT code and invoice totals then follow.
    b.AIMPORTO = (b.AQTART * b.APREZZO).round(2);
    completeQuantities(b);
    takeItemVat(b);
    FAT_TOT(withdrawalRows(b), b, vatListRates(), withdrawalTotalsSettings());
    return true;
}

bool BUO_QT(WithdrawalBuffer& b) {
    // With no product yet the value is accepted and the totals are left alone.
    const QString product = rt::alltrim(b.ACODART);
    if (product.isEmpty()) return true;
    std::optional<bool> accepted;
    {
        data::Table vouchers(kVoucherTable);
        if (vouchers && seekVoucher(*vouchers, b.ACODCLI, b.ACODPROT)) {
            const auto held = voucherSlots(*vouchers);
            // Only the first two slots are checked. A product in neither, or a voucher not found,
            // leaves accepted empty, and the value is refused. If both slots hold the product, the
            // second decides.
            for (std::size_t i = 0; i < 2; ++i)
                if (rt::alltrim(held[i].ACODART) == product) accepted = slotAccepts(b, held[i]);
        }
    }
    // Totals are recomputed whatever the answer, so the dialog shows the amount for the quantity
    // as typed.
    MBUO_TOT(b);
    return accepted.value_or(false);
}

int nextWithdrawalNumber(int customer, const QString& protocol) {
    data::Table rows(kWithdrawalTable);
    // A table that fails to open proposes 1.
    if (!rows) return 1;
    return highestNumberPlusOne(*rows, customer, protocol);
}

std::vector<VoucherProduct> voucherProducts(int customer, const QString& protocol) {
    std::vector<VoucherProduct> out;
    data::Table vouchers(kVoucherTable);
    if (!vouchers || !seekVoucher(*vouchers, customer, protocol)) return out;
    // All three slots are offered. Available is computed as assigned − delivered, not read from
    // ESILT.
    for (const VoucherSlot& s : voucherSlots(*vouchers)) {
        if (rt::alltrim(s.ACODART).isEmpty()) continue;
        out.push_back(
            {rt::alltrim(s.ACODART), rt::rtrim(s.ADESART), s.ACARLT - s.ASCALT, s.ACARLT});
    }
    return out;
}

void takeVoucherProduct(WithdrawalBuffer& b, const VoucherProduct& p) {
    const auto& m = withdrawalModule();
    // Another product: its own last known densities, not the previous one's.
    if (rt::alltrim(b.ACODART) != p.code) {
        b.ODENS15 = b.ODENSAM = rt::Decimal();
        b.ADENS15 = b.ADENSAM = rt::Decimal();
    }
    b.ACODART = rt::padRight(p.code, m.length("CODART"));
    b.ADESART = rt::padRight(p.description, m.length("DESART"));
    b.AQTESI = p.available;
    // Without an item row, the voucher's code and description stay, and unit, VAT, prices and DAS
    // code keep their previous values.
    data::Table item = findItem(p.code);
    if (!item) return;
    b.ACODART =
        rt::padRight(rt::alltrim(item->get(parties::itemf::CODART).text()), m.length("CODART"));
    b.ADESART =
        rt::padRight(rt::rtrim(item->get(parties::itemf::DESART).text()), m.length("DESART"));
    b.AUM = rt::rtrim(item->get(parties::itemf::UM).text());
    b.ACODIVA = static_cast<int>(item->get(parties::itemf::CODIVA).number().toInt());
    b.APRCOS = item->get(parties::itemf::PRCOS).number();
    b.APRVEN = item->get(parties::itemf::PRVEN).number();
    // The price starts at the item's selling price.
    b.APREZZO = b.APRVEN;
    b.ADASENE =
        rt::padRight(rt::alltrim(item->get(parties::itemf::CODNC).text()), m.length("DASENE"));
}

bool loadWithdrawal(const QString& alias, WithdrawalBuffer& b, WithdrawalStamp& stamp) {
    data::Table rows = data::Table::borrowed(alias);
    // Reads the list's own open table at its current row; end of file gives false.
    if (!rows || rows->eof()) return false;
    const int invoiceNumber =
        static_cast<int>(rows->get(QStringLiteral("FATNUM")).number().toInt());
    bool invoiced = false;
    // FAT_RIE reads the invoice into the buffer first. The withdrawal row is loaded after it, so
    // the row's own fields win wherever the two overlap.
    if (invoiceNumber != 0) {
        const rt::Date date = rows->get(QStringLiteral("FATDEL")).date();
        const int customer = static_cast<int>(rows->get(QStringLiteral("CODCLI")).number().toInt());
        const QString letter = rows->get(QStringLiteral("FATLET")).text();
        data::Table headers(kInvoiceTable);
        MOV_X lines;
        if (headers && invoice::seekInvoice(*headers, date, invoiceNumber, customer, letter))
            invoiced = FAT_RIE(headers.alias(), b, lines);
    }
    withdrawalModule().load(b, *rows);
    // The stamp covers this one row. MBUO_REG refuses a change or delete if the row no longer
    // matches it.
    stamp.stamp = data::RowStamp();
    stamp.stamp.add(*rows);
    if (!invoiced) {
        // No invoice to rewrite (never made, or deleted since): the save makes a new one.
        b.OFATNUM = 0;
        b.OFATLET = QString();
        b.OFATDEL = rt::Date();
        b.OSTAMP = data::RowStamp();
    }
    // MBUO_REG seeks and locks the stored row by these O… copies, and slotAccepts adds OQTART
    // back.
    b.ADOCDEL = b.AFATDEL;
    b.OCODCLI = b.ACODCLI;
    b.OCODPROT = b.ACODPROT;
    b.OCODART = b.ACODART;
    b.OQTART = b.AQTART;
    b.ODENS15 = b.ADENS15;
    b.ODENSAM = b.ADENSAM;
    b.OBUONUM = b.ABUONUM;
    b.OBUODEL = b.ABUODEL;
    // AQTESI takes the available litres of the voucher slot holding the product, and is left
    // unchanged when no slot does.
    for (const VoucherProduct& p : voucherProducts(b.ACODCLI, b.ACODPROT))
        if (p.code == rt::alltrim(b.ACODART)) b.AQTESI = p.available;
    return true;
}

void AGG_BUO(rt::WorkArea& voucher, int operation, const QString& product,
             const rt::Decimal& quantity) {
    // Slots 1 and 2 holding the product's trimmed code are updated. Operation 3 takes the quantity
    // off delivered, any other adds it, and ESILT becomes CARLT − SCALT: assigned 1000, delivered
    // 200, adding 150 gives SCALT 350 and ESILT 650. The caller commits.
    const QString code = rt::alltrim(product);
    for (int i = 1; i <= 2; ++i) {
        const QString n = QString::number(i);
        if (rt::alltrim(voucher.get(QStringLiteral("CODART") + n).text()) != code) continue;
        rt::Decimal delivered = voucher.get(QStringLiteral("SCALT") + n).number();
        delivered = operation == 3 ? delivered - quantity : delivered + quantity;
        voucher.put(QStringLiteral("SCALT") + n, rt::Value(delivered));
        voucher.put(QStringLiteral("ESILT") + n,
                    rt::Value(voucher.get(QStringLiteral("CARLT") + n).number() - delivered));
    }
}

bool MBUO_REG(WithdrawalBuffer& b, int mode, const WithdrawalStamp& stamp, bool quiet) {
    // Modes are 1 new, 2 change and 3 delete; any other value is refused before any lock.
    if (mode < 1 || mode > 3) return false;
    const bool isNew = mode == 1;
    data::DocumentSave save(QStringLiteral("Buono prelievo ") +
                            (isNew ? QStringLiteral("nuovo del ") + b.ABUODEL.toDisplay()
                                   : withdrawalReference(b.OBUODEL, b.OBUONUM)) +
                            QStringLiteral(" del cliente ") + QString::number(b.ACODCLI));
    if (!save) return false;
    QStringList identities;
    // Locks the target voucher unless deleting. A change or delete also locks the voucher and row
    // as opened, so both ends of a move between vouchers are held.
    if (mode != 3) identities << voucherIdentity(b.ACODCLI, b.ACODPROT);
    if (!isNew)
        identities << voucherIdentity(b.OCODCLI, b.OCODPROT)
                   << withdrawalIdentity(b.OBUODEL, b.OBUONUM, b.OCODCLI, b.OCODPROT);
    const QString busy =
        voucherReference(b.ACODCLI, b.ACODPROT) + QString::fromUtf8(
                                                      " o il suo prelievo è in uso su un'altra "
                                                      "postazione.\nRiprovare ?");
    auto tellBusy = [mode](const QString& what) {
        rt::ui().stop(what + QString::fromUtf8(" è in uso su un'altra postazione.\n") +
                      notDone(mode) + QString::fromUtf8(" Riprovare più tardi."));
    };
    if (!save.lock(identities, busy)) {
        tellBusy(voucherReference(b.ACODCLI, b.ACODPROT));
        return false;
    }

    // The stored withdrawal, held and compared with what the dialog loaded.
    data::Table stored;
    StoredDraw old;
    if (!isNew) {
        stored = data::Table(kWithdrawalTable);
        if (!stored) return false;
        const QString reference =
            QStringLiteral("Il buono prelievo ") + withdrawalReference(b.OBUODEL, b.OBUONUM);
        // The row is sought by the O… key, because number, date, customer or protocol may have
        // been edited in the dialog.
        if (!seekWithdrawal(*stored, b.OBUODEL, b.OBUONUM, b.OCODCLI, b.OCODPROT)) {
            rt::ui().alert(reference +
                           QString::fromUtf8(" è stato cancellato da un'altra postazione !\n") +
                           notDone(mode));
            return false;
        }
        if (!stored->lock()) {
            tellBusy(reference);
            return false;
        }
        data::RowStamp now;
        now.add(*stored);
        // An empty stamp skips the comparison.
        if (stamp.stamp.rows() > 0 && !(now == stamp.stamp)) {
            rt::ui().alert(reference +
                           QString::fromUtf8(" è stato modificato da un'altra postazione dopo "
                                             "che è stato aperto !\n") +
                           notDone(mode) + QString::fromUtf8(" Riaprirlo per vederlo com'è ora."));
            return false;
        }
        // The draw to give back is read from the stored row under lock, not from the buffer.
        old.customer = static_cast<int>(stored->get(QStringLiteral("CODCLI")).number().toInt());
        old.protocol = stored->get(QStringLiteral("CODPROT")).text();
        old.product = stored->get(QStringLiteral("CODART")).text();
        old.quantity = stored->get(QStringLiteral("QTART")).number();
    }

    // The vouchers, held before anything is written. A voucher gone since does not block a
    // change or a delete; a new withdrawal needs its voucher.
    data::Table newVoucher, oldVoucher;
    // sameVoucher keeps the same voucher row from being opened and locked twice; both the old and
    // the new draw then go through newVoucher.
    const bool sameVoucher = mode == 2 && old.customer == b.ACODCLI &&
                             rt::alltrim(old.protocol) == rt::alltrim(b.ACODPROT);
    if (mode != 3) {
        newVoucher = data::Table(kVoucherTable);
        if (!newVoucher) return false;
        if (seekVoucher(*newVoucher, b.ACODCLI, b.ACODPROT)) {
            if (!newVoucher->lock()) {
                tellBusy(voucherReference(b.ACODCLI, b.ACODPROT));
                return false;
            }
        } else if (isNew) {
            rt::ui().stop(QStringLiteral("Il cliente ") + QString::number(b.ACODCLI) +
                          QLatin1Char(' ') + rt::alltrim(b.ADESCLI) +
                          QStringLiteral(" non ha buoni con protocollo ") +
                          rt::alltrim(b.ACODPROT) + QStringLiteral(" !\n") + notDone(mode));
            return false;
        } else {
            // A change whose voucher is gone drops the new-voucher update and goes on.
            newVoucher = data::Table();
        }
    }
    if (!isNew && !sameVoucher) {
        oldVoucher = data::Table(kVoucherTable);
        if (!oldVoucher) return false;
        // The old voucher is gone, so there is nothing to give back.
        if (!seekVoucher(*oldVoucher, old.customer, old.protocol))
            oldVoucher = data::Table();
        else if (!oldVoucher->lock()) {
            tellBusy(voucherReference(old.customer, old.protocol));
            return false;
        }
    }

    // A new withdrawal keeps the number shown (also after another customer was chosen, for
    // whom it was not drawn), unless another withdrawal of its customer and protocol took it
    // meanwhile: then, under the numbering lock, it takes the next. A number typed by hand
    // stands.
    data::Table appended;
    // proposed keeps the number shown, so the user can be told afterwards if it changed.
    int proposed = b.ABUONUM;
    if (isNew) {
        appended = data::Table(kWithdrawalTable);
        if (!appended) return false;
        // The numbering lock is held from here until after the append, so no other station can
        // take the same number in between.
        if (!appended->table().lockNumbering()) {
            tellBusy(QStringLiteral("L'archivio dei buoni prelievo"));
            return false;
        }
        bool taken = false;
        const int next = highestNumberPlusOne(*appended, b.ACODCLI, b.ACODPROT, b.ABUONUM, &taken);
        // Example: proposed 7, another station saved 7 meanwhile, so the highest is 7 and this
        // withdrawal becomes 8. A number different from APROPOSTO stays even if held, and 0 or
        // less always takes the next.
        if (b.ABUONUM <= 0 || (b.ABUONUM == b.APROPOSTO && taken)) b.ABUONUM = next;
    }
    b.OBUONUM = isNew ? 0 : b.OBUONUM;

    // The invoice is made before the row is written, so the row stores the invoice's number,
    // letter, date and DAS number. A delete does not call it.
    if (mode != 3 && !BUO_FATGEN(b, quiet)) return false;

    completeQuantities(b);
    if (isNew) {
        // A failed append releases the numbering lock before giving up.
        if (!appended->append()) {
            appended->table().unlockNumbering();
            tellBusy(QStringLiteral("L'archivio dei buoni prelievo"));
            return false;
        }
        withdrawalModule().repl(*appended, b);
        appended->commit();
        appended->unlock();
        appended->table().unlockNumbering();
    } else if (mode == 2) {
        withdrawalModule().repl(*stored, b, false);
        stored->commit();
    } else {
        stored->deleteRow();
        stored->commit();
    }

    if (!isNew) {
        // The old draw comes off first, then the new one goes on: within one voucher, old 100 and
        // new 150 add 50 to delivered. A delete only gives back.
        if (sameVoucher && newVoucher)
            AGG_BUO(*newVoucher, 3, old.product, old.quantity);
        else if (oldVoucher)
            AGG_BUO(*oldVoucher, 3, old.product, old.quantity);
        if (oldVoucher) oldVoucher->commit();
    }
    if (mode != 3 && newVoucher) AGG_BUO(*newVoucher, 1, b.ACODART, b.AQTART);
    if (newVoucher) newVoucher->commit();

    // These run through whenDone. The renumbering notice is given only when the number shown was
    // replaced.
    if (isNew && !quiet && proposed > 0 && proposed != b.ABUONUM)
        data::DocumentSave::whenDone([proposed, number = b.ABUONUM] {
            rt::ui().info(QStringLiteral("Il prelievo n. ") + QString::number(proposed) +
                          QString::fromUtf8(" è stato preso da un'altra postazione: il "
                                            "prelievo è stato salvato con il n. ") +
                          QString::number(number) + QStringLiteral("."));
        });
    if (mode != 3 && !quiet)
        data::DocumentSave::whenDone([saved = b] { takeLateDasNumber(saved); });
    save.commit();
    // NOK 2 marks the buffer as saved.
    b.NOK = 2;
    return true;
}

rt::Value BSRC_DATI(int what, int customer, const QString& invoiceNumber,
                    const rt::Date& invoiceDate) {
    // what selects the result: 1 the protocol, 2 the withdrawal number, anything else the company
    // code. Nothing found gives 0 for 2 and an empty string otherwise.
    const rt::Value none = what == 2 ? rt::Value(0) : rt::Value(QString());
    const QString text = rt::alltrim(invoiceNumber);
    // Invoice text such as "12/A" splits into number 12 and letter "A"; without a slash the letter
    // is empty.
    const int slash = text.indexOf(QLatin1Char('/'));
    const int number = static_cast<int>(lists::val(slash < 0 ? text : text.left(slash)));
    const QString letter = slash < 0 ? QString() : rt::alltrim(text.mid(slash + 1));
    data::Table rows(kWithdrawalTable);
    if (!rows) return none;
    rows->selectTag(kWithdrawalInvoiceTag);
    rows->seek(rt::Value(invoiceKey(invoiceDate, number, customer)), true);
    for (; !rows->eof(); rows->skip()) {
        if (rows->get(QStringLiteral("FATDEL")).date() != invoiceDate ||
            rows->get(QStringLiteral("FATNUM")).number().toInt() != number ||
            rows->get(QStringLiteral("CODCLI")).number().toInt() != customer)
            break;
        // The letter is not in the key, so rows of the same date, number and customer are walked
        // until one's trimmed letter matches.
        if (rt::alltrim(rows->get(QStringLiteral("FATLET")).text()) != letter) continue;
        if (what == 1) return rt::Value(rt::alltrim(rows->get(QStringLiteral("CODPROT")).text()));
        if (what == 2) return rt::Value(rows->get(QStringLiteral("BUONUM")).number().toInt());
        return rt::Value(rt::alltrim(rows->get(QStringLiteral("CODITTA")).text()));
    }
    return none;
}

}  // namespace sales
