/*
 * The issue register: a browse window over the issue table for a period, its row dialog MSCA_GET,
 * the save MSCA_REG and the list print MSCA_STA, each registered by name in registerIssueRegister.
 * A dialog button calls saveIssue, which checks the document date and then calls MSCA_REG.
 * MSCA_REG opens a document save and writes the row through XBRW_REG, giving a new row the next
 * IDREG. Only then does it post to the item through StockPoster: the stored row is taken back as
 * "S-" on a change or delete, and the buffer is posted as "S+" on a new row or a change. Any
 * failed posting leaves the save uncommitted.
 */
#include "warehouse/IssueRows.h"

#include <utility>
#include <vector>

#include "data/DocumentSave.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "lists/GridRows.h"
#include "lists/PickList.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "print/Rpt.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"
#include "warehouse/EnergyQuantity.h"
#include "warehouse/IssueSave.h"
#include "warehouse/StockPosting.h"

namespace warehouse {

namespace {

// This prefix registers the module and also appears in the browse spec, which links the window to
// the registered dialog.
const QString kIssuePrefix = QStringLiteral("MSCA_");
const QString kIssueLabel = QStringLiteral("Scarico Articoli");

// What a change or a delete takes back: the row as read under its lock.
struct StoredIssue {
    QString code;
    rt::Decimal qty, kg, lt15, dens15, densAmb;
    // Kept so the take-back reaches the same register line the original posting used.
    long long idreg = 0;
};

// Called from the XBRW_REG callback, so these values are the ones read under the row's lock, not
// the dialog's copy.
StoredIssue storedIssue(const rt::WorkArea& row) {
    StoredIssue s;
    s.code = row.get(issuef::CODART).text();
    s.qty = row.get(issuef::QT).number();
    s.kg = row.get(issuef::DASKG).number();
    s.lt15 = row.get(issuef::DASLT).number();
    s.dens15 = row.get(issuef::DENSITA).number();
    s.densAmb = row.get(issuef::DENSLA).number();
    s.idreg = row.get(issuef::IDREG).number().toInt();
    return s;
}

// Unlike rowPosting, this sets no last-issue date and no document type; it reverses the figures as
// they were stored.
Posting takeBack(const StoredIssue& s) {
    Posting p;
    p.op = QStringLiteral("S-");
    p.code = s.code;
    p.qty = s.qty;
    p.idreg = s.idreg;
    p.kg = s.kg;
    p.lt15 = s.lt15;
    p.dens15 = s.dens15;
    p.densAmb = s.densAmb;
    return p;
}

// No VAT code and no causal: the register line takes the item's own unload causal.
Posting rowPosting(const IssueBuffer& b) {
    Posting p;
    p.op = QStringLiteral("S+");
    p.code = b.ACODART;
    p.qty = b.AQT;
    p.idreg = b.AIDREG;
    p.lastIssue = b.ADATAREG;
    p.kg = b.ADASKG;
    p.lt15 = b.ADASLT;
    p.dens15 = b.ADENSITA;
    p.densAmb = b.ADENSLA;
    // "FAT" only when the trimmed origin equals kIssueFromInvoice; a blank or any other origin
    // gives "DOC".
    p.docType =
        rt::alltrim(b.ADOCTIP) == kIssueFromInvoice ? QStringLiteral("FAT") : QStringLiteral("DOC");
    return p;
}

QString cellShown(const rt::WorkArea& r, const QString& field, const QString& picture) {
    return rt::transformWhole(r.get(field), picture);
}

lists::BrwColumns issueColumns() {
    auto text = [](const QString& field) {
        return [field](const rt::WorkArea& r) { return rt::rtrim(r.get(field).text()); };
    };
    // A picture is captured by pointer, so each cell reads the picture's value at the moment it is
    // drawn.
    auto number = [](const QString& field, const QString* picture) {
        return [field, picture](const rt::WorkArea& r) { return cellShown(r, field, *picture); };
    };
    auto date = [](const rt::WorkArea& r) { return r.get(issuef::DATAREG).date().toDisplay(); };
    auto document = [](const rt::WorkArea& r) { return MSCA_INF(r); };
    return {{QStringLiteral("Data Reg."), date, 9, false, 1, issuef::DATAREG},
            {QStringLiteral("Cod.Art."), text(issuef::CODART), 8, false, 0, issuef::CODART},
            {QStringLiteral("Descrizione Articolo"), text(issuef::DESART), 15, false, 4},
            {QStringLiteral("UM"), text(issuef::UM), 3, false, 0, issuef::UM},
            {QStringLiteral("Quantità"), number(issuef::QT, &rt::PC_QTA), 8, true, 0, issuef::QT,
             rt::PC_QTA},
            {QStringLiteral("Prezzo"), number(issuef::PU, &rt::PC_PU), 7, true, 0, issuef::PU,
             rt::PC_PU},
            {QStringLiteral("Importo"), number(issuef::IMP, &rt::PC_IMP), 8, true, 0, issuef::IMP,
             rt::PC_IMP},
            {QStringLiteral("Peso KG."), number(issuef::DASKG, &rt::PC_QTA), 8, true, 0,
             issuef::DASKG, rt::PC_QTA},
            {QStringLiteral("QT. LT 15"), number(issuef::DASLT, &rt::PC_QTA), 8, true, 0,
             issuef::DASLT, rt::PC_QTA},
            {QStringLiteral("Dens.15"), number(issuef::DENSITA, &rt::PC_DEN), 6, true, 0,
             issuef::DENSITA, rt::PC_DEN},
            {QStringLiteral("Dens.Amb."), number(issuef::DENSLA, &rt::PC_DEN), 6, true, 0,
             issuef::DENSLA, rt::PC_DEN},
            {QStringLiteral("Cliente"), text(issuef::DESCLI), 12, false, 2},
            {QStringLiteral("Documento"), document, 13, false, 3}};
}

lists::BrwSpec issueSpec(const RegisterPeriod& period) {
    lists::BrwSpec spec;
    spec.table = kIssueTable;
    spec.tag = 1;
    spec.title = registerTitle(QStringLiteral("SCHEDA SCARICO"), period);
    spec.icon = QStringLiteral("SCA_ICO");
    spec.columns = issueColumns();
    spec.prefix = kIssuePrefix;
    spec.printFunction = QStringLiteral("MSCA_STA");
    // MSCA_SRC finds nothing: the window offers no search rather than a button that does
    // nothing.
    spec.firstLabel = kIssueLabel;
    spec.secondLabel = kIssueLabel;
    // Limits the window to the period's rows, using the same tag the browse opens on.
    spec.filter = registerRowFilter(period, spec.tag);
    return spec;
}

// ---- the row dialog ---------------------------------------------------------------------

// The customers by name, for the dialog's combo box.
struct CustomerList {
    std::vector<int> codes;
    QStringList names;
};

// Codes and names are filled side by side, so the same index refers to the same customer. If the
// table fails to open, both lists are empty.
CustomerList customersByName() {
    CustomerList out;
    data::Table t(parties::kCustomerTable);
    if (!t) return out;
    t->selectTag(2);
    t->goTop();
    for (; !t->eof(); t->skip()) {
        out.codes.push_back(static_cast<int>(t->get(QStringLiteral("CODCLI")).number().toInt()));
        out.names.push_back(rt::rtrim(t->get(QStringLiteral("DESCLI")).text()));
    }
    return out;
}

struct IssueDialog {
    IssueBuffer b;
    CustomerList customers;
    int customer = 0;  // the combo's choice, 1-based; 0 none
    // The index of the "DEL" field, set by issueFields, so a missing document date can focus it.
    // It is -1 until then.
    int docDateField = -1;
};

constexpr int kLabelWidth = 120;

// The unit is compared trimmed and in upper case, so "kg " counts as KG.
bool unitIsKg(const IssueBuffer& b) {
    return rt::alltrim(b.AUM).toUpper() == QLatin1String("KG");
}

// The binding order follows MAG_KGLT: quantity, ambient density (ADENSLA), density at 15 °C
// (ADENSITA), kilograms, litres, then unit.
bool energyQuantity(IssueBuffer& b) {
    return MAG_KGLT(rt::bind(b.AQT), rt::bind(b.ADENSLA), rt::bind(b.ADENSITA), rt::bind(b.ADASKG),
                    rt::bind(b.ADASLT), rt::bind(b.AUM));
}

void rowAmount(IssueBuffer& b) {
    // Amount = quantity × price, 2 decimals.
    TOT_SCIMB(rt::bind(b.AQT), rt::bind(b.APU), rt::bind(b.AIMP));
}

void issueFields(lists::DialogFrame& frame, IssueDialog& d, lists::RecordMode mode) {
    rt::Form& form = frame.form();
    const rt::FormParent page = frame.parent(0);
    IssueBuffer& b = d.b;
    auto editable = [mode] { return lists::edits(mode); };
    auto never = [] { return false; };
    // The four energy fields can be edited only in an editing mode and only when the unit is not
    // KG. For KG, DENS_KGLT derives them from the quantity.
    auto energy = [mode, &b] { return lists::edits(mode) && !unitIsKg(b); };
    auto sized = [&form](int field, int length) {
        form.fields[static_cast<std::size_t>(field)].length = length;
    };

    const int date = lists::SAYGET(
        0.5, QStringLiteral("DATA REG."), kLabelWidth, rt::bind(b.ADATAREG), 80, page, {}, editable,
        [&b] {
            if (!b.ADATAREG.isEmpty()) return true;
            rt::ui().alert(QStringLiteral("Indicare la data di registrazione !"), rt::PRG_TIT);
            return false;
        });
    form.fields[static_cast<std::size_t>(date)].validEveryLeave = true;
    // A valid code runs the item picker. If the pick is refused, the field keeps focus. Otherwise
    // the unit comes from the picked item, padded to 2 characters, and the form is redrawn.
    sized(lists::SAYGET(1.6, QStringLiteral("CODICE"), kLabelWidth, rt::bind(b.ACODART), 120, page,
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
    sized(lists::SAYGET(2.7, QStringLiteral("DESCRIZIONE"), kLabelWidth, rt::bind(b.ADESART), 400,
                        page, QStringLiteral("@!"), never),
          50);
    // Leaving the quantity recomputes the amount first and then the energy figures, which depend
    // on the unit already set by the code.
    lists::SAYGET(3.8, QStringLiteral("QUANTITA'"), kLabelWidth, rt::bind(b.AQT), 100, page,
                  rt::PC_QTA, editable, [&b, &form] {
                      rowAmount(b);
                      energyQuantity(b);
                      form.refresh();
                      return true;
                  });
    // The unit is never typed; only the item pick sets it.
    sized(lists::SAYGET(3.8, QStringLiteral("UM"), -42, rt::bind(b.AUM), 24, page,
                        QStringLiteral("@!"), never),
          2);
    lists::SAYGET(4.9, QStringLiteral("PREZZO "), kLabelWidth, rt::bind(b.APU), 100, page,
                  rt::PC_PU, editable, [&b, &form] {
                      rowAmount(b);
                      form.refresh();
                      return true;
                  });
    lists::SAYGET(6.0, QStringLiteral("IMPORTO "), kLabelWidth, rt::bind(b.AIMP), 120, page,
                  rt::PC_IMP, never);
    // Shared by the four energy fields: any of them re-runs the completion over all six figures.
    auto kglt = [&b, &form] {
        energyQuantity(b);
        form.refresh();
        return true;
    };
    lists::SAYGET(7.1, QStringLiteral("PESO KG"), kLabelWidth, rt::bind(b.ADASKG), 100, page,
                  rt::PC_QTA, energy, kglt);
    lists::SAYGET(7.1, QStringLiteral("QT. LT 15°"), -66, rt::bind(b.ADASLT), 100, page, rt::PC_QTA,
                  energy, kglt);
    lists::SAYGET(8.2, QStringLiteral("Densità Ambiente"), kLabelWidth, rt::bind(b.ADENSLA), 60,
                  page, rt::PC_DEN, energy, kglt);
    lists::SAYGET(8.2, QStringLiteral("Densità LT 15°"), -66, rt::bind(b.ADENSITA), 60, page,
                  rt::PC_DEN, energy, kglt);

    // The combo is 1-based. A choice of 0, or an index out of range, leaves the buffer's customer
    // as it was, so clearing the combo never removes a stored customer.
    const int customer =
        lists::SAYGET(9.3, QStringLiteral("CLIENTE"), kLabelWidth, rt::bind(d.customer), 400, page,
                      {}, editable, [&d] {
                          const int i = d.customer - 1;
                          if (i < 0 || i >= static_cast<int>(d.customers.codes.size())) return true;
                          d.b.ACODCLI = d.customers.codes[static_cast<std::size_t>(i)];
                          d.b.ADESCLI = rt::padRight(d.customers.names.at(i), 50);
                          return true;
                      });
    rt::FormField& combo = form.fields[static_cast<std::size_t>(customer)];
    combo.kind = rt::FormField::Kind::Combo;
    combo.items = d.customers.names;

    // The origin field holds one character.
    sized(lists::SAYGET(10.4, QStringLiteral("RIF. DOC. N."), kLabelWidth, rt::bind(b.ADOCTIP), 16,
                        page, QStringLiteral("@!"), editable),
          1);
    // The number follows the origin under the same label.
    rt::FormField number;
    number.label = QStringLiteral("DOCNUM");
    number.page = page.page;
    number.row = lists::sayGetFieldRow(10.4);
    number.col = 40 - 90 / rt::kFormColumnPixels;
    number.width = 90;
    number.height = rt::GET_H;
    number.value = rt::bind(b.ADOCNUM);
    number.picture = QStringLiteral("@ZE 999999999");
    number.when = editable;
    form.addField(std::move(number));
    sized(lists::SAYGET(10.4, QStringLiteral("/"), -47, rt::bind(b.ADOCLET), 24, page,
                        QStringLiteral("@!"), editable),
          2);
    // Kept so saveIssue can return focus to the document date.
    d.docDateField = lists::SAYGET(10.4, QStringLiteral("DEL"), -62, rt::bind(b.ADOCDEL), 80, page,
                                   {}, editable);
}

bool saveIssue(lists::RecordMode mode, const lists::Context& context, IssueDialog& d,
               rt::Form& form) {
    // A new row or a change for an item on the register needs a document date. Without one, the
    // user is told, focus moves to the date and nothing is written. A delete skips the check.
    if (mode != lists::RecordMode::Delete && d.b.ADOCDEL.isEmpty() && itemOnRegister(d.b.ACODART)) {
        alertDocumentDateMissing(d.b.ACODART);
        form.focusField(d.docDateField);
        return false;
    }
    return MSCA_REG(mode, context, d.b);
}

// A row of an invoice or a transfer is changed here only once the user confirms it; No shows
// it. The mode the dialog opens in.
lists::RecordMode confirmDocumentRow(lists::RecordMode mode, const IssueBuffer& b, QString& title) {
    // A row with no origin, or a new or viewed row, opens as asked. Answering No opens the row
    // read-only, under its own title.
    if (rt::isBlank(b.ADOCTIP)) return mode;
    if (mode != lists::RecordMode::Modify && mode != lists::RecordMode::Delete) return mode;
    const QString change = mode == lists::RecordMode::Delete ? QStringLiteral("Cancellazione")
                                                             : QStringLiteral("Variazione");
    if (rt::ui().yesNo(QStringLiteral("Attenzione: Movimento derivato da documento\nConfermi ") +
                           change + QStringLiteral(" ?"),
                       rt::PRG_TIT))
        return mode;
    title = QStringLiteral("Movimento di Scarico derivato da documento");
    return lists::RecordMode::View;
}

}  // namespace

// The number is formatted to nine places and then trimmed. For example, number 123 with letter "A"
// gives "123/A", then three blanks and the date. A number of 0 gives an empty string, whatever the
// letter and date are.
QString MSCA_INF(const rt::WorkArea& row) {
    const long long number = row.get(issuef::DOCNUM).number().toInt();
    if (number == 0) return {};
    QString text = rt::transform(rt::Value(number), QStringLiteral("999999999"));
    const QString letter = rt::alltrim(row.get(issuef::DOCLET).text());
    if (!letter.isEmpty()) text += QLatin1Char('/') + letter;
    return rt::alltrim(text) + QStringLiteral("   ") + row.get(issuef::DOCDEL).date().toDisplay();
}

QString MSCA_INF(const QString& alias) {
    const rt::WorkArea* a = rt::area(alias);
    // A missing area or a row past the end gives an empty string.
    return a && !a->eof() ? MSCA_INF(*a) : QString();
}

void MSCA_REPL(rt::WorkArea& row, const IssueBuffer& b, bool appended) {
    // The VAT code survives a change as stored and is 0 on an append, whatever the module's repl
    // writes.
    const rt::Value vat = appended ? rt::Value(0) : row.get(issuef::CODIVA);
    issueModule().repl(row, b, appended);
    row.put(issuef::CODIVA, vat);
}

void MSCA_REPL(const QString& alias, const IssueBuffer& b) {
    if (rt::WorkArea* a = rt::area(alias)) MSCA_REPL(*a, b, false);
}

bool TOT_SCIMB(const rt::Binding& quantity, const rt::Binding& price, const rt::Binding& amount) {
    // For example, 12.345 × 1.234 = 15.23373, which rounds to 15.23.
    const rt::Decimal value = (quantity.get().number() * price.get().number()).round(2);
    amount.set(rt::Value(value));
    return true;
}

bool MSCA_REG(lists::RecordMode mode, const lists::Context& context, IssueBuffer& b, bool quiet) {
    // Only New, Modify and Delete pass this check.
    if (!context || mode < lists::RecordMode::New || mode > lists::RecordMode::Delete) return false;
    // The row, the item's counters and its register line stand or fall together.
    data::DocumentSave save(kIssueLabel);
    // Every early return below leaves this save uncommitted.
    if (!save) return false;
    StoredIssue old;
    const lists::RowWriter writer = [&b](rt::WorkArea& row, bool appended) {
        MSCA_REPL(row, b, appended);
    };
    bool wrote = false;
    if (mode == lists::RecordMode::New) {
        data::Table issues = data::Table::borrowed(context->alias);
        if (!issues) return false;
        // The next IDREG is reserved before the write and released after it, whether or not the
        // row was written. If the reservation fails, nothing is written.
        data::NextCode next(issues, issuef::IDREG, 6);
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
        // Only a change or a delete fills old, and only from the row as read under its lock.
        wrote = lists::XBRW_REG(mode, context, writer, quiet,
                                [&old](const rt::WorkArea& row) { old = storedIssue(row); });
    }
    // The postings belong to the change: a row that was not written moves nothing.
    if (!wrote) return false;
    StockPoster poster;
    const PostingContext issue = issueContext(b.ADOCDEL, b.ADOCNUM, b.ADOCLET, b.ACODCLI);
    // The take-back runs before the new posting. A delete only takes back and a new row only
    // posts, while a change does both against the same item counters.
    if ((mode != lists::RecordMode::New && !poster.post(takeBack(old), issue)) ||
        (mode != lists::RecordMode::Delete && !poster.post(rowPosting(b), issue))) {
        // quiet suppresses only the alert; the result is still false and nothing is committed.
        if (!quiet) alertNotPosted();
        return false;
    }
    save.commit();
    return true;
}

bool MSCA_GET(lists::RecordMode mode, const lists::Context& context, bool silent) {
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    IssueDialog d;
    d.b = issueModule().blank();
    // Every mode past New starts from the current row, and a row past the end gives false with no
    // dialog.
    if (mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        issueModule().load(d.b, *area);
    } else {
        d.b.ADATAREG = rt::Date::today();
    }
    // Silent: the buffer goes straight through MSCA_REG as a quiet change, with no dialog, so the
    // row's postings are taken back and made again.
    if (silent) return MSCA_REG(lists::RecordMode::Modify, context, d.b, true);

    QString title = lists::GET_DES(mode) + QLatin1Char(' ') + kIssueLabel;
    // The mode shown comes from OPE_LIVE and then from the document-row question, and the title
    // may change along with it.
    lists::RecordMode shownMode = shell::OPE_LIVE(mode);
    shownMode = confirmDocumentRow(shownMode, d.b, title);
    d.customers = customersByName();
    for (std::size_t i = 0; i < d.customers.codes.size(); ++i)
        if (d.b.ACODCLI != 0 && d.customers.codes[i] == d.b.ACODCLI) d.customer = int(i) + 1;

    // Set right after DIALOG builds the form and before it is shown, so the button action always
    // has it.
    rt::Form* shownForm = nullptr;
    auto action = [shownMode, context, &d, &shownForm] {
        return saveIssue(shownMode, context, d, *shownForm);
    };
    lists::DialogFrame frame = lists::DIALOG(76, 17.5, title, context->icon, QStringLiteral("MSCA"),
                                             {QStringLiteral(" Scarico Articoli ")}, shownMode,
                                             context, action, action, action);
    shownForm = &frame.form();
    // For an existing row, the values it opened with are accepted as they stand.
    frame.form().openValuesAccepted = mode > lists::RecordMode::New;
    issueFields(frame, d, shownMode);
    rt::showForm(frame.form());
    // True means only that the dialog was shown, not that anything was saved.
    return true;
}

void MSCA_STA(const lists::BrwContext& context, bool preview) {
    if (!context || !context->grid) return;
    std::shared_ptr<rt::Grid> grid = context->grid;
    const QString alias = context->alias;
    QString title;
    if (auto window = context->window.lock()) title = window->windowTitle();
    print::RPTBEGIN(registerReportSpec(title, kIssueLabel, preview));
    // Each value is read from the current row at print time, with dates as display text. If the
    // area is missing or past the end, an empty text is printed.
    auto field = [alias](const QString& name) {
        return print::ValueCb([alias, name] {
            const rt::WorkArea* a = rt::area(alias);
            if (!a || a->eof()) return rt::Value(QString());
            const rt::Value v = a->get(name);
            return v.isDate() ? rt::Value(v.date().toDisplay()) : v;
        });
    };
    addPrintColumn({QStringLiteral("Data Reg.")}, 8, {field(issuef::DATAREG)});
    addPrintColumn({QStringLiteral("Codice")}, 9, {field(issuef::CODART)});
    addPrintTextColumn({QStringLiteral("Descrizione")}, 18, {field(issuef::DESART)});
    addPrintColumn({QStringLiteral("UM")}, 2, {field(issuef::UM)});
    addPrintColumn({QStringLiteral("Quantità")}, 9, {field(issuef::QT)}, rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("Prezzo")}, 6, {field(issuef::PU)}, rt::PC_PU, false, true);
    addPrintColumn({QStringLiteral("Importo")}, 10, {field(issuef::IMP)}, rt::PC_IMP, true, true);
    addPrintColumn({QStringLiteral("Peso KG")}, 10, {field(issuef::DASKG)}, rt::PC_QTA, true, true);
    addPrintColumn({QStringLiteral("QT. LT 15°")}, 10, {field(issuef::DASLT)}, rt::PC_QTA, true,
                   true);
    addPrintColumn({QStringLiteral("Dens."), QStringLiteral("15°")}, 5, {field(issuef::DENSITA)},
                   rt::PC_DEN, false, true);
    addPrintColumn({QStringLiteral("Dens."), QStringLiteral("Amb.")}, 5, {field(issuef::DENSLA)},
                   rt::PC_DEN, false, true);
    // One column with two lines per row: the customer name above the document reference.
    addPrintTextColumn(
        {QStringLiteral("Cliente"), QStringLiteral("Documento")}, 15,
        {field(issuef::DESCLI), print::ValueCb([alias] { return rt::Value(MSCA_INF(alias)); })});
    printRegisterRows(grid);
}

// Does nothing, which matches the spec offering no search.
void MSCA_SRC(const lists::BrwContext&, std::optional<QChar>) {}

bool openIssueRegister(const RegisterPeriod& period) {
    return lists::openBrowseWindow(issueSpec(period));
}

void SCH_SCA() {
    RegisterPeriod period = RegisterPeriod::current();
    if (!registerFilterDialog(QStringLiteral("Scheda Scarico"), QStringLiteral("SCA_ICO"),
                              QStringLiteral("MSCA"), period))
        return;
    openIssueRegister(period);
}

void registerIssueRegister() {
    lists::registerModule({.prefix = kIssuePrefix, .get = [](const lists::GetRequest& r) {
                               // The registered dialog always opens non-silently.
                               return MSCA_GET(r.mode, r.context);
                           }});
    lists::registerBrwPrint(QStringLiteral("MSCA_STA"), MSCA_STA);
    lists::registerBrwSearch(QStringLiteral("MSCA_SRC"), MSCA_SRC);
    rt::registerFunction(QStringLiteral("SCH_SCA"), [](const rt::Args&) {
        SCH_SCA();
        // The registered function returns true whether or not the window was opened.
        return rt::Value(true);
    });
}

}  // namespace warehouse
