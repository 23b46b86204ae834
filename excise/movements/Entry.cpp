/*
 * Prepares a register movement for entry and hands it to the dialog installed for its kind.
 * openMovement resets the buffer to a new movement of the kind. For New with an excise code it
 * fills the register automatically; for later modes it loads the list's current row, and a book
 * stock keeps only its own fields. It then sets the layout flags, passes the mode through the
 * operator rights and the sent-row question, and builds the title. The GET functions call
 * openMovement and then the form from the static table; save routes the buffer to the kind's
 * register save.
 */
#include "excise/movements/Entry.h"

#include <QHash>

#include "config/Helpers.h"
#include "excise/tables/Lookups.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

using lists::RecordMode;

namespace {

// A function-local static, so the table lasts for the program and is empty until setEntryForm
// fills it; a kind without an entry shows nothing.
QHash<QString, EntryForm>& entryForms() {
    static QHash<QString, EntryForm> forms;
    return forms;
}

// Every description field of the buffer is padded to 50 characters, so the dialogs always bind a
// text of that width.
QString description(const QString& text) {
    return rt::padRight(text, 50);
}

// A book stock ("G") takes the feminine word; any mode other than New, Modify or Delete is titled
// as a view.
QString titleWord(RecordMode mode, const QString& kind) {
    switch (mode) {
        case RecordMode::New:
            return kind == QLatin1String("G") ? QStringLiteral("Nuova") : QStringLiteral("Nuovo");
        case RecordMode::Modify:
            return QStringLiteral("Modifica");
        case RecordMode::Delete:
            return QStringLiteral("Cancella");
        default:
            return QStringLiteral("Mostra");
    }
}

// Looked up by function name at run time, with the movement kind and the party code as its
// arguments.
QString counterpartName(const QString& kind, int code) {
    return rt::callFunction(QStringLiteral("SRC_NOM"), {rt::Value(kind), rt::Value(code)},
                            rt::Value(QString()))
        .text();
}

}  // namespace

// A row already sent to the customs agency is changed only when the user confirms (No is
// preselected); otherwise it is shown read-only.
RecordMode askForSentRow(RecordMode mode) {
    // View and New never ask; only a change to the stored row does.
    if (mode != RecordMode::Modify && mode != RecordMode::Delete) return mode;
    const QString what = mode == RecordMode::Modify ? QStringLiteral("La modifica")
                                                    : QStringLiteral("La cancellazione");
    const QString confirm = mode == RecordMode::Modify
                                ? QStringLiteral("CONFERMI LA MODIFICA DEL MOVIMENTO ?")
                                : QStringLiteral("CONFERMI LA CANCELLAZIONE DEL MOVIMENTO ?");
    const QString text =
        QStringLiteral("ATTENZIONE: IL MOVIMENTO E' STATO TRASMESSO ALL'AGENZIA DELLE DOGANE.\n") +
        what +
        QStringLiteral(
            " potrebbe comportare un disallineamento dei dati con il servizio "
            "telematico dell'agenzia dogane.\n\n") +
        confirm;
    // Declining does not cancel the entry: the mode drops to View, so the row is still shown.
    return rt::ui().yesNo(text, rt::PRG_TIT, false) ? mode : RecordMode::View;
}

void newMovementBuffer(MovementBuffer& b, const QString& kind) {
    // The reset comes first, so nothing from an earlier entry survives into the fields the
    // settings do not set.
    b = MovementBuffer();
    b.ADATAREG = rt::Date::today();
    config::DATI_DEFAULT(kind, b);
    // The settings hold what was typed; the buffer keeps its fields' widths.
    b.ATIPRIC = rt::padRight(b.ATIPRIC, 1);
    b.ADESRIC = description(b.ADESRIC);
    b.ACODNAZ = rt::padRight(b.ACODNAZ, 10);
    b.ADESNAZ = description(b.ADESNAZ);
}

void loadMovementBuffer(MovementBuffer& b, const QString& alias) {
    rt::WorkArea* a = rt::area(alias);
    // Without an area or a current row the buffer keeps the new movement's values already put
    // there.
    if (!a || a->eof()) return;
    movementModule().load(b, *a);

    b.ADESACC = description(SRC_ACC(b.ACODACC, b.APROTO));
    b.ADESREG = description(SRC_REG(b.ATIPREG));
    b.ADESENE = rt::padRight(SRC_ENE(b.ACODENE), 200);
    b.ADESENE2 = description(SRC_ENE(b.ACODENE2));
    b.ADESNOM = description(counterpartName(b.AMOV, b.ACODNOM));
    b.ADESTDC = description(SRC_TDC(b.ACODTDC));
    b.ADESCAU = description(SRC_CAU(b.AMOV, b.ACODCAU));
    b.ADESRIC = description(SRC_RIC(b.ATIPRIC));
    b.ADESNAZ = description(SRC_NAZ(b.ACODNAZ));
    b.ADESPOS = description(SRC_POS(b.ACODPOS));
    b.ADESSTK = description(SRC_STK(b.ASTOCK));
    b.ADESCNT = description(SRC_BIO(b.ABIOCONT));

    // The O fields keep the values as read, before any edit; the dialog's line-number check
    // receives OPROG to compare against.
    b.OMOV = b.AMOV;
    b.OPROG = b.APROG;
    b.OCODENE = b.ACODENE;
    b.OCODENE2 = b.ACODENE2;
    b.OCODACC = b.ACODACC;
    b.OPROTO = b.APROTO;
    b.OQTKG = b.AQTKG;
    b.OQTLT = b.AQTLT;
}

void setLayoutFlags(MovementBuffer& b) {
    // All four optional sections are shown by default, also when the code matches no register.
    // OLIMOP hides only biodiesel, OLIMDC hides all four, and OLLUDA keeps only the tax amount.
    b.LENE2 = b.LBIO = b.LTRIB = b.LREGI = true;
    const RegisterEntry* e = findRegisterByCode(b.ACODACC);
    if (!e) return;
    const QString layout = rt::alltrim(e->CODTRK);
    if (layout == QLatin1String("OLIMOP")) {
        b.LBIO = false;
    } else if (layout == QLatin1String("OLIMDC")) {
        b.LENE2 = b.LBIO = b.LTRIB = b.LREGI = false;
    } else if (layout == QLatin1String("OLLUDA")) {
        b.LENE2 = b.LBIO = b.LREGI = false;
    }
}

void keepBookStockFields(MovementBuffer& b) {
    // A book stock has no reason, counterpart, document or other data: what the row held
    // there is not shown, and the save writes the values of a new book stock.
    MovementBuffer fresh;
    // Built as a new book stock, so the cleared fields take the settings' defaults for "G", not
    // blanks.
    newMovementBuffer(fresh, QStringLiteral("G"));
    b.ACODCAU = fresh.ACODCAU;
    b.ADESCAU = fresh.ADESCAU;
    b.ACODENE2 = fresh.ACODENE2;
    b.ADESENE2 = fresh.ADESENE2;
    b.AQTCONF = fresh.AQTCONF;
    b.ANUCONF = fresh.ANUCONF;
    b.ATIPRIC = fresh.ATIPRIC;
    b.ADESRIC = fresh.ADESRIC;
    b.ACODNAZ = fresh.ACODNAZ;
    b.ADESNAZ = fresh.ADESNAZ;
    b.ABIOCONT = fresh.ABIOCONT;
    b.ADESCNT = fresh.ADESCNT;
    b.ACODTDC = fresh.ACODTDC;
    b.ADESTDC = fresh.ADESTDC;
    b.ANUMDOC = fresh.ANUMDOC;
    b.ADATDOC = fresh.ADATDOC;
    b.ANUMDAA = fresh.ANUMDAA;
    b.ACODNOM = fresh.ACODNOM;
    b.ADESNOM = fresh.ADESNOM;
    b.ADESTINA = fresh.ADESTINA;
    b.AIMPTRIB = fresh.AIMPTRIB;
    b.AACCREGI = fresh.AACCREGI;
    b.ANOTE = fresh.ANOTE;
}

bool MovementEntry::save(RecordMode saveMode, bool silent) {
    // A kind other than C, S or G saves nothing and reports false.
    if (kind == QLatin1String("C")) return CAR_REG(saveMode, context, silent, buffer);
    if (kind == QLatin1String("S")) return SCA_REG(saveMode, context, silent, buffer);
    if (kind == QLatin1String("G")) return GIA_REG(saveMode, context, silent, buffer);
    return false;
}

bool openMovement(MovementEntry& entry, RecordMode mode, const QString& kind,
                  const lists::Context& context, const QString& exciseCode,
                  const QString& protocol) {
    entry.kind = kind;
    entry.context = context;
    newMovementBuffer(entry.buffer, kind);
    // An empty context gives no area, which fails every mode past New below.
    rt::WorkArea* area = context ? rt::area(context->alias) : nullptr;
    if (mode == RecordMode::New && !rt::isBlank(exciseCode))
        ACC_AUTO(exciseCode, protocol, entry.buffer);
    // Relies on the enum order: every mode after New works on the list's current row, e.g. Modify
    // or Delete.
    if (mode > RecordMode::New) {
        if (!area || area->eof()) return false;
        loadMovementBuffer(entry.buffer, context->alias);
        if (kind == QLatin1String("G")) keepBookStockFields(entry.buffer);
    }
    setLayoutFlags(entry.buffer);
    // The rights are applied first, so the sent-row question is only asked for a mode they left as
    // Modify or Delete.
    mode = shell::OPE_LIVE(mode);
    if (mode > RecordMode::New && entry.buffer.ATRACK) mode = askForSentRow(mode);
    entry.mode = mode;
    // E.g. Modify of a load gives "Modifica " followed by kindTitle("C").
    entry.title = titleWord(mode, kind) + QLatin1Char(' ') + kindTitle(kind);
    return true;
}

void setEntryForm(const QString& kind, EntryForm form) {
    entryForms().insert(kind, std::move(form));
}

namespace {

bool getKind(const QString& kind, RecordMode mode, const lists::Context& context,
             const QString& exciseCode, const QString& protocol) {
    MovementEntry entry;
    if (!openMovement(entry, mode, kind, context, exciseCode, protocol)) return false;
    // value() yields an empty function for a kind without a form, so the entry is prepared,
    // nothing is shown, and true is still returned.
    const EntryForm form = entryForms().value(kind);
    if (form) form(entry);
    return true;
}

}  // namespace

// The title argument is not used: openMovement builds the title itself.
bool CAR_GET(RecordMode mode, const QString&, const lists::Context& context,
             const QString& exciseCode, const QString& protocol) {
    return getKind(QStringLiteral("C"), mode, context, exciseCode, protocol);
}
bool SCA_GET(RecordMode mode, const QString&, const lists::Context& context,
             const QString& exciseCode, const QString& protocol) {
    return getKind(QStringLiteral("S"), mode, context, exciseCode, protocol);
}
bool GIA_GET(RecordMode mode, const QString&, const lists::Context& context,
             const QString& exciseCode, const QString& protocol) {
    return getKind(QStringLiteral("G"), mode, context, exciseCode, protocol);
}

bool MOV_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    rt::WorkArea* area = context ? rt::area(context->alias) : nullptr;
    if (!area) return false;
    const RecordMode mode = shell::OPE_LIVE(request.mode);
    QString kind = request.kind;
    // For a stored row the kind is read from its MOV column, trimmed, and replaces the requested
    // one.
    if (mode > RecordMode::New) {
        if (area->eof()) return false;
        kind = rt::alltrim(area->get(QStringLiteral("MOV")).text());
    }
    const QString& code = context->exciseCode;
    const QString& proto = context->protocol;
    // A kind other than G, C or S opens nothing.
    if (kind == QLatin1String("G"))
        GIA_GET(mode, request.title, context, code, proto);
    else if (kind == QLatin1String("C"))
        CAR_GET(mode, request.title, context, code, proto);
    else if (kind == QLatin1String("S"))
        SCA_GET(mode, request.title, context, code, proto);
    return true;
}

}  // namespace excise
