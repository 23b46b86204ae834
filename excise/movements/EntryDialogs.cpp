#include <vector>

#include "excise/movements/Entry.h"
#include "excise/tables/DialogParts.h"
#include "excise/tables/Registers.h"
#include "lists/Dialogs.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

// The three entry dialogs of a register's movements: load, unload and book stock. They show
// the buffer that openMovement prepared and save it through the kind's save. The code fields
// are checked by the pickers of the customs tables and the parties, reached by name.
namespace excise {

namespace {

using lists::RecordMode;
using Condition = std::function<bool()>;

constexpr int kEntryLabel = 200;  // pixels: the longest label of the first page fits
constexpr int kEntryDesc = 400;
constexpr double kEntryLongEnd = 95;  // the column where the second page's long rows end

// A buffer member a picker reads and fills: texts keep their width, codes are numbers.
struct PickSlot {
    std::function<rt::Value()> get;
    std::function<void(const rt::Value&)> set;
};

PickSlot pickSlot(QString& v) {
    return {[&v] { return rt::Value(v); },
            [&v, n = static_cast<int>(v.size())](const rt::Value& x) {
                v = rt::padRight(x.text(), n);
            }};
}
PickSlot pickSlot(int& v) {
    return {
        [&v] { return rt::Value(v); },
        [&v](const rt::Value& x) {
            v = static_cast<int>(x.isNumber() ? x.number().toInt() : rt::alltrim(x.text()).toInt());
        }};
}

// Calls the picker `name` as the other modules registered it: the leading arguments, then the
// fields it checks and fills, then the trailing ones. The fields take what it left in them
// only when it answers true; false keeps the focus in the field. A picker nobody installed
// yet leaves the field as typed.
bool pickByName(const char* name, const rt::Args& lead, const std::vector<PickSlot>& filled,
                const rt::Args& tail = {}) {
    const QString function = QString::fromLatin1(name);
    if (!rt::hasFunction(function)) return true;
    rt::Args args = lead;
    for (const PickSlot& s : filled) args.push_back(s.get());
    args.insert(args.end(), tail.begin(), tail.end());
    if (!rt::callFunctionOn(function, args, rt::Value(false)).logical()) return false;
    for (std::size_t i = 0; i < filled.size(); ++i) {
        const std::size_t at = lead.size() + i;
        if (at < args.size()) filled[i].set(args[at]);
    }
    return true;
}

// Builds the rows of one page of an entry dialog.
struct EntryPage {
    lists::DialogFrame& frame;
    MovementEntry& entry;
    int page;

    MovementBuffer& b() { return entry.buffer; }
    rt::FormParent parent() { return frame.parent(page); }
    rt::Form& form() { return frame.form(); }
    Condition editable() {
        return [m = entry.mode] { return lists::edits(m); };
    }

    // A labelled field of the buffer; a text field is edited at its column's width.
    int field(double row, const char* label, const char* column, rt::Binding var, int px,
              const QString& picture, Condition when, Condition valid = {},
              int labelWidth = kEntryLabel) {
        const int i = lists::SAYGET(row, QString::fromUtf8(label), labelWidth, std::move(var), px,
                                    parent(), picture, std::move(when), std::move(valid));
        const auto* f = column ? movementModule().field(column) : nullptr;
        if (f && f->type == 'C')
            form().fields[static_cast<std::size_t>(i)].length = f->bufferWidth();
        return i;
    }
    // A description beside a code field placed by field() with this width.
    void beside(double row, int codeWidth, QString& text, int width = kEntryDesc) {
        displayField(parent(), row, columnAfter(kEntryLabel, codeWidth), width, rt::bind(text));
    }
    // A display-only row under the fields' column.
    void below(double row, QString& text, int width = kEntryDesc) {
        displayField(parent(), row, 0.133 * kEntryLabel, width, rt::bind(text));
    }
    void group(const char* title, double top, double bottom) {
        rt::FormGroup g;
        g.page = page;
        g.title = QString::fromUtf8(title);
        g.top = top;
        g.left = 0.5;
        g.bottom = bottom;
        g.right = form().width - 2;
        form().addGroup(std::move(g));
    }
};

const QString kEntryUpper = QStringLiteral("@!");
const QString kEntryQuantity = QStringLiteral("9999999.999");
const QString kEntryDensity = QStringLiteral("9.9999");
const QString kEntryAmount = QStringLiteral("9999999.99");

bool loadEntry(const MovementEntry& e) {
    return e.kind == QLatin1String("C");
}

// Rows 1 and 2: the date and the line number, which only a change may set by hand.
void dateRows(EntryPage& p, const char* group, const char* label) {
    MovementBuffer& b = p.b();
    p.group(group, 0.2, 2.6);
    p.field(1, label, "DATAREG", rt::bind(b.ADATAREG), 80, {}, p.editable(),
            [&b] { return !b.ADATAREG.isEmpty(); });
    p.field(
        1, "PROGRESSIVO N.", "PROG", rt::bind(b.APROG), 72, QStringLiteral("@KE 9999999"),
        [m = p.entry.mode] { return m == RecordMode::Modify; },
        [&b] { return PROG_CHK(b.APROG, b.ACODACC, b.APROTO, b.OPROG); }, -75);
}

// Rows 3 to 6: the register chosen by its code, and its product with the unit.
void registerRows(EntryPage& p) {
    MovementBuffer& b = p.b();
    rt::Form& form = p.form();
    p.group("Registro da movimentare", 2.8, 8.5);
    p.field(3.6, "CODICE ACCISA", "CODACC", rt::bind(b.ACODACC), 112, kEntryUpper, p.editable(),
            [&b, &form] {
                if (!ACC_SEL(b)) return false;
                form.refresh();  // the register fills both pages
                return true;
            });
    p.beside(3.6, 112, b.ADESACC);
    p.field(4.6, "PROTOCOLLO N.", "PROTO", rt::bind(b.APROTO), 88, kEntryUpper,
            [] { return false; });
    p.field(
        4.6, "ANNO Protocollo", "ANNO", rt::bind(b.AANNO), 40, QStringLiteral("9999"),
        [] { return false; }, {}, -66);
    p.field(5.6, "TIPO REGISTRO", "TIPREG", rt::bind(b.ATIPREG), 16, kEntryUpper,
            [] { return false; });
    p.beside(5.6, 16, b.ADESREG);
    p.field(6.6, "PRODOTTO", "CODENE", rt::bind(b.ACODENE), 152, kEntryUpper, p.editable(), [&b] {
        return pickByName("SELE_ENE", {},
                          {pickSlot(b.ACODENE), pickSlot(b.ADESENE), pickSlot(b.AUM)},
                          {rt::Value(false)});
    });
    p.field(
        6.6, "U.M.", "UM", rt::bind(b.AUM), 24, kEntryUpper, [] { return false; }, {}, -60);
    p.below(7.6, b.ADESENE);
}

// Kilograms, litres at 15 °C and density: which may be typed follows the product's unit, and
// with no unit the one left at zero is completed from the other two.
void quantityRows(EntryPage& p, double row) {
    MovementBuffer& b = p.b();
    const RecordMode m = p.entry.mode;
    auto complete = [&b, m] {
        return CALC_KGLT(b.AQTKG, b.AQTLT, b.ADENSITA,
                         kgEditable(b.AUM, m) && litresEditable(b.AUM, m));
    };
    p.field(
        row, "Quantità in KG.", "QTKG", rt::bind(b.AQTKG), 96, kEntryQuantity,
        [&b, m] { return kgEditable(b.AUM, m); }, complete);
    p.field(
        row + 1, "Quantità in LT. 15°", "QTLT", rt::bind(b.AQTLT), 96, kEntryQuantity,
        [&b, m] { return litresEditable(b.AUM, m); }, complete);
    p.field(
        row + 2, "Densità Quantità in LT. 15°", "DENSITA", rt::bind(b.ADENSITA), 56, kEntryDensity,
        [&b, m] { return litresEditable(b.AUM, m); }, complete);
}

// The counterpart: a supplier for a load, a customer for an unload. The button beside the
// label opens the full pick dialog; the code alone is checked against the table.
void counterpartRows(EntryPage& p, double row) {
    MovementBuffer& b = p.b();
    rt::Form& form = p.form();
    const bool load = loadEntry(p.entry);
    const char* caption = load ? "Fornitore" : "CLIENTE";
    const int i =
        p.field(row, "", "CODNOM", rt::bind(b.ACODNOM), 56, rt::PC_COD, p.editable(), [&b] {
            return pickByName("SELE_NOM", {rt::Value(b.AMOV)},
                              {pickSlot(b.ACODNOM), pickSlot(b.ADESNOM), pickSlot(b.ADESTINA)});
        });
    rt::FormField& f = form.fields[static_cast<std::size_t>(i)];
    f.label = QString::fromLatin1(caption);

    rt::FormButton pick;
    pick.page = p.page;
    pick.caption = QString::fromLatin1(caption);
    pick.width = 80;
    pick.height = f.height;
    pick.row = f.row / rt::kFormFieldRows;
    pick.col = f.col - 1 - pick.width / rt::kFormColumnPixels;
    const QString dialog = load ? QStringLiteral("SELE_FOR") : QStringLiteral("SELE_CLI");
    pick.when = [m = p.entry.mode, dialog] { return lists::edits(m) && rt::hasFunction(dialog); };
    pick.action = [&b, &form, dialog] {
        pickByName(dialog.toLatin1().constData(), {},
                   {pickSlot(b.ACODNOM), pickSlot(b.ADESNOM), pickSlot(b.ADESTINA)});
        form.refresh();
    };
    form.addButton(std::move(pick));
    p.beside(row, 56, b.ADESNOM);
    p.below(row + 1, b.ADESTINA, 240);
}

// First page of a load or an unload.
void movementPage(EntryPage& p) {
    MovementBuffer& b = p.b();
    const bool load = loadEntry(p.entry);
    dateRows(p, load ? "Data Carico" : "Data Scarico", load ? "DATA CARICO" : "DATA SCARICO");
    registerRows(p);

    p.group(load ? "Dati Carico" : "Dati Scarico", 8.7, 18.1);
    p.field(9.5, load ? "CAUSALE CARICO" : "CAUSALE SCARICO", "CODCAU", rt::bind(b.ACODCAU), 56,
            rt::PC_COD, p.editable(), [&b] {
                return pickByName("SELE_CAU", {rt::Value(b.AMOV)},
                                  {pickSlot(b.ACODCAU), pickSlot(b.ADESCAU)});
            });
    p.beside(9.5, 56, b.ADESCAU);
    counterpartRows(p, 10.5);
    p.field(12.5, "Tipo Documento", "CODTDC", rt::bind(b.ACODTDC), 32, kEntryUpper, p.editable(),
            [&b] {
                return pickByName("SELE_TDC", {}, {pickSlot(b.ACODTDC), pickSlot(b.ADESTDC)},
                                  {rt::Value(false)});
            });
    p.beside(12.5, 32, b.ADESTDC);
    p.field(13.5, "DATA DOC.", "DATDOC", rt::bind(b.ADATDOC), 80, {}, p.editable());
    p.field(13.5, "DOCUMENTO NR.", "NUMDOC", rt::bind(b.ANUMDOC), 176, QStringLiteral("@K"),
            p.editable(), {}, -static_cast<int>(kEntryLongEnd));
    quantityRows(p, 14.5);
}

// The ambient quantity, density and temperature: plain entries, never converted.
void ambientRows(EntryPage& p, double row) {
    MovementBuffer& b = p.b();
    p.group("Dati Ambiente", row - 0.8, row + 3.2);
    p.field(row, "QT. LT. Ambiente", "QTLA", rt::bind(b.AQTLA), 96, kEntryQuantity, p.editable());
    p.field(row + 1, "Densità Ambiente", "DENSLA", rt::bind(b.ADENSLA), 56, kEntryDensity,
            p.editable());
    p.field(row + 2, "Gradi °C", "TEMPLA", rt::bind(b.ATEMPLA), 96, kEntryQuantity, p.editable());
}

// Second page of a load or an unload: the request, origin, position and storage, and the
// sections the register's customs layout has.
void otherDataPage(EntryPage& p) {
    MovementBuffer& b = p.b();
    double row = 1;
    auto code = [&p](double r, const char* label, const char* column, QString& var, int px,
                     const char* picker, QString& description) {
        p.field(r, label, column, rt::bind(var), px, kEntryUpper, p.editable(),
                [&var, &description, picker] {
                    return pickByName(picker, {}, {pickSlot(var), pickSlot(description)});
                });
        p.beside(r, px, description);
    };
    code(row++, "TIPO RICHIESTA", "TIPRIC", b.ATIPRIC, 16, "SELE_RIC", b.ADESRIC);
    code(row++, "Provenienza", "CODNAZ", b.ACODNAZ, 88, "SELE_NAZ", b.ADESNAZ);
    p.field(row, "Posizione Fiscale", "CODPOS", rt::bind(b.ACODPOS), 56, rt::PC_COD, p.editable(),
            [&b] {
                return pickByName("SELE_POS", {}, {pickSlot(b.ACODPOS), pickSlot(b.ADESPOS)});
            });
    p.beside(row++, 56, b.ADESPOS);
    code(row++, "STOCCAGGIO", "STOCK", b.ASTOCK, 16, "SELE_STK", b.ADESSTK);
    p.field(row++, "DAA/DAS Cumulativo", "NUMDAA", rt::bind(b.ANUMDAA), 176, QStringLiteral("@K"),
            p.editable());
    p.field(row++, "NOTE", "NOTE", rt::bind(b.ANOTE), 400, {}, p.editable());
    if (b.LENE2) {
        // Optional: an empty code clears the equivalent product. Its unit is not the movement's.
        auto unit = std::make_shared<QString>(2, QLatin1Char(' '));
        p.field(row, "Prod.Equivalente", "CODENE2", rt::bind(b.ACODENE2), 152, kEntryUpper,
                p.editable(), [&b, unit] {
                    return pickByName("SELE_ENE", {},
                                      {pickSlot(b.ACODENE2), pickSlot(b.ADESENE2), pickSlot(*unit)},
                                      {rt::Value(true)});
                });
        p.beside(row++, 152, b.ADESENE2);
    }
    if (b.LBIO) {
        // Only biodiesel has a quota: left blank, the field is accepted without a pick list.
        p.field(row, "Contingente Biodiesel", "BIOCONT", rt::bind(b.ABIOCONT), 32, kEntryUpper,
                p.editable(), [&b] {
                    if (rt::isBlank(b.ABIOCONT)) {
                        b.ADESCNT = rt::padRight(QString(), b.ADESCNT.size());
                        return true;
                    }
                    return pickByName("SELE_BIO", {}, {pickSlot(b.ABIOCONT), pickSlot(b.ADESCNT)});
                });
        p.beside(row++, 32, b.ADESCNT);
    }
    const int longLabel = -static_cast<int>(kEntryLongEnd);
    if (b.LTRIB)
        p.field(row++, "Importo tributi erariali a debito/Accisa sospesa/Credito d'imposta",
                "IMPTRIB", rt::bind(b.AIMPTRIB), 88, kEntryAmount, p.editable(), {}, longLabel);
    if (b.LREGI)
        p.field(row++, "Accisa regionale a debito", "ACCREGI", rt::bind(b.AACCREGI), 88,
                kEntryAmount, p.editable(), {}, longLabel);
    p.group("Altri Dati Contabili", 0.2, row + 0.5);
    ambientRows(p, row + 1.6);
}

struct KindLook {
    const char* prefix;
    const char* first;
    const char* second;
    double height;
};

KindLook lookOf(const QString& kind) {
    if (kind == QLatin1String("C"))
        return {"CAR", " Carico Contabile ", " Altri Dati Contabili ", 24};
    if (kind == QLatin1String("S"))
        return {"SCA", " Scarico Contabile ", " Altri Dati Contabili ", 24};
    return {"GIA", " Giacenza Contabile Iniziale ", " Dati Ambiente ", 18};
}

void showEntry(MovementEntry& e) {
    const KindLook look = lookOf(e.kind);
    const QString prefix = QString::fromLatin1(look.prefix);
    auto save = [&e](RecordMode m) { return [&e, m] { return e.save(m); }; };
    lists::DialogFrame frame = lists::DIALOG(
        100, look.height, e.title, prefix + QStringLiteral("_ICO"), prefix,
        {QString::fromUtf8(look.first), QString::fromUtf8(look.second)}, e.mode, e.context,
        save(RecordMode::New), save(RecordMode::Modify), save(RecordMode::Delete));

    EntryPage first{frame, e, 0};
    EntryPage second{frame, e, 1};
    if (e.kind == QLatin1String("G")) {
        dateRows(first, "Data Giacenza", "DATA GIACENZA");
        registerRows(first);
        first.group("Giacenza Registro", 8.7, 12.2);
        quantityRows(first, 9.5);
        ambientRows(second, 1.2);
    } else {
        movementPage(first);
        otherDataPage(second);
    }
    rt::showForm(frame.form());
}

}  // namespace

void registerEntryDialogs() {
    for (const char* kind : {"C", "S", "G"}) setEntryForm(QString::fromLatin1(kind), showEntry);
}

}  // namespace excise
