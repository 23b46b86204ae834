#include "excise/tables/DataFiles.h"
#include "excise/tables/DialogParts.h"
#include "excise/tables/Lookups.h"
#include "excise/tables/Registers.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

namespace {

// The record buffer of the register dialog, with the values that identify the stored
// register ("O" + field) for the rewrite of its items and movements.
struct RegisterBuffer : RegisterFields {
    QString ADESTRK = QString(50, ' ');
    QString AUM = QString(2, ' ');
    int APROG = 1;
    bool stored = false;  // loaded from a row of the table
    QString OCODACC, OTIPREG, OANNO, OPROTO, OCODENE, OSTOCK;
    int OCODPOS = 0;
};

RegisterBuffer* openBuffer = nullptr;

constexpr int kLabelWidth = 130;

QString padded(const QString& s, int n) {
    return rt::padRight(s, n);
}

void load(rt::WorkArea& a, RegisterBuffer& b) {
    auto text = [&a](const char* f) { return a.get(QString::fromLatin1(f)).text(); };
    b.ACODACC = padded(text("CODACC"), 13);
    b.ADESACC = padded(text("DESACC"), 50);
    b.ACODTRK = padded(text("CODTRK"), 6);
    b.ADESTRK = padded(SRC_TRK(b.ACODTRK), 50);
    b.ATIPREG = padded(text("TIPREG"), 1);
    b.ADESREG = padded(SRC_REG(b.ATIPREG), 50);
    b.AANNO = padded(text("ANNO"), 4);
    b.APROTO = padded(text("PROTO"), 10);
    b.ACODENE = padded(text("CODENE"), 18);
    b.ADESENE = padded(text("DESENE"), 200);
    b.AUM = padded(text("UM"), 2);
    b.ACODPOS = static_cast<int>(a.get(QStringLiteral("CODPOS")).number().toInt());
    b.ADESPOS = padded(SRC_POS(b.ACODPOS), 50);
    b.ASTOCK = padded(text("STOCK"), 1);
    b.ADESSTK = padded(SRC_STK(b.ASTOCK), 50);
    b.APROG = static_cast<int>(a.get(QStringLiteral("PROG")).number().toInt());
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
    int mode;
    rt::FormParent parent() { return frame.parent(0); }
    std::function<bool()> inModes12() {
        return [m = mode] { return m == 1 || m == 2; };
    }
    int field(double row, const char* label, rt::Binding var, int px, const QString& picture,
              std::function<bool()> when, std::function<bool()> valid, int length = 0) {
        int i = lists::SAYGET(row, QString::fromUtf8(label), kLabelWidth, std::move(var), px,
                              parent(), picture, std::move(when), std::move(valid));
        if (length > 0) frame.form().fields[static_cast<std::size_t>(i)].length = length;
        return i;
    }
};

void registerPage(Page p, RegisterBuffer& b) {
    auto notBlank = [](QString& v) { return [&v] { return !rt::isBlank(v); }; };
    const QString upper = QStringLiteral("@!");
    p.field(1, "CODICE ACCISA", rt::bind(b.ACODACC), 112, upper, {}, notBlank(b.ACODACC), 13);
    p.field(2, "DESCRIZIONE", rt::bind(b.ADESACC), 400, upper, p.inModes12(), notBlank(b.ADESACC),
            50);
    p.field(
        3, "TRACCIATO", rt::bind(b.ACODTRK), 56, upper, {},
        [&b] { return SELE_TRK(b.ACODTRK, b.ADESTRK); }, 6);
    displayField(p.parent(), 3, columnAfter(kLabelWidth, 56), 400, rt::bind(b.ADESTRK));
    p.field(
        4, "TIPO REGISTRO", rt::bind(b.ATIPREG), 16, upper, {},
        [&b] { return SELE_REG(b.ATIPREG, b.ADESREG); }, 1);
    displayField(p.parent(), 4, columnAfter(kLabelWidth, 16), 400, rt::bind(b.ADESREG));
    p.field(5, "ANNO Protocollo", rt::bind(b.AANNO), 40, QStringLiteral("9999"), p.inModes12(), {},
            4);
    p.field(6, "PROTOCOLLO N.", rt::bind(b.APROTO), 88, upper, p.inModes12(), {}, 10);
    p.field(7, "PROGRESSIVO N.", rt::bind(b.APROG), 80, QStringLiteral("@E 99999999"),
            [] { return false; }, {});
    note(p.parent(), QStringLiteral("Numero Progressivo Automatico del Registro."), 7,
         columnAfter(kLabelWidth, 80), kDarkBlue);
    p.field(
        8, "PRODOTTO", rt::bind(b.ACODENE), 152, upper, {},
        [&b] { return SELE_ENE(b.ACODENE, b.ADESENE, b.AUM); }, 18);
    displayField(p.parent(), 9, 0.133 * kLabelWidth, 400, rt::bind(b.ADESENE));
    p.field(10, "U.M.", rt::bind(b.AUM), 24, upper, {}, {}, 2);
    p.field(11, "Posizione Fiscale", rt::bind(b.ACODPOS), 64, rt::PC_COD, {},
            [&b] { return SELE_POS(b.ACODPOS, b.ADESPOS); });
    displayField(p.parent(), 11, columnAfter(kLabelWidth, 64), 400, rt::bind(b.ADESPOS));
    p.field(
        12, "Tipo di Stoccaggio", rt::bind(b.ASTOCK), 16, upper, {},
        [&b] { return SELE_STK(b.ASTOCK, b.ADESSTK); }, 1);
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
    int mode = request.mode;
    if (mode > 1 && area->eof()) return false;
    RegisterBuffer b;
    if (mode > 1) load(*area, b);
    mode = shell::OPE_LIVE(mode);

    auto save = [context](int m) { return [context, m] { return ACC_REG(m, context); }; };
    lists::DialogFrame frame = lists::DIALOG(
        100, 18, request.title, context->icon, QStringLiteral("ACC"),
        {QStringLiteral(" Codice Accisa "), QStringLiteral(" Annotazioni Importanti ")}, mode,
        context, save(1), save(2), save(3));
    registerPage(Page{frame, mode}, b);
    notesPage(frame);

    RegisterBuffer* previous = openBuffer;
    openBuffer = &b;
    rt::showForm(frame.form());
    openBuffer = previous;
    return true;
}

bool ACC_REG(int mode, const lists::Context& context) {
    const bool wrote = lists::XBRW_REG(mode, context);
    // The items and movements follow the register only once its own row holds the change:
    // a row that stayed locked elsewhere leaves everything as it was.
    if (wrote && mode == 2 && openBuffer) {
        const RegisterBuffer& b = *openBuffer;
        RegisterChange change;
        change.oldCode = b.OCODACC;
        change.oldProtocol = b.OPROTO;
        change.TIPREG = b.ATIPREG;
        change.CODACC = b.ACODACC;
        change.PROTO = b.APROTO;
        change.ANNO = b.AANNO;
        change.CODENE = b.ACODENE;
        change.STOCK = b.ASTOCK;
        change.CODPOS = b.ACODPOS;
        cascadeRegister(change);
    }
    LOAD_INIT();
    return wrote;
}

void ACC_REPL(const QString& alias) {
    rt::WorkArea* a = rt::area(alias);
    if (!a || !openBuffer) return;
    const RegisterBuffer& b = *openBuffer;
    a->put(QStringLiteral("CODACC"), rt::Value(b.ACODACC));
    a->put(QStringLiteral("DESACC"), rt::Value(b.ADESACC));
    // The layout field may hold the layout's whole label; the row keeps its code.
    a->put(QStringLiteral("CODTRK"), rt::Value(b.ACODTRK.left(6)));
    a->put(QStringLiteral("TIPREG"), rt::Value(b.ATIPREG));
    a->put(QStringLiteral("ANNO"), rt::Value(b.AANNO));
    a->put(QStringLiteral("PROTO"), rt::Value(b.APROTO));
    // The line number belongs to the telematic run, which may have renumbered the register
    // while the dialog was open: a stored row keeps the number it holds now.
    if (!b.stored) a->put(QStringLiteral("PROG"), rt::Value(b.APROG));
    a->put(QStringLiteral("CODENE"), rt::Value(b.ACODENE));
    a->put(QStringLiteral("DESENE"), rt::Value(b.ADESENE));
    a->put(QStringLiteral("UM"), rt::Value(b.AUM));
    a->put(QStringLiteral("CODPOS"), rt::Value(b.ACODPOS));
    a->put(QStringLiteral("STOCK"), rt::Value(b.ASTOCK));
}

}  // namespace excise
