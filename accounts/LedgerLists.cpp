/*
 * Builds the customer and supplier ledger-movement screens: a browse list whose buttons are
 * rewritten for each side, a movement dialog, list printing and a protocol search, and registers
 * them all by name. A LedgerSide chooses which side every function serves. listSpec and ledgerGet
 * keep a pointer to that side, so the side objects must outlive the windows they open. ledgerGet
 * fills a shared LedgerDialogState, lays out its fields through ledgerFields, and saves through
 * saveEntry. For a new supplier movement, saveEntry claims the protocol number only at save time.
 * registerLedgerScreens must run before any of these names is called.
 */
#include <QRegularExpression>
#include <algorithm>

#include "accounts/LedgerDialog.h"
#include "accounts/LedgerScreens.h"
#include "accounts/LedgerTexts.h"
#include "accounts/OpenItems.h"
#include "accounts/PartyLookups.h"
#include "data/Numbering.h"
#include "data/Table.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace accounts {

namespace {

// Width of the left-hand labels, in the unit SAYGET takes. ledgerFields divides it by
// rt::kFormColumnPixels to line the unlabelled second description up with the labelled fields.
constexpr int kLedgerLabel = 120;

// Grid text of an amount field, formatted through the PC_IMP picture.
QString amountCell(const rt::WorkArea& row, const QString& field) {
    return rt::transformWhole(row.get(field), rt::PC_IMP);
}

// ---- the list window --------------------------------------------------------------------

lists::BrwSpec listSpec(const LedgerSide& side) {
    // The print and search functions are named as listPrefix plus "STA" or "SRC". They only
    // resolve when that name is one registerLedgerScreens registers.
    lists::BrwSpec spec;
    spec.table = side.table;
    spec.tag = 1;
    spec.title = side.listTitle;
    spec.icon = side.listPrefix + QStringLiteral("ICO");
    spec.columns = ledgerColumns(side, false);
    spec.prefix = side.listPrefix;
    spec.printFunction = side.listPrefix + QStringLiteral("STA");
    spec.searchFunction = side.listPrefix + QStringLiteral("SRC");
    // The save messages and the record dialog's title speak of the plural.
    spec.firstLabel = side.plural;
    spec.secondLabel = side.singular;
    // The buttons callback is stored in the spec and captures this raw pointer, so the side must
    // live as long as the list window.
    const LedgerSide* s = &side;
    spec.buttons = [s](const lists::BrwContext& c, std::vector<lists::ListButton>& buttons) {
        for (lists::ListButton& b : buttons) {
            // For buttons 1–4 the key prefix is kept up to and including the first ']', then the
            // caption and the singular are appended. For example, "[F2] …" with caption "Modifica"
            // becomes "[F2] Modifica " plus the singular. A tooltip with no ']' loses its prefix
            // entirely, because indexOf gives -1 and left(0) is empty.
            if (b.number >= 1 && b.number <= 4)
                b.tooltip = b.tooltip.left(b.tooltip.indexOf(QLatin1Char(']')) + 1) +
                            QLatin1Char(' ') + b.caption + QLatin1Char(' ') + s->singular;
            else if (b.number == 5)
                b.tooltip = QStringLiteral("[F5] Anteprima Stampa Elenco ") + s->plural;
            else if (b.number == 6)
                b.tooltip = QStringLiteral("[F6] Stampa Elenco ") + s->plural;
        }
        // The customer list searches from the keys only; the supplier list's button searches a
        // protocol.
        buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                     [](const lists::ListButton& b) { return b.number == 7; }),
                      buttons.end());
        // Button 7 is removed on both sides and added back only for suppliers. Its action is bound
        // to this list's context c, so the protocol search runs on the window it came from.
        if (s->supplier) {
            lists::ListButton protocol;
            protocol.number = 7;
            protocol.caption = QStringLiteral("Protocollo");
            protocol.tooltip = QStringLiteral("[F8] Ricerca ") + s->singular;
            protocol.barBitmap = QStringLiteral("XBSRC_BAR");
            protocol.menuBitmap = QStringLiteral("XBSRC_MEN");
            // c is captured by value, keeping the context alive for as long as the button exists.
            protocol.run = [c] { MFOR_SRC(c); };
            buttons.push_back(std::move(protocol));
        }
        // Button 8, the open-items view, is added on both sides; supplier chooses which report
        // runs.
        lists::ListButton items;
        items.number = 8;
        items.caption = QStringLiteral("Partite");
        items.tooltip = s->openItemsTip;
        items.barBitmap = QStringLiteral("XBVIS_BAR");
        items.menuBitmap = QStringLiteral("XBVIS_MEN");
        items.run = [s] { s->supplier ? RFOR_PA() : RCLI_PA(); };
        buttons.push_back(std::move(items));
    };
    return spec;
}

// ---- the movement dialog ----------------------------------------------------------------

struct LedgerDialogState {
    // Shared by every field and button callback of one dialog. ledgerGet owns it through a
    // shared_ptr held by the save lambda, and the callbacks reference it.
    const LedgerSide* side = nullptr;
    LedgerEntry e;
    // Non-null when the dialog comes from a party's card. The party is then prefilled and its
    // search field is never editable.
    Card card;
    std::optional<int> proposed;  // the protocol a new supplier movement was shown with
};

// Adds a field without the label that SAYGET draws; f.label only names it. Returns the field's
// index in form.fields, as SAYGET does, so callers can adjust it afterwards.
int addBareField(rt::Form& form, const QString& name, double row, double col, int width,
                 rt::Binding var, std::function<bool()> when, const QString& picture = {},
                 int length = 0) {
    rt::FormField f;
    f.label = name;
    f.row = lists::sayGetFieldRow(row);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = std::move(var);
    f.picture = picture;
    f.when = std::move(when);
    f.length = length;
    return form.addField(std::move(f));
}

void partyRow(rt::Form& form, LedgerDialogState& d, std::function<bool()> editable) {
    const rt::FormParent root = form.root();
    LedgerEntry& e = d.e;
    const LedgerSide& side = *d.side;
    // card is copied when the form is laid out, so a card dialog keeps the party locked whatever
    // mode says.
    auto partyEditable = [editable, card = d.card] { return !card && editable(); };
    const int search = lists::SAYGET(
        0.5, side.partyLabel, kLedgerLabel, rt::bind(e.ASEARCH), 60, root, QStringLiteral("@!"),
        partyEditable, [&d, &form] {
            // The search field's valid callback. When the user picks nothing it returns false and
            // nothing changes. On a pick, the code, the name padded to 50 and a search text
            // rebuilt from the code all replace what was typed.
            parties::PartyRow chosen;
            const bool ok = d.side->supplier ? MFOR_SEL(d.e.ASEARCH, chosen)
                                             : MCLI_SEL(d.e.ASEARCH, chosen, form.leavingDown);
            if (!ok) return false;
            d.e.ACODE = chosen.code;
            d.e.ANAME = rt::padRight(chosen.name, 50);
            d.e.ASEARCH = partySearchText(chosen.code);
            form.refresh();
            return true;
        });
    // The search text is limited to 6 characters.
    form.fields[static_cast<std::size_t>(search)].length = 6;
    // Never editable: it only shows the name the picker filled in.
    addBareField(
        form, QStringLiteral("NOMINATIVO"), 0.5, 24, 400, rt::bind(e.ANAME), [] { return false; },
        QStringLiteral("@!"), 50);
}

void referenceRow(rt::Form& form, LedgerDialogState& d, std::function<bool()> editable) {
    const rt::FormParent root = form.root();
    LedgerEntry& e = d.e;
    const double row = 7.1;
    // The reference is a one-character kind, a number, a two-character letter and a date. The
    // lengths set below match the padding the picker applies.
    const int kind = lists::SAYGET(row, QStringLiteral("RIFERIMENTO"), kLedgerLabel,
                                   rt::bind(e.ADOCTIPO), 16, root, QStringLiteral("@!"), editable);
    form.fields[static_cast<std::size_t>(kind)].length = 1;
    lists::SAYGET(row, QStringLiteral("N."), -33, rt::bind(e.ADOCNUM), 90, root,
                  QStringLiteral("@ZE 999999999"), editable);
    const int letter = lists::SAYGET(row, QStringLiteral("/"), -38, rt::bind(e.ADOCLET), 24, root,
                                     QStringLiteral("@!"), editable);
    form.fields[static_cast<std::size_t>(letter)].length = 2;
    lists::SAYGET(row, QStringLiteral("del"), -51, rt::bind(e.ADOCDEL), 80, root, {}, editable);

    // The picker fills the reference of a movement being entered or changed.
    if (!editable()) return;
    rt::FormButton pick;
    pick.caption = QStringLiteral("RIFERIMENTO");
    pick.row = lists::SAY_R(row);
    pick.col = 54;
    pick.width = 96;
    pick.action = [&d, &form] {
        // The picker lists documents of one party, so a party must be chosen first.
        if (d.e.ACODE == 0) {
            rt::ui().alert(QStringLiteral("Indicare prima il ") + d.side->partyWord.toLower() +
                               QStringLiteral(" !"),
                           rt::PRG_TIT);
            return;
        }
        DocumentRef ref;
        // When the search is cancelled, the reference fields stay as they were.
        if (!SRC_PAP(*d.side, d.e.ACODE, d.e.ANAME, ref, d.e.APAID)) return;
        d.e.ADOCTIPO = rt::padRight(ref.kind, 1);
        d.e.ADOCNUM = static_cast<int>(ref.number);
        d.e.ADOCLET = rt::padRight(ref.letter, 2);
        d.e.ADOCDEL = ref.date;
        form.refresh();
    };
    form.addButton(std::move(pick));
}

void ledgerFields(rt::Form& form, LedgerDialogState& d, lists::RecordMode mode) {
    const rt::FormParent root = form.root();
    LedgerEntry& e = d.e;
    const LedgerSide& side = *d.side;
    // Every field's editability is decided once, from the dialog's mode.
    auto editable = [mode] { return lists::edits(mode); };
    partyRow(form, d, editable);

    // Leaving the registration date empty leaves the dialog: nothing is saved.
    const int date = lists::SAYGET(1.6, QStringLiteral("DATA REG."), kLedgerLabel,
                                   rt::bind(e.ADATAREG), 80, root, {}, editable, [&e, &form] {
                                       if (!e.ADATAREG.isEmpty()) return true;
                                       form.close(0);
                                       return false;
                                   });
    // Makes the empty-date check run on each leave, not only when the date was changed.
    form.fields[static_cast<std::size_t>(date)].validEveryLeave = true;
    // Only supplier movements carry a protocol number.
    if (side.supplier)
        lists::SAYGET(1.6, QStringLiteral("PROTN.NUM."), -52, rt::bind(e.APROTNUM), 80, root,
                      rt::PC_COD, editable);

    const int des1 = lists::SAYGET(2.7, QStringLiteral("DESCRIZIONE"), kLedgerLabel,
                                   rt::bind(e.ADES1), 400, root, {}, editable);
    form.fields[static_cast<std::size_t>(des1)].length = 50;
    addBareField(form, QStringLiteral("DESCRIZIONE 2"), 3.8,
                 kLedgerLabel / rt::kFormColumnPixels + 0.5, 400, rt::bind(e.ADES2), editable, {},
                 50);
    lists::SAYGET(4.9, side.owedLabel, kLedgerLabel, rt::bind(e.ATOTDOC), 120, root, rt::PC_IMP,
                  editable);
    lists::SAYGET(6.0, side.paidLabel, kLedgerLabel, rt::bind(e.APAID), 120, root, rt::PC_IMP,
                  editable);
    referenceRow(form, d, editable);
}

// A document's row is shown, never changed, on the customer side.
bool postedRow(const LedgerSide& side, const LedgerEntry& e) {
    // Rows with LINK "X" are the ones appendLedgerRow writes when a document is posted. On the
    // customer side they open read-only.
    return !side.supplier && rt::alltrim(e.ALINK) == QLatin1String("X");
}

// Builds the message naming both the protocol that was shown and the one actually saved.
QString protocolTaken(int proposed, int taken) {
    return QStringLiteral("Il protocollo ") + QString::number(proposed) +
           QStringLiteral(
               " è stato preso da un'altra postazione:\nil movimento è stato salvato "
               "con il protocollo ") +
           QString::number(taken) + QStringLiteral(" !");
}

}  // namespace

Card cardOf(const lists::Context& context) {
    // Returns a card only when the context is a browse context whose extra holds a Card. An empty
    // extra or any other type gives nullptr.
    auto brw = std::dynamic_pointer_cast<lists::BRW_CTX>(context);
    if (!brw || !brw->extra.has_value()) return nullptr;
    const Card* card = std::any_cast<Card>(&brw->extra);
    return card ? *card : nullptr;
}

// On a card the party is fixed, so the name column becomes the joined descriptions and the amount
// headers change to the card's wording.
lists::BrwColumns ledgerColumns(const LedgerSide& side, bool card) {
    const QString name = side.nameField;
    const QString paid = side.paidField;
    lists::BrwColumns c;
    c.push_back(
        {QStringLiteral("Data Reg."),
         [](const rt::WorkArea& r) { return r.get(QStringLiteral("DATAREG")).date().toDisplay(); },
         11, false, 1, "DATAREG"});
    if (card)
        c.push_back({QStringLiteral("Descrizione"),
                     [](const rt::WorkArea& r) {
                         return rt::alltrim(r.get(QStringLiteral("DES1")).text()) +
                                QLatin1Char(' ') +
                                rt::alltrim(r.get(QStringLiteral("DES2")).text());
                     },
                     35, false, 0});
    else
        c.push_back({QStringLiteral("Nominativo"),
                     [name](const rt::WorkArea& r) { return rt::rtrim(r.get(name).text()); }, 35,
                     false, 0});
    c.push_back({card ? QStringLiteral("Credito") : side.owedHeader,
                 [](const rt::WorkArea& r) { return amountCell(r, QStringLiteral("TOTDOC")); }, 12,
                 true, 0, "TOTDOC", rt::PC_IMP});
    c.push_back({card ? side.cardPaid : side.paidHeader,
                 [paid](const rt::WorkArea& r) { return amountCell(r, paid); }, 12, true, 0, paid,
                 rt::PC_IMP});
    c.push_back({QStringLiteral("Riferimento"), [](const rt::WorkArea& r) { return MOV_INF(r); },
                 30, false, 0});
    return c;
}

void ledgerPrint(const LedgerSide& side, const lists::BrwContext& context, bool preview) {
    // The print layout mirrors ledgerColumns: a card prints descriptions, a list prints names.
    const bool card = cardOf(context) != nullptr;
    const QString amounts = QStringLiteral("@E 999,999,999.99");
    lists::printGridColumns(
        context, preview,
        {{QStringLiteral("Data Reg."), 9},
         {card ? QStringLiteral("Descrizione") : QStringLiteral("Nominativo"), 35},
         {side.printOwed, 10, true, true, amounts},
         {side.printPaid, 10, true, true, amounts},
         {QStringLiteral("Riferimento"), 50}});
}

// Only peeks at the next protocol without reserving it; gives 1 when the table cannot be opened.
// Another workstation may still take that number, which saveEntry handles.
int proposedProtocol() {
    data::Table t(kSupplierLedgerTable);
    if (!t) return 1;
    return static_cast<int>(data::peekNextCode(t, QStringLiteral("PROTNUM"), 5));
}

bool saveEntry(const LedgerSide& side, lists::RecordMode mode, const lists::Context& context,
               LedgerEntry& entry, std::optional<int> proposed) {
    // Deletions skip entryFits; the other modes are rejected before anything is written.
    if (mode != lists::RecordMode::Delete && !entryFits(side, entry)) return false;
    const lists::RowWriter writer = entryWriter(side, entry);
    // The number is drawn only when the user kept the protocol shown at opening. A number the user
    // typed is saved as given.
    const bool draw =
        side.supplier && mode == lists::RecordMode::New && proposed && entry.APROTNUM == *proposed;
    if (!draw) return lists::BRW_REG(mode, context, writer);

    data::Table ledger = data::Table::borrowed(context->alias);
    if (!ledger) return false;
    // Reserves the next protocol under a lock. When the lock cannot be had, nothing is written.
    data::NextCode next(ledger, QStringLiteral("PROTNUM"), 5);
    if (!next) {
        rt::ui().alert(QStringLiteral("L'Archivio è occupato da un altro utente !\n"
                                      "Il record non è stato salvato."),
                       rt::PRG_TIT);
        return false;
    }
    // If the user was shown 42 and another workstation saved 42 meanwhile, the reserved code
    // differs from 42. The row is saved with that code and the user is told both numbers.
    entry.APROTNUM = static_cast<int>(next.code());
    const bool wrote = lists::BRW_REG(mode, context, writer);
    // The reservation is released only after the row is written, so no other workstation can draw
    // the same number in between.
    next.release();
    if (wrote && entry.APROTNUM != *proposed)
        rt::ui().info(protocolTaken(*proposed, entry.APROTNUM), rt::PRG_TIT);
    return wrote;
}

bool ledgerGet(const LedgerSide& side, lists::RecordMode mode, const lists::Context& context) {
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    // Shared so the dialog's callbacks can still reach the state after this function returns. The
    // save lambda's copy keeps it alive.
    auto d = std::make_shared<LedgerDialogState>();
    d->side = &side;
    d->card = cardOf(context);
    // The list's first label is its plural ("Movimenti Clienti"), the card's "Scheda Cliente".
    QString title = lists::GET_DES(mode) + QLatin1Char(' ') + context->singular;
    if (mode == lists::RecordMode::New) {
        d->e = blankEntry(side);
        d->e.ADATAREG = rt::Date::today();
        // A new movement from a card starts with the card's party.
        if (d->card) {
            d->e.ACODE = d->card->code;
            d->e.ANAME = rt::padRight(d->card->name, 50);
            d->e.ASEARCH = partySearchText(d->card->code);
        } else if (side.supplier) {
            // A new movement on the supplier list shows the next protocol as a proposal.
            d->proposed = proposedProtocol();
            d->e.APROTNUM = *d->proposed;
        }
    } else {
        // With no current row there is nothing to view or change.
        if (area->eof()) return false;
        d->e = loadEntry(side, *area);
        // A posted customer row opens as view only, titled by its reference instead of the mode.
        if (postedRow(side, d->e)) {
            mode = lists::RecordMode::View;
            title = MOV_INF(*area);
        }
    }
    mode = shell::OPE_LIVE(mode);

    const Card card = d->card;
    // The same save runs for all three dialog actions. The mode it captures is the one after
    // OPE_LIVE.
    auto save = [d, mode, context, card] {
        if (!saveEntry(*d->side, mode, context, d->e, d->proposed)) return false;
        // The customer card shows its balance anew after every save; the supplier card keeps
        // the one it opened with.
        if (card && !d->side->supplier) CSALDO(context);
        return true;
    };
    lists::DialogFrame frame = lists::DIALOG(76, 11.8, title, context->icon, side.picture(), {},
                                             mode, context, save, save, save);
    ledgerFields(frame.form(), *d, mode);
    rt::showForm(frame.form());
    return true;
}

void MCLI_BRW() {
    lists::openBrowseWindow(listSpec(customerSide()));
}

void MFOR_BRW() {
    lists::openBrowseWindow(listSpec(supplierSide()));
}

void MCLI_STA(const lists::BrwContext& context, bool preview) {
    ledgerPrint(customerSide(), context, preview);
}

void MFOR_STA(const lists::BrwContext& context, bool preview) {
    ledgerPrint(supplierSide(), context, preview);
}

void MFOR_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    if (!context) return;
    rt::WorkArea* a = rt::area(context->alias);
    if (!a) return;
    constexpr int kEntry = 30;
    // A key that started the search becomes the first character of the 30-wide entry.
    QString entry = key ? rt::padRight(QString(*key), kEntry) : QString(kEntry, QLatin1Char(' '));
    if (!lists::MSGCERCA(QStringLiteral("Ricerca Protocollo"),
                         QStringLiteral("Protocollo da ricercare:"), entry,
                         QStringLiteral("MFOR_GET")))
        return;
    // The current row is remembered so a failed search can go back to it.
    const std::optional<std::uint32_t> before =
        a->eof() ? std::nullopt : std::optional<std::uint32_t>(a->recno());
    if (context->grid) context->grid->goTop();
    const QString text = rt::alltrim(entry);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Only digit-only text is sought. Any other text just returns the list to its normal order.
    if (digits.match(text).hasMatch()) {
        // Tag 5 orders by protocol, so the seek takes the number as a numeric key.
        a->selectTag(5);
        a->seek(rt::Value(text.toLongLong()), false);
        // If nothing is found, the list goes back to the remembered row, or to the last row when
        // it started at end of file.
        if (!a->found() || a->eof()) {
            if (before)
                a->goTo(*before);
            else
                a->goBottom();
            rt::ui().alert(QStringLiteral("PROTOCOLLO ") + text + QStringLiteral(" NON TROVATO !"),
                           rt::PRG_TIT);
        }
    }
    // The list's own order is tag 1. A position past the end steps back onto the last row.
    a->selectTag(1);
    if (a->eof()) a->skip(-1);
    context->refreshGrid();
}

void registerLedgerScreens() {
    // Holds a reference; the sides returned by customerSide() and supplierSide() must be
    // long-lived, because their addresses are captured below.
    struct Get {
        const char* prefix;
        const LedgerSide& side;
    };
    // The SCLI_ and SFOR_ prefixes share the customer and supplier sides with MCLI_ and MFOR_.
    for (const Get& g : {Get{"MCLI_", customerSide()}, Get{"MFOR_", supplierSide()},
                         Get{"SCLI_", customerSide()}, Get{"SFOR_", supplierSide()}}) {
        const LedgerSide* side = &g.side;
        lists::registerModule(
            {.prefix = QString::fromLatin1(g.prefix), .get = [side](const lists::GetRequest& r) {
                 return ledgerGet(*side, r.mode, r.context);
             }});
    }
    lists::registerBrwPrint(QStringLiteral("MCLI_STA"), MCLI_STA);
    lists::registerBrwPrint(QStringLiteral("SCLI_STA"), MCLI_STA);
    lists::registerBrwPrint(QStringLiteral("MFOR_STA"), MFOR_STA);
    lists::registerBrwPrint(QStringLiteral("SFOR_STA"), MFOR_STA);
    // The customer lists search as every list of this pattern does; the supplier lists search
    // a protocol.
    auto plain = [](const lists::BrwContext& c, std::optional<QChar> key) {
        lists::BRW_SRC(c, key);
    };
    lists::registerBrwSearch(QStringLiteral("MCLI_SRC"), plain);
    lists::registerBrwSearch(QStringLiteral("SCLI_SRC"), plain);
    lists::registerBrwSearch(QStringLiteral("MFOR_SRC"), MFOR_SRC);
    lists::registerBrwSearch(QStringLiteral("SFOR_SRC"), MFOR_SRC);
    const struct {
        const char* name;
        std::function<void()> run;
    } actions[] = {{"MCLI_BRW", MCLI_BRW}, {"MFOR_BRW", MFOR_BRW}, {"SCLI_BRW", SCLI_BRW},
                   {"SFOR_BRW", SFOR_BRW}, {"RCLI_PA", RCLI_PA},   {"RFOR_PA", RFOR_PA}};
    // Each named action runs with its arguments ignored and always answers true.
    for (const auto& a : actions)
        rt::registerFunction(QString::fromLatin1(a.name), [run = a.run](const rt::Args&) {
            run();
            return rt::Value(true);
        });
}

}  // namespace accounts
