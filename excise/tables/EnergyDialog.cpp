#include "excise/tables/Energy.h"
#include "lists/Dialogs.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

namespace {

constexpr rt::Rgb kDarkBlue{0, 0, 128};
constexpr int kLabelWidth = 120;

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

void fields(lists::DialogFrame& frame, EnergyBuffer& b, lists::RecordMode mode) {
    auto editable = [mode] { return lists::edits(mode); };
    auto required = [](QString& v) { return [&v] { return !rt::isBlank(v); }; };
    rt::FormParent page = frame.parent(0);
    auto add = [&](double row, const char* caption, const char* field, QString& var, int px,
                   const QString& picture, std::function<bool()> valid) {
        int i = lists::SAYGET(row, QString::fromUtf8(caption), kLabelWidth, rt::bind(var), px, page,
                              picture, editable, std::move(valid));
        frame.form().fields[static_cast<std::size_t>(i)].length = energyModule().length(field);
    };
    add(1, "CODICE", "CODENE", b.ACODENE, 152, QStringLiteral("@!"), required(b.ACODENE));
    add(2, "DESCRIZIONE", "DESENE", b.ADESENE, 340, {}, required(b.ADESENE));
    add(3, "PRODOTTO", "PRODOTTO", b.APRODOTTO, 340, {}, {});
    add(4, "U.M.", "UM", b.AUM, 24, {}, {});
    add(5, "TASSATO", "TASSATO", b.ATASSATO, 24, {}, {});
    add(6, "Capitolo Erariale", "CAPERA", b.ACAPERA, 88, {}, {});
    add(7, "Conto Regionale", "CONREG", b.ACONREG, 88, {}, {});
}

}  // namespace

bool ENE_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    lists::RecordMode mode = request.mode;
    EnergyBuffer b = energyModule().blank();
    if (mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        energyModule().load(b, *area);
    }
    mode = shell::OPE_LIVE(mode);

    lists::DialogFrame frame =
        lists::DIALOG(108, 13, request.title, context->icon, QStringLiteral("ENE"),
                      {QStringLiteral(" Prodotto Energetico ")}, mode, context);
    frame.writeWith(energyModule().writer(b));
    fields(frame, b, mode);
    totalsGrid(frame.form(), b);
    rt::showForm(frame.form());
    return true;
}

}  // namespace excise
