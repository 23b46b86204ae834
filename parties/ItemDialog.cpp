/*
 * Builds and shows the three-page record dialog of an item, with pages for product data, the
 * invoice note and the excise register. ART_GET loads the current row into an ItemForm (except for
 * a new item), creates the frame with DIALOG, attaches writeItem as the writer and lets ItemPages
 * add every label, group and field. Fields bind by reference into the ItemForm, so it must outlive
 * the form. Validators of code fields call pickers, either from the excise tables or by name
 * through callFunctionOn, which rewrite the code and its description in place.
 */
#include "excise/tables/CustomsTables.h"
#include "excise/tables/DialogParts.h"
#include "excise/tables/Lookups.h"
#include "excise/tables/Registers.h"
#include "lists/Brw.h"
#include "lists/Dialogs.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace parties {

namespace {

// Used as the label width on every page. Combos and the product description start at 0.133 times
// this width, about 20.
constexpr int kItemLabelWidth = 150;
// The minimum length every description is padded to.
constexpr int kItemDescription = 50;
constexpr rt::Rgb kItemGreen{0, 128, 0};
constexpr rt::Rgb kItemDarkRed{128, 0, 0};
constexpr rt::Rgb kItemNavy{0, 0, 128};

// Both fonts are applied only at the end of ItemPages::build.
const rt::FormFont kItemLabelFont{QStringLiteral("Arial"), 18, true};
const rt::FormFont kItemFieldFont{QStringLiteral("Lucida Console"), 18, false};

// The dialog's buffer: the row's fields and the descriptions shown beside the codes.
struct ItemForm {
    // b is the row being edited. The des members start as 50 blanks so their display fields have
    // content before describeItem runs.
    ItemBuffer b;
    QString desIva = QString(kItemDescription, QLatin1Char(' '));
    QString desTdcCar = QString(kItemDescription, QLatin1Char(' '));
    QString desTdcSca = QString(kItemDescription, QLatin1Char(' '));
    QString desCauCar = QString(kItemDescription, QLatin1Char(' '));
    QString desCauSca = QString(kItemDescription, QLatin1Char(' '));
    // Set only by describeItem, as opening stock plus loads minus unloads.
    rt::Decimal stock;
};

// Pads to at least 50 characters and never truncates, so a 60-character text stays 60.
QString padDescription(const QString& s) {
    return rt::padRight(s, std::max<int>(kItemDescription, static_cast<int>(s.size())));
}

// Fills every description beside a code, then the stock. With AINIQT 100, ACARQT 40 and ASCAQT 25
// the stock is 115.
void describeItem(ItemForm& f) {
    ItemBuffer& b = f.b;
    f.desIva =
        padDescription(rt::callFunction(QStringLiteral("SRC_IVA"), {rt::Value(b.ACODIVA)}).text());
    // The excise-code description depends on both the code and the protocol.
    b.ADESACC = padDescription(excise::SRC_ACC(b.ACODACC, b.APROTO));
    b.ADESREG = padDescription(excise::SRC_REG(b.ATIPREG));
    // The product description is padded to 200, the same width pickProduct uses.
    b.ADESENE = rt::padRight(excise::SRC_ENE(b.ACODENE), 200);
    f.desCauCar = padDescription(excise::SRC_CAU(QStringLiteral("C"), b.ACAUCAR));
    f.desCauSca = padDescription(excise::SRC_CAU(QStringLiteral("S"), b.ACAUSCA));
    f.desTdcCar = padDescription(excise::SRC_TDC(b.ATDCCAR));
    f.desTdcSca = padDescription(excise::SRC_TDC(b.ATDCSCA));
    f.stock = b.AINIQT + b.ACARQT - b.ASCAQT;
}

// A picker of a higher subsystem, called by name: (code, description[, more]) in, the
// choice left in them. Without it in this build the code is taken as typed.
bool pickByName(const char* name, rt::Args& fields) {
    return rt::callFunctionOn(QString::fromLatin1(name), fields, rt::Value(true)).logical();
}

// On success the code is read back from the first slot as an integer. The description is replaced
// only when the picker left a second slot.
bool pickVat(ItemForm& f) {
    rt::Args fields{rt::Value(f.b.ACODIVA), rt::Value(f.desIva)};
    if (!pickByName("IVA_SEL", fields)) return false;
    f.b.ACODIVA = static_cast<int>(fields[0].number().toInt());
    if (fields.size() > 1) f.desIva = padDescription(fields[1].text());
    return true;
}

bool pickProduct(ItemForm& f) {
    // An item without a register has no product: a blank code passes.
    rt::Args fields{rt::Value(f.b.ACODENE), rt::Value(f.b.ADESENE), rt::Value(QString(2, ' ')),
                    rt::Value(true)};
    if (!pickByName("SELE_ENE", fields)) return false;
    // The code is padded to 18 characters and the description to 200.
    f.b.ACODENE = rt::padRight(fields[0].text(), 18);
    if (fields.size() > 1) f.b.ADESENE = rt::padRight(fields[1].text(), 200);
    return true;
}

bool pickDocumentType(QString& code, QString& description) {
    rt::Args fields{rt::Value(code), rt::Value(description), rt::Value(true)};
    if (!pickByName("SELE_TDC", fields)) return false;
    // The document-type code is padded to 3 characters.
    code = rt::padRight(fields[0].text(), 3);
    if (fields.size() > 1) description = padDescription(fields[1].text());
    return true;
}

// The load (CCA) or unload (CSC) causal; 0 leaves the register line without one.
bool pickCausal(bool load, int& code, QString& description) {
    // Zero is accepted without opening a picker, and its description becomes 50 blanks.
    if (code == 0) {
        description = padDescription(QString());
        return true;
    }
    // load chooses the load picker CCA_SEL, otherwise the unload picker CSC_SEL. With no choice
    // the validation fails and the code stays unchanged.
    const auto choice = load ? excise::CCA_SEL(rt::Value(code)) : excise::CSC_SEL(rt::Value(code));
    if (!choice) return false;
    code = static_cast<int>(choice->code.number().toInt());
    description = padDescription(choice->description);
    return true;
}

// The type combo shows the label of TIPART; a new item keeps a blank type until one is
// chosen.
rt::Binding typeBinding(QString& type) {
    // The getter compares the trimmed type with each code and shows its label. A type with no
    // match shows an empty label.
    return {[&type] {
                const QString t = rt::alltrim(type);
                for (const auto& [code, label] : ART_TIPO().pairs)
                    if (code == t) return rt::Value(label);
                return rt::Value(QString());
            },
            [&type](const rt::Value& v) {
                const auto& pairs = ART_TIPO().pairs;
                if (v.isNumber()) {  // a host that hands over the 1-based choice
                    const long long n = v.number().toInt();
                    if (n >= 1 && n <= static_cast<long long>(pairs.size()))
                        type = pairs[static_cast<std::size_t>(n - 1)].first;
                    return;
                }
                for (const auto& [code, label] : pairs)
                    if (label == v.text()) type = code;
            }};
}

// Holds references to the frame and the form buffer. It is used once, through build, while both
// exist.
class ItemPages {
  public:
    ItemPages(lists::DialogFrame& frame, ItemForm& f, lists::RecordMode mode)
        : frame_(frame), f_(f), mode_(mode) {}

    // Pages are filled in frame order 0, 1, 2. Fonts are set after all three so they reach every
    // label, group and field those pages added.
    void build() {
        registryPage();
        notePage();
        registerPage();
        // Labels in Arial bold, fields in Lucida Console, both 18.
        for (rt::FormLabel& l : frame_.form().labels) l.font = kItemLabelFont;
        for (rt::FormGroup& g : frame_.form().groups) g.font = kItemLabelFont;
        for (rt::FormField& field : frame_.form().fields) field.font = kItemFieldFont;
    }

  private:
    // Captures the mode by value, so the check does not depend on this object still existing.
    std::function<bool()> editable() const {
        return [m = mode_] { return lists::edits(m); };
    }
    // Reads the bound string at validation time, not when the field is built.
    static std::function<bool()> required(QString& v) {
        return [&v] { return !rt::isBlank(v); };
    }
    // When name is given, the field's length is taken from that column of itemModule. Fields with
    // no column name keep whatever length SAYGET gave them.
    int field(rt::FormParent page, double row, const QString& label, int labelWidth,
              rt::Binding var, int px, const QString& picture, std::function<bool()> when,
              std::function<bool()> valid, const char* name = nullptr,
              std::optional<rt::Rgb> color = {}) {
        const int i = lists::SAYGET(row, label, labelWidth, std::move(var), px, page, picture,
                                    std::move(when), std::move(valid), color);
        if (name)
            frame_.form().fields[static_cast<std::size_t>(i)].length = itemModule().length(name);
        return i;
    }
    // The colour is set after creation on the field at the returned index.
    int shown(rt::FormParent page, double row, double col, int px, rt::Binding var,
              const QString& picture = {}, std::optional<rt::Rgb> color = {}) {
        const int i = excise::displayField(page, row, col, px, std::move(var), picture);
        frame_.form().fields[static_cast<std::size_t>(i)].color = color;
        return i;
    }
    void group(rt::FormParent page, const QString& title, double top, double left, double bottom,
               double right) {
        rt::FormGroup g;
        g.page = page.page;
        g.title = title;
        g.top = top;
        g.left = left;
        g.bottom = bottom;
        g.right = right;
        frame_.form().addGroup(g);
    }

    void registryPage() {
        ItemBuffer& b = f_.b;
        rt::FormParent page = frame_.parent(0);
        const int w = kItemLabelWidth;
        // The item code can be typed only for a new item and must not be blank.
        field(
            page, 1, QStringLiteral("CODICE"), w, rt::bind(b.ACODART), 136, QStringLiteral("@!"),
            [m = mode_] { return m == lists::RecordMode::New; }, required(b.ACODART), "CODART");
        field(page, 2, QStringLiteral("DESCRIZIONE"), w, rt::bind(b.ADESART), 420,
              QStringLiteral("@K!"), editable(), required(b.ADESART), "DESART");
        {
            rt::FormLabel l;
            l.page = page.page;
            l.text = QStringLiteral("TIPOLOGIA");
            l.row = lists::SAY_R(3);
            l.width = w;
            l.align = rt::Align::Right;
            frame_.form().addLabel(l);
            rt::FormField c;
            c.kind = rt::FormField::Kind::Combo;
            c.page = page.page;
            c.label = QStringLiteral("TIPOLOGIA");
            c.row = lists::sayGetFieldRow(3);
            c.col = 0.133 * w;
            c.width = 200;
            c.height = rt::GET_H;
            c.items = ART_TIPO().labels;
            c.value = typeBinding(b.ATIPART);
            c.when = editable();
            frame_.form().addField(std::move(c));
        }
        field(page, 4, QStringLiteral("UNITA' DI MISURA"), w, rt::bind(b.AUM), 32,
              QStringLiteral("@K!"), editable(), required(b.AUM), "UM");
        // The VAT code is validated by its picker, which also refreshes the description shown
        // beside it.
        field(page, 5, QStringLiteral("CODICE I.V.A."), w, rt::bind(b.ACODIVA), 40,
              QStringLiteral("@KE 999"), editable(), [this] { return pickVat(f_); });
        shown(page, 5, excise::columnAfter(w, 40), 400, rt::bind(f_.desIva));

        // Each picture falls back to a default when its global picture is empty.
        const QString price = rt::PC_PU.isEmpty() ? QStringLiteral("@E 9999999.9999") : rt::PC_PU;
        field(page, 6.5, QStringLiteral("PREZZO VENDITA "), w, rt::bind(b.APRVEN), 120, price,
              editable(), {}, nullptr, kItemGreen);
        field(page, 6.5, QStringLiteral("ULTIMO SCARICO"), -90, rt::bind(b.AULTSCA), 88, {},
              editable(), {}, nullptr, kItemGreen);
        field(page, 7.5, QStringLiteral("PREZZO COSTO "), w, rt::bind(b.APRCOS), 120, price,
              editable(), {}, nullptr, kItemDarkRed);
        field(page, 7.5, QStringLiteral("ULTIMO CARICO"), -90, rt::bind(b.AULTCAR), 88, {},
              editable(), {}, nullptr, kItemDarkRed);

        const QString oil = rt::PC_OLI.isEmpty() ? QStringLiteral("@E 999999.999") : rt::PC_OLI;
        group(page, QStringLiteral("Oli Lubrificanti gestiti a PZ"), 9.3, 1, 12.6, 48);
        field(page, 10, QStringLiteral("KG x CONFEZIONE"), w, rt::bind(b.AKGCF), 112, oil,
              editable(), {});
        field(page, 11, QStringLiteral("LT x CONFEZIONE"), w, rt::bind(b.ALTCF), 112, oil,
              editable(), {});

        // The counters are kept by the stock postings: shown, never edited here.
        const QString qty = rt::PC_QTA.isEmpty() ? QStringLiteral("@E 999999999.999") : rt::PC_QTA;
        // The trimmed unit of measure is appended to each counter label. With AUM "KG " the label
        // becomes "Carichi KG".
        const QString unit = rt::alltrim(b.AUM);
        group(page, QStringLiteral("Giacenze di Magazzino"), 9.3, 50, 15.6, 98);
        struct Counter {
            const char* label;
            rt::Decimal* value;
        };
        // Pointers into the buffer and to the computed stock, so each display field binds the live
        // value.
        const Counter counters[] = {{"Rimanenze ", &b.AINIQT},
                                    {"Carichi ", &b.ACARQT},
                                    {"Scarichi ", &b.ASCAQT},
                                    {"GIACENZA ", &f_.stock}};
        // Rows advance by 1.1, giving 10, 11.1, 12.2 and 13.3.
        double row = 10;
        for (const Counter& c : counters) {
            rt::FormLabel l;
            l.page = page.page;
            l.text = QString::fromLatin1(c.label) + unit;
            l.row = lists::SAY_R(row);
            l.col = 51;
            l.color = kItemNavy;
            frame_.form().addLabel(l);
            shown(page, row, 74, 150, rt::bind(*c.value), qty, kItemNavy);
            // back() is the field that shown just added.
            frame_.form().fields.back().align = rt::Align::Right;
            row += 1.1;
        }
    }

    // The note page holds one memo of 740 by 300 pixels bound to ANOTE.
    void notePage() {
        rt::FormParent page = frame_.parent(1);
        rt::FormField memo;
        memo.kind = rt::FormField::Kind::Memo;
        memo.page = page.page;
        memo.label = QStringLiteral("NOTE");
        memo.row = 0.8;
        memo.col = 1;
        memo.width = 740;
        memo.height = 300;
        memo.value = rt::bind(f_.b.ANOTE);
        memo.when = editable();
        frame_.form().addField(std::move(memo));
    }

    // Protocol, year and register type can never be edited on this page.
    void registerPage() {
        ItemBuffer& b = f_.b;
        rt::FormParent page = frame_.parent(2);
        const int w = kItemLabelWidth;
        const QString upper = QStringLiteral("@!");
        auto never = [] { return false; };
        group(page, QStringLiteral("Registro da movimentare"), 0.3, 1, 7.3, 98);
        // After ACC_SEL succeeds the whole form is refreshed, so every bound field on every page
        // is shown again.
        field(
            page, 1, QStringLiteral("CODICE ACCISA"), w, rt::bind(b.ACODACC), 112, upper,
            editable(),
            [this] {
                // An empty code unlinks the item; another must name a register.
                if (!excise::ACC_SEL(f_.b, true)) return false;
                frame_.form().refresh();
                return true;
            },
            "CODACC");
        shown(page, 1, excise::columnAfter(w, 112), 400, rt::bind(b.ADESACC));
        field(page, 2, QStringLiteral("PROTOCOLLO N."), w, rt::bind(b.APROTO), 88, upper, never, {},
              "PROTO");
        field(page, 3, QStringLiteral("ANNO Protocollo"), w, rt::bind(b.AANNO), 40,
              QStringLiteral("9999"), never, {}, "ANNO");
        field(page, 4, QStringLiteral("TIPO REGISTRO"), w, rt::bind(b.ATIPREG), 16, upper, never,
              {}, "TIPREG");
        shown(page, 4, excise::columnAfter(w, 16), 400, rt::bind(b.ADESREG));
        field(
            page, 5, QStringLiteral("PRODOTTO"), w, rt::bind(b.ACODENE), 152, upper, editable(),
            [this] { return pickProduct(f_); }, "CODENE");
        shown(page, 6, 0.133 * w, 500, rt::bind(b.ADESENE));

        // The causal pictures fall back to "@E 999,999" when PC_COD is empty.
        const QString code = rt::PC_COD.isEmpty() ? QStringLiteral("@E 999,999") : rt::PC_COD;
        group(page, QStringLiteral("Carico Registro"), 7.8, 1, 10.8, 98);
        field(
            page, 8.3, QStringLiteral("Tipo Documento"), w, rt::bind(b.ATDCCAR), 32, upper,
            editable(), [this] { return pickDocumentType(f_.b.ATDCCAR, f_.desTdcCar); }, "TDCCAR");
        shown(page, 8.3, excise::columnAfter(w, 32), 400, rt::bind(f_.desTdcCar));
        // Causal validators write both the code and its description into the ItemForm.
        field(page, 9.3, QStringLiteral("Causale Carico"), w, rt::bind(b.ACAUCAR), 64, code,
              editable(), [this] { return pickCausal(true, f_.b.ACAUCAR, f_.desCauCar); });
        shown(page, 9.3, excise::columnAfter(w, 64), 400, rt::bind(f_.desCauCar));

        group(page, QStringLiteral("Scarico Registro"), 11.3, 1, 14.3, 98);
        field(
            page, 11.8, QStringLiteral("Tipo Documento"), w, rt::bind(b.ATDCSCA), 32, upper,
            editable(), [this] { return pickDocumentType(f_.b.ATDCSCA, f_.desTdcSca); }, "TDCSCA");
        shown(page, 11.8, excise::columnAfter(w, 32), 400, rt::bind(f_.desTdcSca));
        field(page, 12.8, QStringLiteral("Causale Scarico"), w, rt::bind(b.ACAUSCA), 64, code,
              editable(), [this] { return pickCausal(false, f_.b.ACAUSCA, f_.desCauSca); });
        shown(page, 12.8, excise::columnAfter(w, 64), 400, rt::bind(f_.desCauSca));
    }

    lists::DialogFrame& frame_;
    ItemForm& f_;
    lists::RecordMode mode_;
};

}  // namespace

// Returns false with no context, no work area for its alias, or a row past the end when the mode
// is past New.
bool ART_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    ItemForm f;
    f.b = itemModule().blank();
    // Any mode after New in enum order loads the current row and its descriptions; a new item
    // keeps the blank buffer.
    if (request.mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        itemModule().load(f.b, *area);
        describeItem(f);
    }
    // The dialog runs in the mode OPE_LIVE returns, while the title is built from the requested
    // mode.
    const lists::RecordMode mode = shell::OPE_LIVE(request.mode);
    const QString title = lists::GET_DES(request.mode) + QLatin1Char(' ') + context->singular;
    // The writer captures f by reference and writes b to whichever row BRW_REG or the frame hands
    // it.
    auto writer = [&f](rt::WorkArea& row, bool appended) { writeItem(row, f.b, appended); };
    // The same registration action is passed for all three action slots of the frame.
    auto action = [mode, context, writer] { return lists::BRW_REG(mode, context, writer); };
    lists::DialogFrame frame = lists::DIALOG(
        100, 21, title, context->icon, QStringLiteral("ART"),
        {QStringLiteral(" Anagrafica Prodotto "), QStringLiteral(" Descrizione in Fattura "),
         QStringLiteral(" Registro Accise ")},
        mode, context, action, action, action);
    frame.writeWith(writer);
    ItemPages(frame, f, mode).build();
    rt::showForm(frame.form());
    return true;
}

}  // namespace parties
