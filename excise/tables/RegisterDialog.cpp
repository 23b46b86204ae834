#include "data/DocumentSave.h"
#include "data/Table.h"
#include "excise/tables/DialogParts.h"
#include "excise/tables/Lookups.h"
#include "excise/tables/Registers.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

namespace {

constexpr int kLabelWidth = 130;

QString padded(const QString& s, int n) {
    return rt::padRight(s, n);
}

void load(rt::WorkArea& a, RegisterBuffer& b) {
    registersModule().load(b, a);
    b.ADESTRK = padded(SRC_TRK(b.ACODTRK), 50);
    b.ADESREG = padded(SRC_REG(b.ATIPREG), 50);
    b.ADESPOS = padded(SRC_POS(b.ACODPOS), 50);
    b.ADESSTK = padded(SRC_STK(b.ASTOCK), 50);
    b.stored = true;
    b.OCODACC = b.ACODACC;
    b.OTIPREG = b.ATIPREG;
    b.OANNO = b.AANNO;
    b.OPROTO = b.APROTO;
    b.OCODENE = b.ACODENE;
    b.OCODPOS = b.ACODPOS;
    b.OSTOCK = b.ASTOCK;
}

struct Page {
    lists::DialogFrame& frame;
    lists::RecordMode mode;
    rt::FormParent parent() { return frame.parent(0); }
    std::function<bool()> inModes12() {
        return [m = mode] { return lists::edits(m); };
    }
    // A field of the row; its entry length is the field's width.
    int field(double row, const char* label, const char* name, rt::Binding var, int px,
              const QString& picture, std::function<bool()> when, std::function<bool()> valid) {
        int i = lists::SAYGET(row, QString::fromUtf8(label), kLabelWidth, std::move(var), px,
                              parent(), picture, std::move(when), std::move(valid));
        if (registersModule().field(name)->type == 'C')
            frame.form().fields[static_cast<std::size_t>(i)].length =
                registersModule().length(name);
        return i;
    }
};

void registerPage(Page p, RegisterBuffer& b) {
    auto notBlank = [](QString& v) { return [&v] { return !rt::isBlank(v); }; };
    const QString upper = QStringLiteral("@!");
    p.field(1, "CODICE ACCISA", "CODACC", rt::bind(b.ACODACC), 112, upper, {}, notBlank(b.ACODACC));
    p.field(2, "DESCRIZIONE", "DESACC", rt::bind(b.ADESACC), 400, upper, p.inModes12(),
            notBlank(b.ADESACC));
    p.field(3, "TRACCIATO", "CODTRK", rt::bind(b.ACODTRK), 56, upper, {},
            [&b] { return SELE_TRK(b.ACODTRK, b.ADESTRK); });
    displayField(p.parent(), 3, columnAfter(kLabelWidth, 56), 400, rt::bind(b.ADESTRK));
    p.field(4, "TIPO REGISTRO", "TIPREG", rt::bind(b.ATIPREG), 16, upper, {},
            [&b] { return SELE_REG(b.ATIPREG, b.ADESREG); });
    displayField(p.parent(), 4, columnAfter(kLabelWidth, 16), 400, rt::bind(b.ADESREG));
    p.field(5, "ANNO Protocollo", "ANNO", rt::bind(b.AANNO), 40, QStringLiteral("9999"),
            p.inModes12(), {});
    p.field(6, "PROTOCOLLO N.", "PROTO", rt::bind(b.APROTO), 88, upper, p.inModes12(), {});
    p.field(7, "PROGRESSIVO N.", "PROG", rt::bind(b.APROG), 80, QStringLiteral("@E 99999999"),
            [] { return false; }, {});
    note(p.parent(), QStringLiteral("Numero Progressivo Automatico del Registro."), 7,
         columnAfter(kLabelWidth, 80), kDarkBlue);
    p.field(8, "PRODOTTO", "CODENE", rt::bind(b.ACODENE), 152, upper, {},
            [&b] { return SELE_ENE(b.ACODENE, b.ADESENE, b.AUM); });
    displayField(p.parent(), 9, 0.133 * kLabelWidth, 400, rt::bind(b.ADESENE));
    p.field(10, "U.M.", "UM", rt::bind(b.AUM), 24, upper, {}, {});
    p.field(11, "Posizione Fiscale", "CODPOS", rt::bind(b.ACODPOS), 64, rt::PC_COD, {},
            [&b] { return SELE_POS(b.ACODPOS, b.ADESPOS); });
    displayField(p.parent(), 11, columnAfter(kLabelWidth, 64), 400, rt::bind(b.ADESPOS));
    p.field(12, "Tipo di Stoccaggio", "STOCK", rt::bind(b.ASTOCK), 16, upper, {},
            [&b] { return SELE_STK(b.ASTOCK, b.ADESSTK); });
    displayField(p.parent(), 12, columnAfter(kLabelWidth, 16), 400, rt::bind(b.ADESSTK));
}

void notesPage(lists::DialogFrame& frame) {
    const char* const blue[] = {
        "Ad ogni protocollo di registro deve corrispondere un prodotto e quindi una giacenza "
        "contabile.",
        "Di conseguenza in presenza di un unico registro cartaceo che contiene tanti prodotti "
        "bisogna",
        "inviare le movimentazioni suddividendole per numeri di protocollo diversi.",
        "Ad esempio se il protocollo del vostro registro è A1234 bisogna inviare tanti registri "
        "quanti",
        "sono i prodotti trattati in questo, inserendo come protocollo associato ad un prodotto ad",
        "esempio A1234/1, A1234/2 ecc.",
    };
    const char* const green[] = {
        "Il PROGRESSIVO N. è il numero identificativo di riga del registro e deve contenere un "
        "valore",
        "univoco all'interno del registro.",
    };
    double row = 1;
    for (const char* line : blue)
        note(frame.parent(1), QString::fromUtf8(line), row++, 2, kDarkBlue);
    row += 1;
    for (const char* line : green)
        note(frame.parent(1), QString::fromUtf8(line), row++, 2, kDarkGreen);
}

}  // namespace

bool ACC_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    lists::RecordMode mode = request.mode;
    if (mode > lists::RecordMode::New && area->eof()) return false;
    RegisterBuffer b;
    if (mode > lists::RecordMode::New) load(*area, b);
    mode = shell::OPE_LIVE(mode);

    auto save = [context, &b](lists::RecordMode m) {
        return [context, m, &b] { return ACC_REG(m, context, b); };
    };
    lists::DialogFrame frame = lists::DIALOG(
        100, 18, request.title, context->icon, QStringLiteral("ACC"),
        {QStringLiteral(" Codice Accisa "), QStringLiteral(" Annotazioni Importanti ")}, mode,
        context, save(lists::RecordMode::New), save(lists::RecordMode::Modify),
        save(lists::RecordMode::Delete));
    registerPage(Page{frame, mode}, b);
    notesPage(frame);

    rt::showForm(frame.form());
    return true;
}

bool ACC_REG(lists::RecordMode mode, const lists::Context& context, const RegisterBuffer& b) {
    // The register the items and movements move from is the one the row holds under its lock:
    // another workstation may have changed it since the dialog loaded it.
    RegisterChange change;
    change.oldCode = b.OCODACC;
    change.oldProtocol = b.OPROTO;
    // The register, its items and its movements change together or not at all.
    data::DocumentSave save(QStringLiteral("Registro ") + rt::alltrim(b.ACODACC));
    if (!save) return false;
    bool wrote = lists::XBRW_REG(
        mode, context, registersModule().writer(b), false, [&change](const rt::WorkArea& row) {
            change.oldCode = row.get(QStringLiteral("CODACC")).text();
            change.oldProtocol = row.get(QStringLiteral("PROTO")).text();
        });
    // The items and movements follow the register only once its own row holds the change:
    // a row that stayed locked elsewhere leaves everything as it was.
    if (wrote && mode == lists::RecordMode::Modify) {
        change.TIPREG = b.ATIPREG;
        change.CODACC = b.ACODACC;
        change.PROTO = b.APROTO;
        change.ANNO = b.AANNO;
        change.CODENE = b.ACODENE;
        change.STOCK = b.ASTOCK;
        change.CODPOS = b.ACODPOS;
        if (!cascadeRegister(change)) {
            save.rollback();
            rt::ui().alert(QString::fromUtf8("Un articolo o un movimento del registro è in uso "
                                             "su un'altra postazione !\nIl registro non è stato "
                                             "modificato."),
                           rt::PRG_TIT);
            wrote = false;
        }
    }
    if (wrote) save.commit();
    LOAD_INIT();
    return wrote;
}

}  // namespace excise
