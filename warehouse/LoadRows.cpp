/*
 * Keeps the register of item loads, the goods taken into the warehouse. SCH_CAR runs the filter
 * dialog and opens a browse window built by loadSpec. The browse reaches the MCAR_ prefix,
 * registered by registerLoadRegister, for its row dialog (MCAR_GET), its print (MCAR_STA) and its
 * search (MCAR_SRC). MCAR_GET fills a LoadBuffer and a supplier list, builds the form, and wires
 * every button to MCAR_REG. Inside one DocumentSave, MCAR_REG writes the row through MCAR_REPL and
 * then posts stock changes. It first takes back the row as it was stored, then posts the new one,
 * unless the row is being deleted.
 */
#include "warehouse/LoadRows.h"

#include <vector>

#include "data/DocumentSave.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "parties/Items.h"
#include "parties/Suppliers.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "warehouse/EnergyQuantity.h"
#include "warehouse/LoadSave.h"
#include "warehouse/StockPosting.h"

namespace warehouse {

namespace {

namespace lf = loadf;

const QString kLoadPrefix = QStringLiteral("MCAR_");
const QString kLoadLabel = QStringLiteral("Carico Articoli");
const QString kDiscountPicture = QStringLiteral("@ZE 9999.99");

// Reverses a stored row ("C-") with the values read from the table before they are overwritten. It
// sets no cost and no last-load date; only the incoming posting carries those.
Posting loadRowTakeBack(const rt::WorkArea& row) {
    Posting p;
    p.op = QStringLiteral("C-");
    p.code = row.get(lf::CODART).text();
    p.qty = row.get(lf::QT).number();
    p.idreg = row.get(lf::IDREG).number().toInt();
    p.amount = row.get(lf::IMP).number();
    p.kg = row.get(lf::DASKG).number();
    p.lt15 = row.get(lf::DASLT).number();
    p.dens15 = row.get(lf::DENSITA).number();
    p.densAmb = row.get(lf::DENSLA).number();
    return p;
}

// Posts the buffer as a load ("C+"). The cost is the price net of the discount, and the load date
// becomes the item's last load.
Posting loadRowPosting(const LoadBuffer& b) {
    Posting p;
    p.op = QStringLiteral("C+");
    p.code = b.ACODART;
    p.qty = b.AQT;
    p.idreg = b.AIDREG;
    p.cost = netCost(b.APU, b.ASCO);
    p.amount = b.AIMP;
    p.lastLoad = b.ADATACAR;
    p.kg = b.ADASKG;
    p.lt15 = b.ADASLT;
    p.dens15 = b.ADENSITA;
    p.densAmb = b.ADENSLA;
    return p;
}

QString loadCellShown(const rt::WorkArea& r, const QString& field, const QString& picture) {
    return rt::transformWhole(r.get(field), picture);
}

lists::BrwColumns loadColumns() {
    auto text = [](const QString& field) {
        return [field](const rt::WorkArea& r) { return rt::rtrim(r.get(field).text()); };
    };
    // Each column keeps a pointer to its picture. The pictures are namespace-level constants, so
    // the pointers stay valid while the window is open.
    auto number = [](const QString& field, const QString* picture) {
        return
            [field, picture](const rt::WorkArea& r) { return loadCellShown(r, field, *picture); };
    };
    auto date = [](const QString& field) {
        return [field](const rt::WorkArea& r) { return r.get(field).date().toDisplay(); };
    };
    return {
        {QStringLiteral("Data Reg."), date(lf::DATAREG), 9, false, 1, lf::DATAREG},
        {QStringLiteral("Cod.Art."), text(lf::CODART), 8, false, 0, lf::CODART},
        {QStringLiteral("Descrizione Articolo"), text(lf::DESART), 15, false, 0},
        {QStringLiteral("U.M."), text(lf::UM), 3, false, 0, lf::UM},
        {QStringLiteral("Quantità"), number(lf::QT, &rt::PC_QTA), 8, true, 0, lf::QT, rt::PC_QTA},
        {QStringLiteral("Pr. Acq."), number(lf::PU, &rt::PC_COS), 7, true, 0, lf::PU, rt::PC_COS},
        {QStringLiteral("Sc.%"), number(lf::SCO, &kDiscountPicture), 5, true, 0, lf::SCO,
         kDiscountPicture},
        {QStringLiteral("Importo"), number(lf::IMP, &rt::PC_IMP), 8, true, 0, lf::IMP, rt::PC_IMP},
        {QStringLiteral("Peso KG."), number(lf::DASKG, &rt::PC_QTA), 8, true, 0, lf::DASKG,
         rt::PC_QTA},
        {QStringLiteral("QT. LT 15"), number(lf::DASLT, &rt::PC_QTA), 8, true, 0, lf::DASLT,
         rt::PC_QTA},
        {QStringLiteral("Dens.15"), number(lf::DENSITA, &rt::PC_DEN), 6, true, 0, lf::DENSITA,
         rt::PC_DEN},
        {QStringLiteral("Dens.Amb."), number(lf::DENSLA, &rt::PC_DEN), 6, true, 0, lf::DENSLA,
         rt::PC_DEN},
        {QStringLiteral("Fornitore"), text(lf::DESFOR), 12, false, 2},
        {QStringLiteral("Doc.N."), text(lf::CARNUM), 7, false, 0, lf::CARNUM},
        {QStringLiteral("Doc. Del"), date(lf::CARDEL), 8, false, 3, lf::CARDEL},
        {QStringLiteral("Fatt.N."), text(lf::FATNUM), 7, false, 0, lf::FATNUM},
        {QStringLiteral("Fatt. Del"), date(lf::FATDEL), 8, false, 0, lf::FATDEL}};
}

// The rows are ordered by the date tag and limited by loadRowFilter, so the supplier test applies
// on top of the period and item tests.
lists::BrwSpec loadSpec(const LoadPeriod& period) {
    lists::BrwSpec spec;
    spec.table = kLoadTable;
    spec.tag = kLoadDateTag;
    spec.title = loadRegisterTitle(period);
    spec.icon = QStringLiteral("CAR_ICO");
    spec.columns = loadColumns();
    spec.prefix = kLoadPrefix;
    spec.printFunction = QStringLiteral("MCAR_STA");
    // MCAR_SRC finds nothing: the window offers no search rather than a key that does nothing.
    spec.firstLabel = kLoadLabel;
    spec.secondLabel = kLoadLabel;
    spec.filter = loadRowFilter(period);
    return spec;
}

// XFOR_SEL of the accounts, by name: an empty text stands for every supplier.
bool pickFilterSupplier(LoadPeriod& p) {
    const QString name = QStringLiteral("XFOR_SEL");
    if (rt::isBlank(p.ASRCFOR)) {
        p.ACODFOR = 0;
        p.ADESFOR = QString(50, QLatin1Char(' '));
        return true;
    }
    if (!rt::hasFunction(name)) {
        parties::SupplierPick pick;
        if (!parties::FOR_SEL(rt::alltrim(p.ASRCFOR), pick)) return false;
        p.ACODFOR = pick.ACODFOR;
        p.ASRCFOR = rt::padRight(QString::number(pick.ACODFOR), 6);
        p.ADESFOR = rt::padRight(rt::rtrim(pick.ADESFOR), 50);
        return true;
    }
    rt::Args a = {rt::Value(p.ASRCFOR), rt::Value(p.ADESFOR), rt::Value(true)};
    if (!rt::callFunctionOn(name, a).logical()) return false;
    p.ASRCFOR = a[0].text();
    p.ACODFOR =
        static_cast<int>(rt::Decimal::parseOrZero(rt::alltrim(p.ASRCFOR).toStdString()).toInt());
    p.ADESFOR = rt::padRight(rt::rtrim(a[1].text()), 50);
    return true;
}

bool loadFilterDialog(LoadPeriod& p) {
    lists::FilterGroup group;
    group.title = QStringLiteral("Seleziona Articolo");
    group.rows = 4.2;
    group.secondTitle = QStringLiteral("Seleziona Fornitore");
    group.secondRows = 3.4;
    group.fields = [&p](rt::Form& form, double, double) {
        itemFilterFields(form, p);
        const rt::FormParent root = form.root();
        // Leaving the supplier search runs the choice and redraws the form, so the name field
        // shows the result. A failed choice keeps the focus on the field.
        const int search = lists::SAYGET(11.6, QStringLiteral("Fornitore"), 90, rt::bind(p.ASRCFOR),
                                         70, root, QStringLiteral("@!"), {}, [&p, &form] {
                                             const bool ok = pickFilterSupplier(p);
                                             form.refresh();
                                             return ok;
                                         });
        form.fields[static_cast<std::size_t>(search)].length = 6;
        // The name can never be edited; only the search fills it.
        const int name = lists::SAYGET(12.9, QStringLiteral("Nominativo"), 90, rt::bind(p.ADESFOR),
                                       400, root, QStringLiteral("@!"), [] { return false; });
        form.fields[static_cast<std::size_t>(name)].length = 50;
        return -1;
    };
    return lists::registerFilterDialog(QStringLiteral("Scheda Carico"), QStringLiteral("CAR_ICO"),
                                       QStringLiteral("MCAR"), p, group);
}

// ---- the row dialog ---------------------------------------------------------------------

struct SupplierList {
    std::vector<int> codes;
    QStringList names;
};

// Codes and names are parallel: index i of each is the same supplier, in tag 2 order. If the table
// fails to open, both lists are empty and the combo has no choices.
SupplierList suppliersByName() {
    SupplierList out;
    data::Table t(parties::kSupplierTable);
    if (!t) return out;
    t->selectTag(2);
    for (t->goTop(); !t->eof(); t->skip()) {
        out.codes.push_back(static_cast<int>(t->get(QStringLiteral("CODFOR")).number().toInt()));
        out.names.push_back(rt::rtrim(t->get(QStringLiteral("DESFOR")).text()));
    }
    return out;
}

struct LoadRowDialog {
    LoadBuffer b;
    SupplierList suppliers;
    int supplier = 0;  // the combo's choice, 1-based; 0 none
};

constexpr int kLoadLabelWidth = 120;

bool loadUnitIsKg(const LoadBuffer& b) {
    return rt::alltrim(b.AUM).toUpper() == QLatin1String("KG");
}

void loadRowAmount(LoadBuffer& b) {
    TOT_CRIMB(rt::bind(b.AQT), rt::bind(b.APU), rt::bind(b.ASCO), rt::bind(b.AIMP));
}

// Callers ignore the result; fields refresh whether or not the conversion succeeded.
bool loadRowEnergy(LoadBuffer& b) {
    return MAG_KGLT(rt::bind(b.AQT), rt::bind(b.ADENSLA), rt::bind(b.ADENSITA), rt::bind(b.ADASKG),
                    rt::bind(b.ADASLT), rt::bind(b.AUM));
}

void loadItemFields(rt::Form& form, const rt::FormParent& page, LoadBuffer& b,
                    lists::RecordMode mode) {
    auto editable = [mode] { return lists::edits(mode); };
    auto never = [] { return false; };
    auto sized = [&form](int field, int length) {
        form.fields[static_cast<std::size_t>(field)].length = length;
    };
    const int date = lists::SAYGET(
        0.5, QStringLiteral("CARICO DEL"), kLoadLabelWidth, rt::bind(b.ADATACAR), 80, page, {},
        editable, [&b] {
            if (!b.ADATACAR.isEmpty()) return true;
            rt::ui().alert(QStringLiteral("Indicare la data di carico !"), rt::PRG_TIT);
            return false;
        });
    // The date is checked each time the field is left, not only when it was changed, so an empty
    // load date cannot be passed over.
    form.fields[static_cast<std::size_t>(date)].validEveryLeave = true;
    // Choosing an item also sets the unit, padded to 2, and the VAT code from the pick. The
    // refresh then shows the unit beside the quantity.
    sized(lists::SAYGET(1.6, QStringLiteral("CODICE"), kLoadLabelWidth, rt::bind(b.ACODART), 120,
                        page, QStringLiteral("@!"), editable,
                        [&b, &form] {
                            parties::ItemPick pick;
                            if (!parties::ART_SEL(&b.ACODART, &b.ADESART, false, &pick))
                                return false;
                            b.AUM = rt::padRight(pick.AUM, 2);
                            b.ACODIVA = pick.ACODIVA;
                            form.refresh();
                            return true;
                        }),
          15);
    sized(lists::SAYGET(2.7, QStringLiteral("DESCRIZIONE"), kLoadLabelWidth, rt::bind(b.ADESART),
                        400, page, QStringLiteral("@!"), never),
          50);
    // A new quantity recomputes both the amount and the weight and litre figures.
    lists::SAYGET(3.8, QStringLiteral("QUANTITA'"), kLoadLabelWidth, rt::bind(b.AQT), 100, page,
                  rt::PC_QTA, editable, [&b, &form] {
                      loadRowAmount(b);
                      loadRowEnergy(b);
                      form.refresh();
                      return true;
                  });
    sized(lists::SAYGET(3.8, QStringLiteral("UM"), -42, rt::bind(b.AUM), 24, page,
                        QStringLiteral("@!"), never),
          2);
    auto amount = [&b, &form] {
        loadRowAmount(b);
        form.refresh();
        return true;
    };
    lists::SAYGET(4.9, QStringLiteral("PR. ACQ. "), kLoadLabelWidth, rt::bind(b.APU), 100, page,
                  rt::PC_COS, editable, amount);
    // A discount above 100 is refused before the amount is recomputed. Exactly 100 is accepted and
    // gives a zero amount.
    lists::SAYGET(4.9, QStringLiteral("SC.%"), -56, rt::bind(b.ASCO), 70, page, kDiscountPicture,
                  editable, [&b, amount] {
                      if (b.ASCO > rt::Decimal::fromInt(100)) {
                          rt::ui().alert(QString::fromUtf8("Lo sconto non può superare il 100% !"),
                                         rt::PRG_TIT);
                          return false;
                      }
                      return amount();
                  });
    // The amount is always derived and never typed.
    lists::SAYGET(6.0, QStringLiteral("IMPORTO "), kLoadLabelWidth, rt::bind(b.AIMP), 120, page,
                  rt::PC_IMP, never);
}

void loadEnergyFields(rt::Form& form, const rt::FormParent& page, LoadBuffer& b,
                      lists::RecordMode mode) {
    // Kilograms, litres at 15° and the densities are editable only in an editing mode and only
    // when the unit is not KG. Changing any of them recomputes the others through MAG_KGLT.
    auto energy = [mode, &b] { return lists::edits(mode) && !loadUnitIsKg(b); };
    auto kglt = [&b, &form] {
        loadRowEnergy(b);
        form.refresh();
        return true;
    };
    lists::SAYGET(7.1, QStringLiteral("PESO KG"), kLoadLabelWidth, rt::bind(b.ADASKG), 100, page,
                  rt::PC_QTA, energy, kglt);
    lists::SAYGET(7.1, QStringLiteral("QT. LT 15°"), -66, rt::bind(b.ADASLT), 100, page, rt::PC_QTA,
                  energy, kglt);
    lists::SAYGET(8.2, QStringLiteral("Densità Ambiente"), kLoadLabelWidth, rt::bind(b.ADENSLA), 60,
                  page, rt::PC_DEN, energy, kglt);
    lists::SAYGET(8.2, QStringLiteral("Densità LT 15°"), -66, rt::bind(b.ADENSITA), 60, page,
                  rt::PC_DEN, energy, kglt);
}

void loadDocumentFields(rt::Form& form, const rt::FormParent& page, LoadRowDialog& d,
                        lists::RecordMode mode) {
    auto editable = [mode] { return lists::edits(mode); };
    LoadBuffer& b = d.b;
    const int supplier =
        lists::SAYGET(9.3, QStringLiteral("FORNITORE"), kLoadLabelWidth, rt::bind(d.supplier), 400,
                      page, {}, editable, [&d] {
                          // The combo is 1-based. Position 0 or an index outside the list leaves
                          // the current supplier as it was.
                          const int i = d.supplier - 1;
                          if (i < 0 || i >= static_cast<int>(d.suppliers.codes.size())) return true;
                          d.b.ACODFOR = d.suppliers.codes[static_cast<std::size_t>(i)];
                          d.b.ADESFOR = rt::padRight(d.suppliers.names.at(i), 50);
                          return true;
                      });
    rt::FormField& combo = form.fields[static_cast<std::size_t>(supplier)];
    combo.kind = rt::FormField::Kind::Combo;
    combo.items = d.suppliers.names;
    auto sized = [&form](int field, int length) {
        form.fields[static_cast<std::size_t>(field)].length = length;
    };
    sized(lists::SAYGET(10.4, QStringLiteral("DOC. NUM."), kLoadLabelWidth, rt::bind(b.ACARNUM),
                        130, page, QStringLiteral("@!"), editable),
          15);
    lists::SAYGET(10.4, QStringLiteral("DEL"), -62, rt::bind(b.ACARDEL), 80, page, {}, editable);
    sized(lists::SAYGET(11.5, QStringLiteral("FAT. NUM."), kLoadLabelWidth, rt::bind(b.AFATNUM),
                        130, page, QStringLiteral("@!"), editable),
          15);
    lists::SAYGET(11.5, QStringLiteral("DEL "), -62, rt::bind(b.AFATDEL), 80, page, {}, editable);
}

}  // namespace

// net = price − price × discount / 100, and amount = quantity × net rounded to 2 places. For
// example, 10 × (2.50 − 0.25) = 22.50. It always returns true.
bool TOT_CRIMB(const rt::Binding& quantity, const rt::Binding& price, const rt::Binding& discount,
               const rt::Binding& amount) {
    const rt::Decimal pu = price.get().number();
    const rt::Decimal net = pu - pu * discount.get().number() / rt::Decimal::fromInt(100);
    amount.set(rt::Value((quantity.get().number() * net).round(2)));
    return true;
}

void MCAR_REPL(rt::WorkArea& row, const LoadBuffer& b, bool appended) {
    loadModule().repl(row, b, appended);
}

// An unknown alias writes nothing, and no error is reported.
void MCAR_REPL(const QString& alias, const LoadBuffer& b) {
    if (rt::WorkArea* a = rt::area(alias)) MCAR_REPL(*a, b, false);
}

bool MCAR_REG(lists::RecordMode mode, const lists::Context& context, LoadBuffer& b, bool quiet) {
    // Only modes from New through Delete save anything; any other mode, or no context, returns
    // false.
    if (!context || mode < lists::RecordMode::New || mode > lists::RecordMode::Delete) return false;
    // The row, the item's counters and its register line stand or fall together.
    data::DocumentSave save(kLoadLabel);
    if (!save) return false;
    std::optional<Posting> old;
    const lists::RowWriter writer = [&b](rt::WorkArea& row, bool appended) {
        MCAR_REPL(row, b, appended);
    };
    bool wrote = false;
    if (mode == lists::RecordMode::New) {
        data::Table rows = data::Table::borrowed(context->alias);
        if (!rows) return false;
        // For a new row the next IDREG is reserved on its tag. If the reservation fails, the
        // archive is reported busy and nothing is written. The reservation is released after the
        // write, whether or not the write succeeded.
        data::NextCode next(rows, lf::IDREG, kLoadIdregTag);
        if (!next) {
            rt::ui().alert(QStringLiteral("L'Archivio è occupato da un altro utente !\n"
                                          "Il record non è stato salvato."),
                           rt::PRG_TIT);
            return false;
        }
        b.AIDREG = static_cast<int>(next.code());
        wrote = lists::XBRW_REG(mode, context, writer, quiet);
        next.release();
    } else {
        // For an existing row, the callback records the take-back from the row as it stood before
        // the write.
        wrote = lists::XBRW_REG(mode, context, writer, quiet,
                                [&old](const rt::WorkArea& row) { old = loadRowTakeBack(row); });
    }
    // The postings belong to the change: a row that was not written moves nothing.
    if (!wrote) return false;
    StockPoster poster;
    const PostingContext load = loadContext(b.ADATACAR, b.ACARNUM, b.ACARDEL, b.ACODFOR);
    // A change posts the take-back and then the new row. A delete posts only the take-back. A new
    // row has no take-back and posts only itself. If any posting fails, the save is not committed.
    if ((old && !poster.post(*old, load)) ||
        (mode != lists::RecordMode::Delete && !poster.post(loadRowPosting(b), load))) {
        if (!quiet) alertNotPosted();
        return false;
    }
    save.commit();
    return true;
}

bool MCAR_GET(lists::RecordMode mode, const lists::Context& context, bool silent) {
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    LoadRowDialog d;
    d.b = loadModule().blank();
    // Modes after New need a current record; at end of file no dialog opens. A new row starts
    // dated today.
    if (mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        loadModule().load(d.b, *area);
    } else {
        d.b.ADATACAR = rt::Date::today();
    }
    // Silent use skips the form and saves the loaded row again as a quiet Modify.
    if (silent) return MCAR_REG(lists::RecordMode::Modify, context, d.b, true);

    const QString title = lists::GET_DES(mode) + QLatin1Char(' ') + kLoadLabel;
    const lists::RecordMode shownMode = shell::OPE_LIVE(mode);
    d.suppliers = suppliersByName();
    // The combo starts on the row's supplier. If no code matches, or the code is 0, it starts with
    // no choice.
    for (std::size_t i = 0; i < d.suppliers.codes.size(); ++i)
        if (d.b.ACODFOR != 0 && d.suppliers.codes[i] == d.b.ACODFOR) d.supplier = int(i) + 1;
    // All three dialog actions save through MCAR_REG with the mode as the operator may use it.
    auto action = [shownMode, context, &d] { return MCAR_REG(shownMode, context, d.b); };
    lists::DialogFrame frame = lists::DIALOG(76, 18.5, title, context->icon, QStringLiteral("MCAR"),
                                             {QStringLiteral(" Carico Articoli ")}, shownMode,
                                             context, action, action, action);
    frame.form().openValuesAccepted = mode > lists::RecordMode::New;
    const rt::FormParent page = frame.parent(0);
    loadItemFields(frame.form(), page, d.b, shownMode);
    loadEnergyFields(frame.form(), page, d.b, shownMode);
    loadDocumentFields(frame.form(), page, d, shownMode);
    rt::showForm(frame.form());
    return true;
}

void MCAR_STA(const lists::BrwContext& context, bool preview) {
    if (!context || !context->grid) return;
    std::shared_ptr<rt::Grid> grid = context->grid;
    const QString alias = context->alias;
    QString title;
    // The title comes from the browse window while it still exists; otherwise it stays empty.
    if (auto window = context->window.lock()) title = window->windowTitle();
    print::RPTBEGIN(registerReportSpec(title, kLoadLabel, preview));
    // Values are read when the report asks for them, from the alias's current record as
    // printRegisterRows moves through the grid. Dates print as display text, and end of file
    // prints empty cells.
    auto field = [alias](const QString& name) {
        return print::ValueCb([alias, name] {
            const rt::WorkArea* a = rt::area(alias);
            if (!a || a->eof()) return rt::Value(QString());
            const rt::Value v = a->get(name);
            return v.isDate() ? rt::Value(v.date().toDisplay()) : v;
        });
    };
    addPrintColumn({QStringLiteral("Data Reg.")}, 8, {field(lf::DATAREG)});
    addPrintColumn({QStringLiteral("Cod.Art.")}, 9, {field(lf::CODART)});
    addPrintTextColumn({QStringLiteral("Descrizione")}, 18, {field(lf::DESART)});
    addPrintColumn({QStringLiteral("UM")}, 2, {field(lf::UM)});
    addPrintColumn({QStringLiteral("Quantità")}, 9, {field(lf::QT)}, rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("Pr.Acq.")}, 6, {field(lf::PU)}, rt::PC_COS, false, true);
    addPrintColumn({QStringLiteral("Importo")}, 10, {field(lf::IMP)}, rt::PC_IMP, true, true);
    addPrintColumn({QStringLiteral("Peso KG")}, 10, {field(lf::DASKG)}, rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("QT. LT 15°")}, 10, {field(lf::DASLT)}, rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("Dens."), QStringLiteral("15°")}, 5, {field(lf::DENSITA)},
                   rt::PC_DEN, false, true);
    addPrintColumn({QStringLiteral("Dens."), QStringLiteral("Amb.")}, 5, {field(lf::DENSLA)},
                   rt::PC_DEN, false, true);
    addPrintTextColumn({QStringLiteral("Fornitore"), QStringLiteral("Doc. N.   Del")}, 15,
                       {field(lf::DESFOR), print::ValueCb([alias] {
                            const rt::WorkArea* a = rt::area(alias);
                            if (!a || a->eof()) return rt::Value(QString());
                            return rt::Value(rt::alltrim(a->get(lf::CARNUM).text()) +
                                             QStringLiteral("   ") +
                                             a->get(lf::CARDEL).date().toDisplay());
                        })});
    printRegisterRows(grid);
}

void MCAR_SRC(const lists::BrwContext&, std::optional<QChar>) {}

// Only the base period comes from the current settings; the supplier fields keep their defaults,
// so no supplier filter applies at first.
LoadPeriod LoadPeriod::current() {
    LoadPeriod p;
    static_cast<RegisterPeriod&>(p) = RegisterPeriod::current();
    return p;
}

lists::RowFilter loadRowFilter(const LoadPeriod& p) {
    lists::RowFilter filter = registerRowFilter(p, kLoadDateTag);
    // The supplier test is placed first among the tests and applies only for a supplier code other
    // than 0.
    if (p.ACODFOR != 0) {
        lists::FieldTest supplier;
        supplier.field = lf::CODFOR;
        supplier.kind = lists::FieldTest::Kind::NumberEquals;
        supplier.number = rt::Decimal::fromInt(p.ACODFOR);
        filter.tests.insert(filter.tests.begin(), supplier);
    }
    return filter;
}

QString loadRegisterTitle(const LoadPeriod& p) {
    QString title = QStringLiteral("SCHEDA CARICO");
    if (p.ACODFOR != 0)
        title += QStringLiteral(" - (") + QString::number(p.ACODFOR) + QStringLiteral(") ") +
                 rt::alltrim(p.ADESFOR);
    return registerTitle(title, p);
}

bool SCH2_CAR(const LoadPeriod& period) {
    return lists::openBrowseWindow(loadSpec(period));
}

void SCH_CAR() {
    LoadPeriod period = LoadPeriod::current();
    if (!loadFilterDialog(period)) return;
    SCH2_CAR(period);
}

// Registers the MCAR_ row dialog, the print and search names used by loadSpec, and SCH_CAR as a
// callable function. The function always returns true, even when the filter dialog is cancelled.
void registerLoadRegister() {
    lists::registerModule({.prefix = kLoadPrefix, .get = [](const lists::GetRequest& r) {
                               return MCAR_GET(r.mode, r.context);
                           }});
    lists::registerBrwPrint(QStringLiteral("MCAR_STA"), MCAR_STA);
    lists::registerBrwSearch(QStringLiteral("MCAR_SRC"), MCAR_SRC);
    rt::registerFunction(QStringLiteral("SCH_CAR"), [](const rt::Args&) {
        SCH_CAR();
        return rt::Value(true);
    });
}

}  // namespace warehouse
