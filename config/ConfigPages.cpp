/*
 * Fills the eight pages of the configuration dialog through PageLayout, binding each field to the
 * ConfigEdit's copy of its setting. Enabling conditions, validators and button actions are lambdas
 * holding references to the edit and the form, and they run later while the dialog is shown, so
 * both must outlive it. Validators reach other modules by name through callPicker, CFG_UFF or
 * rt::callFunction and write their results back into the edit. File choosers write their results
 * through putPath. The two secrets and the two exclusive invoice layouts get bindings of their own
 * in place of the setting's copy.
 */
#include <QFileInfo>
#include <algorithm>

#include "config/Catalogue.h"
#include "config/ConfigLayout.h"
#include "config/Helpers.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace config {

namespace {

const QString kUpper = QStringLiteral("@!");
const QString kUpperClear = QStringLiteral("@K!");
const QString kClear = QStringLiteral("@K");
// The "9999" picture alone makes a four-character entry where the catalogue gives no width.
const QString kCount = QStringLiteral("9999");
constexpr rt::Rgb kGreen{0, 128, 0};

QString s(const char* name) {
    return QString::fromLatin1(name);
}

// The condition reads the setting at the moment the form asks, so a field follows its switch as
// the user ticks it.
Condition on(ConfigEdit& e, const char* name) {
    return [&e, n = s(name)] { return e.logical(n); };
}
Condition both(ConfigEdit& e, const char* a, const char* b) {
    return [&e, x = s(a), y = s(b)] { return e.logical(x) && e.logical(y); };
}

// A picker or check of another module over settings of the dialog: the values go to it in
// order and come back as it left them, each at its setting's width.
Condition picker(ConfigEdit& e, const char* function, std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* n : names) list << s(n);
    return [&e, f = s(function), list] {
        std::vector<rt::Value> args;
        for (const QString& n : list) args.push_back(e.value(n));
        // A refused pick leaves every setting as it was and makes the field invalid.
        if (!callPicker(f, args)) return false;
        // Only as many values as both lists hold are copied back. Each is padded to its catalogue
        // width, so "ROMA" returned for a 30-wide setting becomes "ROMA" followed by 26 blanks;
        // settings without a width take the text as returned.
        for (int i = 0; i < list.size() && i < static_cast<int>(args.size()); ++i) {
            const SettingDef* def = catalogueEntry(list[i]);
            const QString text = args[static_cast<std::size_t>(i)].text();
            e.value(list[i]) =
                rt::Value(def && def->width > 0 ? rt::padRight(text, def->width) : text);
        }
        return true;
    };
}

// Puts a chosen file into its field whole, however long its path: the field grows with it.
void putPath(rt::Form& form, ConfigEdit& e, int field, const QString& name, const QString& path) {
    rt::FormField& f = form.fields.at(static_cast<std::size_t>(field));
    // For example, with a 40-character field and a 55-character path, the length becomes 55 and
    // the path is stored whole. A 20-character path is padded to 40.
    if (path.size() > f.length) f.length = static_cast<int>(path.size());
    e.value(name) = rt::Value(rt::padRight(path, f.length));
    form.refresh();
}

QString startOf(const QString& current) {
    const QString path = rt::alltrim(current);
    // A blank setting gives an empty start, which leaves the starting folder to the file dialog.
    return path.isEmpty() ? QString() : path;
}

}  // namespace

void generalPage(PageLayout& p) {
    ConfigEdit& e = p.edit();
    p.entry(1, s("C_RAG1"), kClear);
    p.entry(2.2, s("C_RAG2"), kClear);
    p.entry(3.4, s("C_VIA"), kClear);
    // Validating the town hands C_CITTA, C_PROV and C_CAP to COMUNE, so the other two can come
    // back filled.
    const int town = p.entry(4.6, s("C_CITTA"), kUpperClear, {},
                             picker(e, "COMUNE", {"C_CITTA", "C_PROV", "C_CAP"}));
    // The gaps after each entry leave room for the next entry's label, which is anchored to end
    // just before its column.
    const double prov = p.after(town) + 7;
    const int province = p.entryAt(4.6, prov, s("C_PROV"), kUpperClear);
    p.entryAt(4.6, p.after(province) + 8, s("C_CAP"), kUpperClear);
    p.entry(5.8, s("C_PIVA"), kUpper, {}, picker(e, "PIVA_CHK", {"C_PIVA"}));
    p.entry(7, s("C_CF"), kUpper, {}, picker(e, "CF_CHK", {"C_CF"}));
    p.entry(8.2, s("C_TEL"));
    p.entry(9.4, s("C_FAX"));
    p.entry(10.6, s("C_EMAIL"));
    p.entry(11.8, s("C_WEB"));
}

void optionsPage(PageLayout& p) {
    ConfigEdit& e = p.edit();
    // The group's rows 0.5 to 10.2 enclose the seven entries below, which sit on rows 1.3 to 8.5.
    p.group(QStringLiteral("Etichette Carico Magazzino"), 0.5, 1, 10.2, 50);
    double row = 1.3;
    for (const char* name :
         {"C_CBRIG", "C_CBCOL", "C_CBTOP", "C_CBLEFT", "C_CBWW", "C_CBHH", "C_CBLDES"}) {
        p.entry(row, s(name), kCount);
        row += 1.2;
    }
    row = 11;
    // The check boxes sit on rows 11 to 15.8, and row ends at 17, so row - 1.2 puts the password
    // entry on C_PSWD's row.
    for (const char* name : {"C_ELEFAT", "C_ASSDAS", "C_PULT", "C_OPER", "C_PSWD"}) {
        p.check(row, 2, s(name));
        row += 1.2;
    }
    // The new start password, beside its switch: hidden, ten characters, blank keeps the
    // stored one.
    const int pass =
        p.entryAt(row - 1.2, 46, s("C_PASS"), kUpper, on(e, "C_PSWD"), {}, 10, QString());
    // The binding to the edit's C_PASS copy is replaced, so the entry writes the new-password
    // string, and toSave never writes C_PASS from values_.
    p.bindTo(pass, rt::bind(e.newStartPassword()));
    rt::FormField& f = p.form().fields.at(static_cast<std::size_t>(pass));
    // This overrides the catalogue width that entryAt set; the ten shown characters come from the
    // chars argument.
    f.length = 10;
    f.password = true;
    f.tooltip = QStringLiteral("Lasciare vuoto per mantenere la password memorizzata");
}

void telematicPage(PageLayout& p) {
    ConfigEdit& e = p.edit();
    p.entry(1, s("C_CODUTE"), kUpper);
    p.entry(2.2, s("C_CODSED"), QStringLiteral("999"));
    p.entry(3.4, s("C_PROG"), QStringLiteral("999"), {}, [&e] {
        // C_PROG is read as a whole number: 0 or 100 is refused with the alert, while 1 to 99
        // passes.
        const long long n = e.value(s("C_PROG")).number().toInt();
        if (n >= 1 && n <= 99) return true;
        rt::ui().alert(QStringLiteral("Il Progressivo di Interscambio va da 1 a 99."));
        return false;
    });
    p.entry(4.6, s("C_EDIUSER"));
    const int edi = p.entry(5.8, s("C_EDIPASS"));
    // The entry edits the clear password the edit keeps apart, masked on screen, and toSave writes
    // it only when it changed.
    p.bindTo(edi, rt::bind(e.ediPassword()));
    p.form().fields.at(static_cast<std::size_t>(edi)).password = true;

    const int program = p.entry(7, s("C_FIVER"));
    // The form and the edit are captured by reference and the field index by value, all for the
    // click that comes later.
    p.chooser(program, [&form = p.form(), &ed = p.edit(), program] {
        const auto path = rt::ui().chooseFile(
            QStringLiteral("Seleziona il file del programma"),
            {QStringLiteral("Programma FirmaVerifica (*.exe)"), QStringLiteral("Tutti i file (*)")},
            startOf(ed.text(s("C_FIVER"))));
        // A cancelled choice leaves the setting unchanged, and so does a file that is not
        // executable, after the alert.
        if (!path) return;
        if (!QFileInfo(*path).isExecutable()) {
            rt::ui().alert(QStringLiteral("Il file scelto non è un programma "
                                          "eseguibile:\n") +
                           *path);
            return;
        }
        putPath(form, ed, program, s("C_FIVER"), *path);
    });

    // The codes validated by their pickers, each with its read-only description beside it.
    const int office = p.entry(8.6, s("C_CODUFF"), kUpper, {}, [&e] {
        // CFG_UFF works on copies, and the code and description are both written back only when it
        // accepts.
        QString code = e.text(s("C_CODUFF")), description = e.text(s("C_DESUFF"));
        if (!CFG_UFF(code, description)) return false;
        e.value(s("C_CODUFF")) = rt::Value(code);
        e.value(s("C_DESUFF")) = rt::Value(description);
        return true;
    });
    const int request =
        p.entry(9.8, s("C_TIPRIC"), kUpper, {}, picker(e, "SELE_RIC", {"C_TIPRIC", "C_DESRIC"}));
    const int nation =
        p.entry(11, s("C_CODNAZ"), kUpper, {}, picker(e, "NAZ_SEL", {"C_CODNAZ", "C_DESNAZ"}));
    // The descriptions line up after the widest code.
    const double described = std::max({p.after(office), p.after(request), p.after(nation)});
    p.display(8.6, described, s("C_DESUFF"));
    p.display(9.8, described, s("C_DESRIC"));
    p.display(11, described, s("C_DESNAZ"));

    // The regenerations belong to the warehouse, which asks its own access code; until it is
    // in the program their buttons stay disabled.
    const struct {
        const char* caption;
        const char* function;
        double col;
    } regenerations[] = {{"Rigenerazione SCA da Fatture Emesse", "VER_FATSCA", 2},
                         {"Rigenerazione Registri Accise da RIM-CAR-SCA", "RIGEN_ACC", 45}};
    // Each button calls its function by name without arguments and is enabled only while that name
    // is registered.
    for (const auto& r : regenerations) {
        const QString function = s(r.function);
        p.button(
            13.2, r.col, QString::fromUtf8(r.caption), 300,
            [function] { rt::callFunction(function); },
            [function] { return rt::hasFunction(function); });
    }
}

void invoicePage(PageLayout& p) {
    ConfigEdit& e = p.edit();
    p.entry(1, s("C_CAUTRA"));
    p.entry(2.2, s("C_ASPBENI"));
    p.entry(3.4, s("C_PORTO"));
    // Once entered, the field is left only with one of the three letters.
    const int means = p.entryAt(4.8, 54, s("C_MEZZO"), kUpper, {}, [&e] {
        // The text is trimmed, so "M " passes, while a blank entry fails like any other letter.
        const QString m = rt::alltrim(e.text(s("C_MEZZO")));
        if (m == QLatin1String("M") || m == QLatin1String("D") || m == QLatin1String("V"))
            return true;
        rt::ui().alert(QStringLiteral("Indicare M (Mittente), D (Destinatario) o V (Vettore)."));
        return false;
    });
    p.form().fields.at(static_cast<std::size_t>(means)).validEveryLeave = true;
    p.entry(6.2, s("C_DESVET1"));
    p.entry(7.4, s("C_DESVET2"));
    p.entry(8.8, s("C_NOTE1"));
    p.entry(10, s("C_NOTE2"));
    p.entry(11.4, s("C_FATCOP"), kCount);
    p.check(12.8, 2, s("C_IVACON"));
}

void dasPage(PageLayout& p) {
    const double col = 2;
    // These catalogue labels become notes above the unlabelled lines, so each of these names must
    // be in the catalogue, since its entry is dereferenced as found.
    p.note(1, col, catalogueEntry(s("C_DASATB1"))->label);
    p.entryAt(2, col, s("C_DASATB1"), {}, {}, {}, 0, QString());
    p.entryAt(3.2, col, s("C_DASATB2"), {}, {}, {}, 0, QString());
    p.note(4.8, col, catalogueEntry(s("C_IMPRE1"))->label);
    p.entryAt(5.8, col, s("C_IMPRE1"), {}, {}, {}, 0, QString());
    p.entryAt(7, col, s("C_IMPRE2"), {}, {}, {}, 0, QString());
    p.entryAt(8.2, col, s("C_IMPRE3"), {}, {}, {}, 0, QString());
    p.note(9.8, col, catalogueEntry(s("C_FIRMA"))->label);
    p.entryAt(10.8, col, s("C_FIRMA"), {}, {}, {}, 0, QString());
    p.entry(12.4, s("C_DASCOP"), kCount);
}

void documentsPage(PageLayout& p) {
    ConfigEdit& e = p.edit();
    // The standard and the positioned layouts exclude each other: one is on, the other off.
    rt::Value& standard = e.value(s("C_FATSTD"));
    rt::Value& positioned = e.value(s("C_FATPER"));
    // Setting either box writes both values: ticking standard sets positioned false, unticking it
    // sets positioned true, and the same holds the other way round. Reading returns the box's own
    // value.
    auto complement = [](rt::Value& self, rt::Value& other) {
        return rt::Binding{[&self] { return self; },
                           [&self, &other](const rt::Value& v) {
                               self = rt::Value(v.logical());
                               other = rt::Value(!v.logical());
                           }};
    };
    const int standardCheck = p.check(1, 2, s("C_FATSTD"));
    p.bindTo(standardCheck, complement(standard, positioned));

    const Condition onStd = on(e, "C_FATSTD");
    p.check(2.3, 5, s("C_STDINT"), onStd);
    const Condition letterhead = both(e, "C_FATSTD", "C_STDINT");
    // The margins are enabled only while the standard layout and its letterhead are both on.
    const int top = p.entryAt(2.3, 48, s("C_STDTOP"), QStringLiteral("9.9"), letterhead);
    p.entryAt(2.3, p.after(top) + 16, s("C_STDBOT"), QStringLiteral("9.9"), letterhead);

    p.check(3.6, 5, s("C_STDEMF"), onStd);
    const Condition logo = both(e, "C_FATSTD", "C_STDEMF");
    const int file = p.entryAt(3.6, 36, s("C_EMFARC"), {}, logo, {}, 0, QString());
    // The chooser shares the logo condition, so the file can be picked only while its entry is
    // enabled.
    p.chooser(
        file,
        [&form = p.form(), &ed = p.edit(), file] {
            const auto path =
                rt::ui().chooseFile(QStringLiteral("Seleziona il file dell'intestazione"),
                                    {QStringLiteral("Enhanced Metafile (*.emf *.EMF)")},
                                    startOf(ed.text(s("C_EMFARC"))));
            if (path) putPath(form, ed, file, s("C_EMFARC"), *path);
        },
        logo);
    double col = 27;
    for (const char* name : {"C_EMFLFT", "C_EMFTOP", "C_EMFWDT", "C_EMFHGH"}) {
        const int f = p.entryAt(4.9, col, s(name), kCount, logo);
        // Each entry starts 13 columns past the previous one, which leaves room for its
        // right-anchored label.
        col = p.after(f) + 13;
    }
    double row = 6.2;
    // The check boxes sit on rows 6.2, 7.45, 8.7 and 9.95.
    for (const char* name : {"C_STDQTA", "C_STDPRE", "C_STDIMP", "C_STAIVA"}) {
        p.check(row, 5, s(name), onStd);
        row += 1.25;
    }

    const int per = p.check(11.3, 2, s("C_FATPER"));
    p.bindTo(per, complement(positioned, standard));

    // The layout editor, per document kind; until it is in the program its buttons stay
    // disabled.
    const QString editor = QStringLiteral("CFG_MOD");
    const struct {
        const char* caption;
        const char* kind;
        bool positionedOnly;
        double col;
    } layouts[] = {{"Fattura Immediata", "F", true, 5},
                   {"Fattura Accompagnatoria", "A", true, 27},
                   {"Nota di Credito", "N", true, 49},
                   {"Stampa DAS", "X", false, 71}};
    for (const auto& l : layouts) {
        const QString kind = s(l.kind);
        const bool onlyPositioned = l.positionedOnly;
        // Turning entryRow(12.8) back into button rows puts the buttons level with entries on text
        // row 12.8.
        p.button(
            entryRow(12.8) / rt::kFormFieldRows, l.col, QString::fromUtf8(l.caption), 160,
            [editor, kind] { rt::callFunction(editor, {rt::Value(kind)}); },
            [&e, editor, onlyPositioned] {
                // The three invoice layouts also need the positioned layout on, while the DAS
                // layout needs only the editor.
                return rt::hasFunction(editor) && (!onlyPositioned || e.logical(s("C_FATPER")));
            });
    }
}

void printerPage(PageLayout& p, const QStringList& printers) {
    ConfigEdit& e = p.edit();
    const Condition routed = on(e, "C_PRINT");
    p.check(1, 2, s("C_PRINT"));
    p.entry(2.4, s("C_FATOLI"), kCount, routed);

    // Each drop-down offers a blank (the default printer) and the installed printers; a
    // printer chosen earlier and since removed is listed too, so that the user sees it.
    auto itemsFor = [&e, &printers](const char* name) {
        // For example, installed printers {"A", "B"} and a stored "C" give {"", "A", "B", "C"},
        // while a stored "A" adds nothing.
        QStringList items = QStringList{QString()} + printers;
        const QString stored = rt::alltrim(e.text(s(name)));
        if (!stored.isEmpty() && !items.contains(stored)) items << stored;
        return items;
    };
    double row = 3.8;
    double printerColumn = 0;
    // The four series sit on rows 3.8, 5.0, 6.2 and 7.4. printerColumn ends as the last series's
    // column, where the DAS drop-down lines up.
    for (const auto& [series, printer] :
         {std::pair{"C_EMIA", "C_PORA"}, std::pair{"C_EMIC", "C_PORC"},
          std::pair{"C_EMIO", "C_PORO"}, std::pair{"C_EMIZ", "C_PORZ"}}) {
        const int code = p.entry(row, s(series), kCount, routed);
        printerColumn = p.after(code) + 11;
        p.combo(row, printerColumn, s(printer), itemsFor(printer), 320, routed);
        row += 1.2;
    }
    // The longest caption of the dialog, on two lines.
    const int oil =
        p.check(8.8, 2, s("C_OLEIMM"), routed,
                QString(catalogueEntry(s("C_OLEIMM"))->label)
                    .replace(QStringLiteral("coordinate "), QStringLiteral("coordinate\n")));
    // Twice the entry height fits the caption's two lines.
    p.form().fields.at(static_cast<std::size_t>(oil)).height = 2 * rt::GET_H;

    p.check(11.4, 2, s("C_DASWIN"));
    p.combo(11.4, printerColumn, s("C_PRNDAS"), itemsFor("C_PRNDAS"), 320, on(e, "C_DASWIN"));
    // This entry is enabled only while C_DASWIN is off, the opposite of the DAS printer drop-down.
    p.entryAt(12.8, 45, s("C_STADAS"), kUpperClear, [&e] { return !e.logical(s("C_DASWIN")); });
}

void exportPage(PageLayout& p) {
    p.entry(1, s("C_TMREGNUM"), QStringLiteral("99"));
    double row = 2.2;
    for (const char* name : {"C_TMCAUFAT", "C_TMCAUNOT", "C_TMINCCAU"}) {
        p.entry(row, s(name), kUpperClear);
        row += 1.2;
    }
    for (const char* name :
         {"C_TMCONCLI", "C_TMCONFAT", "C_TMCONNOT", "C_TMCONIVA", "C_TMCONCAS"}) {
        p.entry(row, s(name));
        row += 1.2;
    }
    // After the eight entries, row is 11.8, so the check sits on row 12.2 and the note on row
    // 13.8. Once saved, this check also sets EXP_TIM in CFG_REG.
    p.check(row + 0.4, 2, s("C_EXPORT"));
    p.note(row + 2, 2, QStringLiteral("Export dati x TEAMSYSTEM"), kGreen);
}

}  // namespace config
