/*
 * Prints the inventory of items in stock, either from the live item table or, for a past date,
 * from a temporary copy recounted to that date. INV_ART collects the period, date and group in a
 * dialog and hands them to INV2_ART. For a date, INV2_ART takes a lock shared across workstations,
 * runs GEN_TEMP, runs the recount named VER_ART, then opens the copy. printInventory gathers the
 * qualifying rows into an in-memory array, and the report's columns read that array through
 * callbacks. The lock is held until the list has been printed.
 */
#include "warehouse/Inventory.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <vector>

#include "data/Drivers.h"
#include "data/Table.h"
#include "data/TempTables.h"
#include "lists/Dialogs.h"
#include "lists/Period.h"
#include "parties/Items.h"
#include "print/Rpt.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "warehouse/RegisterFilter.h"
#include "xbase/Error.h"
#include "xbase/File.h"

namespace warehouse {

namespace {

const QString kInventoryName = QStringLiteral("Inventario Magazzino");
// The name of the dated copy, which is opened only after GEN_TEMP and the recount have both
// succeeded.
const QString kInventoryCopy = QStringLiteral("T_ARTICO");

// One inventory at a date at a time, on every workstation: byte 0 of T_ARTICO.LCK beside the
// tables, held from the copy of the items to the end of the list. An open-file-description
// lock: a workstation that stops never leaves it behind.
class InventoryLock {
  public:
    // Only a lock that was actually taken is released, so a failed acquire leaves nothing to undo.
    ~InventoryLock() {
        if (held_) file_.unlock(0, 1);
    }
    // The lock file is created on first use. tryLock does not wait, so a second dated inventory
    // fails at once instead of queuing. Any xbase error while opening, creating or locking counts
    // as not held.
    bool acquire() {
        const std::string path =
            QFile::encodeName(QDir(rt::PRG_ARC).filePath(QStringLiteral("T_ARTICO.LCK")))
                .toStdString();
        try {
            file_ = xbase::File::openIfExists(path, xbase::File::Mode::ReadWrite);
            if (!file_.isOpen()) file_ = xbase::File::create(path);
            held_ = file_.tryLock(0, 1, xbase::File::LockType::Exclusive);
        } catch (const xbase::Error&) {
            held_ = false;
        }
        return held_;
    }

  private:
    xbase::File file_;
    bool held_ = false;
};

// Fuels take types C and A, oils take O and others take Z. All, or any other group number, takes
// every type. The caller passes the type already trimmed.
bool inventoryGroupHas(int group, const QString& type) {
    switch (group) {
        case InventoryRequest::Fuels:
            return type == QLatin1String("C") || type == QLatin1String("A");
        case InventoryRequest::Oils:
            return type == QLatin1String("O");
        case InventoryRequest::Others:
            return type == QLatin1String("Z");
        default:
            return true;
    }
}

// Each callback holds the shared array, so the column reads whichever row the report has made
// current.
void inventoryColumn(const std::shared_ptr<print::ArraySource>& source, std::size_t field,
                     const QString& title, int size, const QString& picture = {},
                     bool total = false) {
    addPrintColumn({title}, size,
                   {print::ValueCb([source, field] { return source->field(field); })}, picture,
                   total, !picture.isEmpty());
}

void inventoryTextColumn(const std::shared_ptr<print::ArraySource>& source, std::size_t field,
                         const QString& title, int size) {
    addPrintTextColumn({title}, size,
                       {print::ValueCb([source, field] { return source->field(field); })});
}

// The list of the items with stock, from the open table, in description order.
bool printInventory(data::Table& items, const InventoryRequest& r) {
    std::vector<std::vector<rt::Value>> rows;
    // Tag 2 gives the description order. Rows are copied in that order because the report walks
    // the array afterwards, not the table.
    items->selectTag(2);
    for (items->goTop(); !items->eof(); items->skip()) {
        const rt::WorkArea& a = *items;
        if (!inventoryGroupHas(r.group, rt::alltrim(a.get(parties::itemf::TIPART).text())))
            continue;
        const rt::Decimal stock = parties::ESI_QT(a);
        // Only a stock of exactly zero is skipped; a negative stock is still listed.
        if (stock.isZero()) continue;
        // The order of these eight values is the field index each column below uses, 0 to 7.
        rows.push_back({a.get(parties::itemf::CODART), a.get(parties::itemf::DESART),
                        a.get(parties::itemf::UM), rt::Value(stock), rt::Value(parties::ESI_KG(a)),
                        rt::Value(parties::ESI_LT(a)), a.get(QStringLiteral("PRCOS")),
                        rt::Value(parties::ESI_IMP(a))});
    }
    auto source = std::make_shared<print::ArraySource>(std::move(rows));
    print::RPTBEGIN(registerReportSpec(inventoryTitle(r), kInventoryName, true));
    inventoryColumn(source, 0, QStringLiteral("Codice"), 14);
    inventoryTextColumn(source, 1, QStringLiteral("Descrizione"), 40);
    inventoryColumn(source, 2, QStringLiteral("U.M."), 3);
    inventoryColumn(source, 3, QStringLiteral("Giacenza"), 11, rt::PC_QTA, true);
    inventoryColumn(source, 4, QStringLiteral("Giacenza KG."), 11, rt::PC_QTA, true);
    inventoryColumn(source, 5, QStringLiteral("Giacenza LT."), 11, rt::PC_QTA, true);
    inventoryColumn(source, 6, QStringLiteral("Pr.Costo"), 8, rt::PC_PU);
    inventoryColumn(source, 7, QStringLiteral("Importo"), 11, rt::PC_QTA, true);
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // With no report or no output device, nothing is shown and the caller gets false.
    if (!report || !report->hasDevice()) return false;
    report->source = source;
    // Rewinds the array before the report starts, so each run begins at the first row.
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    report->lPageTotal = false;
    report->CellView();
    report->Activate();
    return true;
}

}  // namespace

QString inventoryTitle(const InventoryRequest& r) {
    // Only a dated request shows its own date; the current stock is titled with today. For
    // example, a dated request for oils gets "INVENTARIO MAGAZZINO AL " + date + " - Solo Olii".
    const rt::Date at = r.period == InventoryRequest::AtDate ? r.date : rt::Date::today();
    QString t = QStringLiteral("INVENTARIO MAGAZZINO AL ") + at.toDisplay();
    switch (r.group) {
        case InventoryRequest::Fuels:
            return t + QStringLiteral(" - Solo Carburanti");
        case InventoryRequest::Oils:
            return t + QStringLiteral(" - Solo Olii");
        case InventoryRequest::Others:
            return t + QStringLiteral(" - Solo Altro");
        default:
            return t;
    }
}

bool INV2_ART(const InventoryRequest& r) {
    // The current stock reads the live item table directly, with no lock, no copy and no recount.
    if (r.period != InventoryRequest::AtDate) {
        data::Table items(parties::kItemTable);
        return items && printInventory(items, r);
    }
    // The lock lives until this function returns, which covers the copy, the recount and the
    // printing.
    InventoryLock lock;
    if (!lock.acquire()) {
        rt::ui().alert(QStringLiteral("Un inventario a data è in corso su un'altra postazione: "
                                      "riprovare al termine."),
                       kInventoryName);
        return false;
    }
    data::Table copy;
    {
        // The meter lives only inside this block, so it is destroyed before the list is printed.
        std::unique_ptr<rt::MeterBox> meter = rt::ui().meterBox(kInventoryName);
        const data::Progress progress = data::Progress::of(meter.get());
        progress.text(QStringLiteral("Generazione Archivio Temporanei in corso ..."));
        // A failure of GEN_TEMP is reported as the temporary item file being in use.
        if (!data::GEN_TEMP()) {
            rt::ui().alert(QStringLiteral("L'archivio temporaneo degli articoli è in uso: "
                                          "inventario non stampato."),
                           kInventoryName);
            return false;
        }
        // Without the recount the copy would show today's stock under the date's title.
        if (!data::runDatedRecomputation(QStringLiteral("VER_ART"), progress, r.date)) {
            rt::ui().alert(QStringLiteral("Il ricalcolo delle giacenze alla data non è "
                                          "riuscito: inventario non stampato."),
                           kInventoryName);
            return false;
        }
        // The copy is opened only after both steps above have succeeded. If the open fails, the
        // check below returns false without an alert from here.
        copy = data::Table(kInventoryCopy);
    }
    return copy && printInventory(copy, r);
}

bool INV_ART() {
    // An operator without rights gets no dialog at all.
    if (!shell::OPE_ALLOWED()) return false;
    InventoryRequest r;
    r.date = rt::Date::today();
    const double width = 56, height = 13;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, kInventoryName, QStringLiteral("INV_ICO"),
                      QStringLiteral("INV"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    form.addGroup({-1, QStringLiteral("Periodo"), 0.3, 1, 3.6, width - 1});
    lists::OptionButtons periods(r.period);
    periods.add(form, InventoryRequest::Current, QStringLiteral("Giacenze Attuali"), 1, 3, 170);
    periods.add(form, InventoryRequest::AtDate, QStringLiteral("Giacenze al"), 2.3, 3, 170);
    // The date is editable only while "Giacenze al" is chosen, and its check rejects an empty
    // date. validEveryLeave makes that check run each time the field is left.
    const int date = lists::SAYGET(
        2.3, QStringLiteral("Data"), -36, rt::bind(r.date), 90, form.root(), {},
        [&r] { return r.period == InventoryRequest::AtDate; },
        [&r] {
            if (!r.date.isEmpty()) return true;
            rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
            return false;
        });
    form.fields[static_cast<std::size_t>(date)].validEveryLeave = true;
    form.addGroup({-1, QStringLiteral("Raggruppamento"), 3.9, 1, 9.4, width - 1});
    lists::OptionButtons groups(r.group);
    groups.add(form, InventoryRequest::All, QStringLiteral("Tutti i Prodotti"), 4.6, 3, 170);
    groups.add(form, InventoryRequest::Fuels, QStringLiteral("Solo i Carburanti"), 5.8, 3, 170);
    groups.add(form, InventoryRequest::Oils, QStringLiteral("Solo gli Olii"), 7.0, 3, 170);
    groups.add(form, InventoryRequest::Others, QStringLiteral("Solo gli Altri"), 8.2, 3, 170);

    // The buttons sit 1.8 rows above the frame's bottom, at row 11.2 of 13.
    const double buttonRow = height - 2.4 + 0.6;
    bool confirmed = false;
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.validatesFields = true;
    confirm.row = buttonRow;
    confirm.col = 1;
    confirm.action = [&form, &confirmed, &r] {
        // Checked again here, so a dated request never leaves the dialog without a date, whatever
        // the field validation did.
        if (r.period == InventoryRequest::AtDate && r.date.isEmpty()) {
            rt::ui().alert(QStringLiteral("Indicare la data !"), rt::PRG_TIT);
            return;
        }
        confirmed = true;
        form.close(1);
    };
    form.addButton(confirm);
    form.addButton(rt::exitButton(form, buttonRow, 11));
    rt::showForm(form);
    // Only a confirmed dialog prints; the exit button returns false.
    return confirmed && INV2_ART(r);
}

}  // namespace warehouse
