#include "warehouse/Adjustments.h"

#include "data/DocumentSave.h"
#include "lists/PickList.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "warehouse/StockPosting.h"

namespace warehouse {

namespace {

const QString kAdjustmentPrefix = QStringLiteral("RET_");
const QString kAdjustmentSingular = QStringLiteral("Rettifica Giacenze");
const QString kAdjustmentPlural = QStringLiteral("Rettifiche Giacenze");

struct StoredAdjustment {
    QString mov, code;
    rt::Decimal qty;
};

// An adjustment posts only the quantity: the item's cost and its kilograms and litres per
// unit stay, and no register line follows (no IDREG).
bool postAdjustment(StockPoster& poster, const QString& mov, const char* sign, const QString& code,
                    const rt::Decimal& qty) {
    const QString kind = rt::alltrim(mov);
    if (kind.isEmpty()) return true;
    Posting p;
    p.op = kind + QLatin1String(sign);
    p.code = code;
    p.qty = qty;
    return poster.post(p);
}

lists::BrwColumns adjustmentColumns() {
    auto text = [](const QString& field) {
        return [field](const rt::WorkArea& r) { return rt::rtrim(r.get(field).text()); };
    };
    return {
        {QStringLiteral("Data Reg."),
         [](const rt::WorkArea& r) { return r.get(adjustf::DATAREG).date().toDisplay(); }, 10,
         false, 1, adjustf::DATAREG},
        {QStringLiteral("M"), text(adjustf::MOV), 3, false, 0, adjustf::MOV},
        {QStringLiteral("Cod.Art."), text(adjustf::CODART), 15, false, 0, adjustf::CODART},
        {QStringLiteral("Descrizione Articolo"), text(adjustf::DESART), 52, false, 0},
        {QStringLiteral("U.M."), text(adjustf::UM), 5, false, 0, adjustf::UM},
        {QStringLiteral("Quantità"),
         [](const rt::WorkArea& r) { return rt::transformWhole(r.get(adjustf::QT), rt::PC_QTA); },
         8, true, 0, adjustf::QT, rt::PC_QTA}};
}

lists::BrwSpec adjustmentSpec(const RegisterPeriod& period) {
    lists::BrwSpec spec;
    spec.table = kAdjustmentTable;
    spec.tag = 1;
    spec.title = registerTitle(QStringLiteral("SCHEDA RETTIFICHE"), period);
    spec.icon = QStringLiteral("RET_ICO");
    spec.columns = adjustmentColumns();
    spec.prefix = kAdjustmentPrefix;
    spec.printFunction = QStringLiteral("RET_STA");
    spec.firstLabel = kAdjustmentSingular;
    spec.secondLabel = kAdjustmentPlural;
    spec.filter = registerRowFilter(period, spec.tag);
    return spec;
}

struct AdjustmentDialog {
    AdjustmentBuffer b;
    int kind = 0;  // the combo's choice: 1 CARICO, 2 SCARICO, 0 none
};

void adjustmentFields(lists::DialogFrame& frame, AdjustmentDialog& d, lists::RecordMode mode) {
    rt::Form& form = frame.form();
    const rt::FormParent page = frame.parent(0);
    AdjustmentBuffer& b = d.b;
    constexpr int kLabel = 120;
    auto editable = [mode] { return lists::edits(mode); };
    auto never = [] { return false; };
    auto sized = [&form](int field, int length) {
        form.fields[static_cast<std::size_t>(field)].length = length;
    };
    const int date = lists::SAYGET(
        0.5, QStringLiteral("DATA REG."), kLabel, rt::bind(b.ADATAREG), 80, page, {}, editable,
        [&b] {
            if (!b.ADATAREG.isEmpty()) return true;
            rt::ui().alert(QStringLiteral("Indicare la data di registrazione !"), rt::PRG_TIT);
            return false;
        });
    form.fields[static_cast<std::size_t>(date)].validEveryLeave = true;
    const int kind = lists::SAYGET(1.6, QStringLiteral("RETTIFICA IN"), kLabel, rt::bind(d.kind),
                                   110, page, {}, editable, [&d] {
                                       d.b.AMOV = d.kind == 1   ? QStringLiteral("C")
                                                  : d.kind == 2 ? QStringLiteral("S")
                                                                : QStringLiteral(" ");
                                       return true;
                                   });
    rt::FormField& combo = form.fields[static_cast<std::size_t>(kind)];
    combo.kind = rt::FormField::Kind::Combo;
    combo.items = {QStringLiteral("CARICO"), QStringLiteral("SCARICO")};
    sized(lists::SAYGET(2.7, QStringLiteral("CODICE"), kLabel, rt::bind(b.ACODART), 120, page,
                        QStringLiteral("@!"), editable,
                        [&b, &form] {
                            parties::ItemPick pick;
                            if (!parties::ART_SEL(&b.ACODART, &b.ADESART, false, &pick))
                                return false;
                            b.AUM = rt::padRight(pick.AUM, 2);
                            form.refresh();
                            return true;
                        }),
          15);
    sized(lists::SAYGET(3.8, QStringLiteral("DESCRIZIONE"), kLabel, rt::bind(b.ADESART), 400, page,
                        QStringLiteral("@!"), never),
          50);
    lists::SAYGET(4.9, QStringLiteral("QUANTITA'"), kLabel, rt::bind(b.AQT), 100, page, rt::PC_QTA,
                  editable);
    sized(lists::SAYGET(4.9, QStringLiteral("UM"), -42, rt::bind(b.AUM), 24, page,
                        QStringLiteral("@!"), never),
          2);
}

}  // namespace

QString adjustmentKind(const QString& mov) {
    const QString kind = rt::alltrim(mov);
    if (kind == QLatin1String("C")) return QStringLiteral("CARICO");
    if (kind == QLatin1String("S")) return QStringLiteral("SCARICO");
    return {};
}

void RET_REPL(const QString& alias, const AdjustmentBuffer& b) {
    if (rt::WorkArea* a = rt::area(alias)) adjustmentModule().repl(*a, b);
}

bool saveAdjustment(lists::RecordMode mode, const lists::Context& context,
                    const AdjustmentBuffer& b, bool quiet) {
    if (!context || mode < lists::RecordMode::New || mode > lists::RecordMode::Delete) return false;
    // The row and the item's counters stand or fall together.
    data::DocumentSave save(kAdjustmentSingular);
    if (!save) return false;
    StoredAdjustment old;
    const bool wrote = lists::XBRW_REG(mode, context, adjustmentModule().writer(b), quiet,
                                       [&old](const rt::WorkArea& row) {
                                           old.mov = row.get(adjustf::MOV).text();
                                           old.code = row.get(adjustf::CODART).text();
                                           old.qty = row.get(adjustf::QT).number();
                                       });
    if (!wrote) return false;
    StockPoster poster;
    if ((mode != lists::RecordMode::New &&
         !postAdjustment(poster, old.mov, "-", old.code, old.qty)) ||
        (mode != lists::RecordMode::Delete &&
         !postAdjustment(poster, b.AMOV, "+", b.ACODART, b.AQT))) {
        if (!quiet) alertNotPosted();
        return false;
    }
    save.commit();
    return true;
}

bool RET_GET(lists::RecordMode mode, const lists::Context& context) {
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    AdjustmentDialog d;
    d.b = adjustmentModule().blank();
    if (mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        adjustmentModule().load(d.b, *area);
        const QString kind = rt::alltrim(d.b.AMOV);
        d.kind = kind == QLatin1String("C") ? 1 : kind == QLatin1String("S") ? 2 : 0;
    } else {
        d.b.ADATAREG = rt::Date::today();
    }
    const QString title = lists::GET_DES(mode) + QLatin1Char(' ') + kAdjustmentSingular;
    const lists::RecordMode shownMode = shell::OPE_LIVE(mode);
    auto action = [shownMode, context, &d] { return saveAdjustment(shownMode, context, d.b); };
    lists::DialogFrame frame = lists::DIALOG(76, 12, title, context->icon, QStringLiteral("RET"),
                                             {QStringLiteral(" Rettifica Giacenze ")}, shownMode,
                                             context, action, action, action);
    frame.form().openValuesAccepted = mode > lists::RecordMode::New;
    adjustmentFields(frame, d, shownMode);
    rt::showForm(frame.form());
    return true;
}

void RET_STA(const lists::BrwContext& context, bool preview) {
    if (!context || !context->grid) return;
    const QString alias = context->alias;
    QString title;
    if (auto window = context->window.lock()) title = window->windowTitle();
    print::RPTBEGIN(registerReportSpec(title, kAdjustmentPlural, preview));
    auto field = [alias](const QString& name) {
        return print::ValueCb([alias, name] {
            const rt::WorkArea* a = rt::area(alias);
            if (!a || a->eof()) return rt::Value(QString());
            const rt::Value v = a->get(name);
            return v.isDate() ? rt::Value(v.date().toDisplay()) : v;
        });
    };
    addPrintColumn({QStringLiteral("Data Reg.")}, 8, {field(adjustf::DATAREG)});
    addPrintColumn({QStringLiteral("Mov.")}, 7, {print::ValueCb([alias] {
                       const rt::WorkArea* a = rt::area(alias);
                       return rt::Value(a && !a->eof() ? adjustmentKind(a->get(adjustf::MOV).text())
                                                       : QString());
                   })});
    addPrintColumn({QStringLiteral("Codice")}, 12, {field(adjustf::CODART)});
    addPrintTextColumn({QStringLiteral("Descrizione")}, 38, {field(adjustf::DESART)});
    addPrintColumn({QStringLiteral("U.M.")}, 3, {field(adjustf::UM)});
    addPrintColumn({QStringLiteral("Quantità")}, 8, {field(adjustf::QT)}, rt::PC_QTA, true, true);
    printRegisterRows(context->grid);
}

void RET_SRC(const lists::BrwContext&, std::optional<QChar>) {}

bool openAdjustmentRegister(const RegisterPeriod& period) {
    return lists::openBrowseWindow(adjustmentSpec(period));
}

void SCH_RET() {
    RegisterPeriod period = RegisterPeriod::current();
    if (!registerFilterDialog(QStringLiteral("Scheda Rettifiche"), QStringLiteral("RET_ICO"),
                              QStringLiteral("RET"), period))
        return;
    openAdjustmentRegister(period);
}

void registerAdjustmentRegister() {
    lists::registerModule({.prefix = kAdjustmentPrefix, .get = [](const lists::GetRequest& r) {
                               return RET_GET(r.mode, r.context);
                           }});
    lists::registerBrwPrint(QStringLiteral("RET_STA"), RET_STA);
    lists::registerBrwSearch(QStringLiteral("RET_SRC"), RET_SRC);
    rt::registerFunction(QStringLiteral("SCH_RET"), [](const rt::Args&) {
        SCH_RET();
        return rt::Value(true);
    });
}

}  // namespace warehouse
