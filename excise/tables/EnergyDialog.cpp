#include "excise/tables/Energy.h"
#include "lists/Dialogs.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

namespace {

// The record buffer of the product dialog. The totals are shown and never written back.
struct EnergyBuffer {
    QString ACODENE = QString(18, ' ');
    QString ADESENE = QString(200, ' ');
    QString APRODOTTO = QString(200, ' ');
    QString AUM = QString(2, ' ');
    QString ACAPERA = QString(10, ' ');
    QString ACONREG = QString(10, ' ');
    QString ATASSATO = QString(2, ' ');
    rt::Decimal AKGINI, AKGCAR, AKGSCA, AKGESI, ALTINI, ALTCAR, ALTSCA, ALTESI;
};

EnergyBuffer* openBuffer = nullptr;

constexpr rt::Rgb kDarkBlue{0, 0, 128};
constexpr int kLabelWidth = 120;

QString text(rt::WorkArea& a, const char* field, int width) {
    return rt::padRight(a.get(QString::fromLatin1(field)).text(), width);
}

void load(rt::WorkArea& a, EnergyBuffer& b) {
    b.ACODENE = text(a, "CODENE", 18);
    b.ADESENE = text(a, "DESENE", 200);
    b.APRODOTTO = text(a, "PRODOTTO", 200);
    b.AUM = text(a, "UM", 2);
    b.ACAPERA = text(a, "CAPERA", 10);
    b.ACONREG = text(a, "CONREG", 10);
    b.ATASSATO = text(a, "TASSATO", 2);
    auto n = [&a](const char* f) { return a.get(QString::fromLatin1(f)).number(); };
    b.AKGINI = n("KGINI");
    b.AKGCAR = n("KGCAR");
    b.AKGSCA = n("KGSCA");
    b.AKGESI = n("KGESI");
    b.ALTINI = n("LTINI");
    b.ALTCAR = n("LTCAR");
    b.ALTSCA = n("LTSCA");
    b.ALTESI = n("LTESI");
}

void label(rt::Form& form, const QString& text, double row, double col, int width, rt::Align align,
           bool blue) {
    rt::FormLabel l;
    l.page = 0;
    l.text = text;
    l.row = row;
    l.col = col;
    l.width = width;
    l.align = align;
    if (blue) l.color = kDarkBlue;
    form.addLabel(l);
}

// The read-only grid of the totals beside the fields.
void totalsGrid(rt::Form& form, const EnergyBuffer& b) {
    const QString picture = QStringLiteral("@E 999999999.999");
    const double left = 62, kgCol = 74, ltCol = 90;
    label(form, QString::fromUtf8("Quantità KG"), lists::SAY_R(1), kgCol, 120, rt::Align::Right,
          true);
    label(form, QString::fromUtf8("Quantità LT 15°"), lists::SAY_R(1), ltCol, 120, rt::Align::Right,
          true);
    struct Line {
        const char* name;
        rt::Decimal kg, lt;
    };
    const Line lines[] = {{"Rimanenze", b.AKGINI, b.ALTINI},
                          {"Carico", b.AKGCAR, b.ALTCAR},
                          {"Scarico", b.AKGSCA, b.ALTSCA},
                          {"GIACENZA", b.AKGESI, b.ALTESI}};
    double row = 2;
    for (const Line& line : lines) {
        label(form, QString::fromLatin1(line.name), lists::SAY_R(row), left, 90, rt::Align::Left,
              true);
        label(form, rt::transform(rt::Value(line.kg), picture), lists::SAY_R(row), kgCol, 120,
              rt::Align::Right, true);
        label(form, rt::transform(rt::Value(line.lt), picture), lists::SAY_R(row), ltCol, 120,
              rt::Align::Right, true);
        row += 1;
    }
}

void fields(lists::DialogFrame& frame, EnergyBuffer& b, int mode) {
    auto editable = [mode] { return mode == 1 || mode == 2; };
    auto required = [](QString& v) { return [&v] { return !rt::isBlank(v); }; };
    rt::FormParent page = frame.parent(0);
    auto add = [&](double row, const char* caption, QString& var, int px, const QString& picture,
                   std::function<bool()> valid, int length) {
        int i = lists::SAYGET(row, QString::fromUtf8(caption), kLabelWidth, rt::bind(var), px, page,
                              picture, editable, std::move(valid));
        frame.form().fields[static_cast<std::size_t>(i)].length = length;
    };
    add(1, "CODICE", b.ACODENE, 152, QStringLiteral("@!"), required(b.ACODENE), 18);
    add(2, "DESCRIZIONE", b.ADESENE, 340, {}, required(b.ADESENE), 200);
    add(3, "PRODOTTO", b.APRODOTTO, 340, {}, {}, 200);
    add(4, "U.M.", b.AUM, 24, {}, {}, 2);
    add(5, "TASSATO", b.ATASSATO, 24, {}, {}, 2);
    add(6, "Capitolo Erariale", b.ACAPERA, 88, {}, {}, 10);
    add(7, "Conto Regionale", b.ACONREG, 88, {}, {}, 10);
}

}  // namespace

bool ENE_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    int mode = request.mode;
    EnergyBuffer b;
    if (mode > 1) {
        if (area->eof()) return false;
        load(*area, b);
    }
    mode = shell::OPE_LIVE(mode);

    auto save = [context](int m) { return [context, m] { return ENE_REG(m, context); }; };
    lists::DialogFrame frame = lists::DIALOG(
        108, 13, request.title, context->icon, QStringLiteral("ENE"),
        {QStringLiteral(" Prodotto Energetico ")}, mode, context, save(1), save(2), save(3));
    fields(frame, b, mode);
    totalsGrid(frame.form(), b);

    EnergyBuffer* previous = openBuffer;
    openBuffer = &b;
    rt::showForm(frame.form());
    openBuffer = previous;
    return true;
}

// The totals and the nomenclature code are never written here: movements keep the totals
// and the item recomputation the code.
void ENE_REPL(const QString& alias) {
    rt::WorkArea* a = rt::area(alias);
    if (!a || !openBuffer) return;
    const EnergyBuffer& b = *openBuffer;
    a->put(QStringLiteral("CODENE"), rt::Value(b.ACODENE));
    a->put(QStringLiteral("DESENE"), rt::Value(b.ADESENE));
    a->put(QStringLiteral("PRODOTTO"), rt::Value(b.APRODOTTO));
    a->put(QStringLiteral("UM"), rt::Value(b.AUM));
    a->put(QStringLiteral("TASSATO"), rt::Value(b.ATASSATO));
    a->put(QStringLiteral("CAPERA"), rt::Value(b.ACAPERA));
    a->put(QStringLiteral("CONREG"), rt::Value(b.ACONREG));
}

}  // namespace excise
