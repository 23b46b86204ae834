// The load, unload and book-stock dialogs as a user drives them from the register's list:
// the sections each customs layout shows, the unit rules of the quantities, the modes that
// change nothing, the sent-row question and the rights, and the saves behind the buttons.
#include <QMap>

#include "ExciseFixture.h"
#include "config/Settings.h"
#include "excise/movements/Entry.h"

using excise::MovementBuffer;
using rt::operator""_dec;

namespace test {
namespace {

// Stand-ins of the code pickers, called by name with the arguments the dialogs give them.
// A fixed-list or table picker takes any code it knows at once and refuses the rest (as the
// real ones do when the user closes the pick list without a choice).
struct Pickers {
    // Entries look like "SELE_CAU/3", which lets the tests check how many arguments each picker
    // was given.
    QStringList calls;  // name and argument count of each call

    struct Product {
        const char *description, *unit;
    };
    // The GASOLIO unit is two blanks, which is the product with no unit in the quantity tests.
    QMap<QString, Product> products{{"GASOLIO", {"GASOLIO AGRICOLO", "  "}},
                                    {"BENZINA", {"BENZINA SENZA PIOMBO", "LT"}},
                                    {"OLIO", {"OLIO LUBRIFICANTE", "KG"}}};

    // The same list is used by remove, so every name registered here is also unregistered.
    static QStringList names() {
        return {"SELE_ENE", "SELE_CAU", "SELE_NOM", "SELE_TDC", "SELE_RIC", "SELE_NAZ",
                "SELE_POS", "SELE_STK", "SELE_BIO", "SELE_FOR", "SELE_CLI"};
    }

    void install() {
        // The lambdas capture this through record, so the Pickers object must outlive its
        // registrations; TearDown calls remove before the fixture is destroyed.
        auto record = [this](const char* name, rt::Args& a) {
            calls << QStringLiteral("%1/%2").arg(QString::fromLatin1(name)).arg(a.size());
        };
        // The arguments are code, description, unit and a flag. An empty code with the flag set is
        // accepted and blanks all three to widths 10, 50 and 2. An unknown code is refused, and a
        // known one fills its description and unit.
        rt::registerFunction("SELE_ENE", [this, record](rt::Args& a) {
            record("SELE_ENE", a);
            const QString code = rt::alltrim(a[0].text());
            if (code.isEmpty() && a[3].logical()) {
                a[0] = QString(10, ' '), a[1] = QString(50, ' '), a[2] = QString(2, ' ');
                return rt::Value(true);
            }
            if (!products.contains(code)) return rt::Value(false);
            a[1] = QString::fromLatin1(products[code].description);
            a[2] = QString::fromLatin1(products[code].unit);
            return rt::Value(true);
        });
        // Only reason 1 is accepted, so typing 9 in the dialog is refused. The description depends
        // on whether the kind in a[0] is "C".
        rt::registerFunction("SELE_CAU", [record](rt::Args& a) {
            record("SELE_CAU", a);
            if (a[1].number() != "1"_dec) return rt::Value(false);
            a[2] = a[0].text() == "C" ? "ACQUISTO" : "VENDITA";
            return rt::Value(true);
        });
        // Number zero clears the name and code and is accepted. Only 7 is known: kind C gives
        // "ALFA SRL" and "IT00ALFA", anything else gives "BETA SPA" and "01234567890".
        rt::registerFunction("SELE_NOM", [record](rt::Args& a) {
            record("SELE_NOM", a);
            if (a[1].number().isZero()) {
                a[2] = QString(), a[3] = QString();
                return rt::Value(true);
            }
            if (a[1].number() != "7"_dec) return rt::Value(false);
            a[2] = a[0].text() == "C" ? "ALFA SRL" : "BETA SPA";
            a[3] = a[0].text() == "C" ? "IT00ALFA" : "01234567890";
            return rt::Value(true);
        });
        rt::registerFunction("SELE_TDC", [record](rt::Args& a) {
            record("SELE_TDC", a);
            if (rt::alltrim(a[0].text()) != "DAS") return rt::Value(false);
            a[1] = "DOCUMENTO DI ACCOMPAGNAMENTO";
            return rt::Value(true);
        });
        // These five share one shape. The code in a[0] may be a number or text, an empty code or
        // "0" is refused, and otherwise a[1] gets "DESCR " followed by the code; code 3, for
        // example, gives "DESCR 3".
        for (const char* name : {"SELE_RIC", "SELE_NAZ", "SELE_POS", "SELE_STK", "SELE_BIO"})
            rt::registerFunction(name, [record, name](rt::Args& a) {
                record(name, a);
                const QString code = rt::alltrim(a[0].isNumber() ? a[0].toString() : a[0].text());
                if (code.isEmpty() || code == "0") return rt::Value(false);
                a[1] = QStringLiteral("DESCR ") + code;
                return rt::Value(true);
            });
        // Both always accept and set number 7, which is why pressing Fornitore shows 7 and the
        // saved row gets CODNOM 7 and DESTINA IT00ALFA.
        for (const char* name : {"SELE_FOR", "SELE_CLI"})
            rt::registerFunction(name, [record, name](rt::Args& a) {
                record(name, a);
                a[0] = 7;
                a[1] = QString::fromLatin1(name) == "SELE_FOR" ? "ALFA SRL" : "BETA SPA";
                a[2] = "IT00ALFA";
                return rt::Value(true);
            });
    }
    void remove() {
        for (const QString& n : names()) rt::unregisterFunction(n);
    }
};

class EntryDialogTest : public ExciseTest {
  protected:
    // Four registers with the OLIMDA, OLIMOP, OLIMDC and OLLUDA layouts and their products are
    // added before LOAD_INIT loads them. The pickers are installed last, after the fixture's own
    // setup.
    void SetUp() override {
        ExciseTest::SetUp();
        addRegister({"IT00DA", "A1", "DEPOSITO", "OLIMDA", "GASOLIO", "M", {}, "S", 3});
        addRegister({"IT00OP", "B1", "PROFESSIONALI", "OLIMOP", "GASOLIO", "M", {}, "S", 3});
        addRegister({"IT00DC", "C1", "COMMERCIALI", "OLIMDC", "BENZINA", "M", {}, "S", 3});
        addRegister({"IT00LU", "D1", "LUBRIFICANTI", "OLLUDA", "OLIO", "M", {}, "S", 3});
        addProduct("GASOLIO", {}, "GASOLIO AGRICOLO");
        addProduct("BENZINA", "LT", "BENZINA SENZA PIOMBO");
        addProduct("OLIO", "KG", "OLIO LUBRIFICANTE");
        excise::LOAD_INIT();
        pickers.install();
    }
    void TearDown() override {
        pickers.remove();
        ExciseTest::TearDown();
    }

    // Returns nullptr when the register is not known. Otherwise MOV_BRW opens the list for it, and
    // the frame's last list is taken to be that one.
    std::shared_ptr<lists::ListScreen> openRegister(const char* code, const char* proto) {
        const excise::RegisterEntry* e = excise::findRegister(code, proto);
        if (!e) return nullptr;
        rt::callFunction("MOV_BRW", {rt::Value(e->CODACC), rt::Value(e->PROTO), rt::Value(e->label),
                                     rt::Value("MDA")});
        return frame.lastList();
    }
    // The new-record button's drop-down: 0 load, 1 unload, 3 book stock.
    static void newEntry(lists::ListScreen& list, int item) {
        list.button(1)->dropDown[item].run();
    }

    // Appends a movement of register IT00DA/A1 silently, as the warehouse does.
    void addMovement(const char* kind, int d, rt::Decimal kg, const char* destina = "") {
        MovementBuffer b = movement(kind, day(d), "GASOLIO", kg, {}, "IT00DA", "A1");
        b.ADESTINA = QString::fromLatin1(destina);
        b.ATIPRIC = "I";
        ASSERT_TRUE(save(lists::RecordMode::New, b));
    }

    // Collects the indexes of the fields the session reports as enabled; an empty result means
    // nothing can be typed.
    static std::vector<int> enabledFields(FormSession& s) {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(s.form().fields.size()); ++i)
            if (s.enabled(i)) out.push_back(i);
        return out;
    }
    static bool hasField(FormSession& s, const char* label) {
        // A label that is not on the form gives a negative index.
        return s.field(QString::fromUtf8(label)) >= 0;
    }

    Pickers pickers;
};

TEST_F(EntryDialogTest, EachLayoutShowsItsOwnSectionsOfTheSecondPage) {
    struct Case {
        const char *code, *proto;
        bool ene2, bio, trib, regi;
    };
    const Case cases[] = {{"IT00DA", "A1", true, true, true, true},
                          {"IT00OP", "B1", true, false, true, true},
                          {"IT00DC", "C1", false, false, false, false},
                          {"IT00LU", "D1", false, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto list = openRegister(c.code, c.proto);
        ASSERT_TRUE(list);
        // Items 0 and 1 open the load and unload dialogs. The handler is queued before each open,
        // and shown proves that it ran.
        for (int item : {0, 1}) {
            bool shown = false;
            forms.then([&](FormSession& s) {
                shown = true;
                EXPECT_EQ(hasField(s, "Prod.Equivalente"), c.ene2);
                EXPECT_EQ(hasField(s, "Contingente Biodiesel"), c.bio);
                EXPECT_EQ(hasField(s,
                                   "Importo tributi erariali a debito/Accisa sospesa/Credito "
                                   "d'imposta"),
                          c.trib);
                EXPECT_EQ(hasField(s, "Accisa regionale a debito"), c.regi);
                // What every load and unload has, whatever the layout.
                for (const char* label : {"TIPO RICHIESTA", "Provenienza", "Posizione Fiscale",
                                          "STOCCAGGIO", "DAA/DAS Cumulativo", "NOTE",
                                          "QT. LT. Ambiente", "Densità Ambiente", "Gradi °C"})
                    EXPECT_TRUE(hasField(s, label)) << label;
            });
            newEntry(*list, item);
            EXPECT_TRUE(shown);
        }
    }
    // The first dialog opened was the load of the first register, and the second its unload.
    EXPECT_EQ(forms.titles().first(), "Nuovo Carico Contabile");
    EXPECT_EQ(forms.titles()[1], "Nuovo Scarico Contabile");
}

TEST_F(EntryDialogTest, ANewLoadIsFilledSavedAndReopenedForChange) {
    // The settings are saved before the list opens, so the new load takes its request type and
    // nation from them.
    config::Settings settings = config::Settings::read();
    settings.set("C_TIPRIC", QStringLiteral("I"));
    settings.set("C_DESRIC", QStringLiteral("INSERIMENTO"));
    settings.set("C_CODNAZ", QStringLiteral("FR"));
    settings.set("C_DESNAZ", QStringLiteral("FRANCIA"));
    settings.save();
    auto list = openRegister("IT00DA", "A1");
    ASSERT_TRUE(list);

    forms.then([&](FormSession& s) {
        rt::Form& f = s.form();
        EXPECT_EQ(f.pages, (QStringList{" Carico Contabile ", " Altri Dati Contabili "}));
        EXPECT_EQ(f.icon, "CAR_ICO");
        EXPECT_EQ(s.buttons(), (QStringList{"&SALVA", "&ESCI", "Fornitore"}));
        // The register, its product and the settings' request type and nation are there.
        EXPECT_EQ(rt::alltrim(s.shown("CODICE ACCISA")), "IT00DA");
        EXPECT_EQ(rt::alltrim(s.shown("PRODOTTO")), "GASOLIO");
        EXPECT_EQ(s.shown("TIPO RICHIESTA"), "I");
        EXPECT_EQ(rt::alltrim(s.shown("Provenienza")), "FR");
        EXPECT_FALSE(s.enabled(s.field("PROGRESSIVO N.")));  // numbered by the register runs
        EXPECT_FALSE(s.enabled(s.field("PROTOCOLLO N.")));

        ASSERT_TRUE(s.type("DATA CARICO", "05032024"));
        ASSERT_TRUE(s.type("CAUSALE CARICO", "9"));
        // SELE_CAU refuses reason 9, so the leave is not Done.
        EXPECT_NE(s.leave(), rt::Form::Leave::Done);  // no such reason: the focus stays
        ASSERT_TRUE(s.type("CAUSALE CARICO", "1"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        // Pressing the button calls SELE_FOR, which sets supplier 7.
        EXPECT_TRUE(s.press("Fornitore"));
        EXPECT_EQ(s.shown("Fornitore").trimmed(), "7");
        ASSERT_TRUE(s.type("Tipo Documento", "DAS"));
        ASSERT_TRUE(s.type("DATA DOC.", "04032024"));
        ASSERT_TRUE(s.type("DOCUMENTO NR.", "123"));
        ASSERT_TRUE(s.type("Quantità in KG.", "850"));
        ASSERT_TRUE(s.type("Densità Quantità in LT. 15°", "0.85"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        // Litres are completed from kilograms and density: 850 / 0.85 = 1000.
        EXPECT_EQ(s.shown("Quantità in LT. 15°").trimmed(), "1000.000");  // completed
        ASSERT_TRUE(s.type("QT. LT. Ambiente", "1010"));
        ASSERT_TRUE(s.type("Gradi °C", "22"));
        EXPECT_TRUE(s.press("&SALVA"));
        EXPECT_FALSE(s.isOpen());
    });
    // The list's popup offers the kinds of the new button's drop-down to the keyboard.
    const std::vector<lists::MenuItem> popup = list->popup();
    ASSERT_GE(popup.size(), 4u);
    EXPECT_EQ(popup[1].text, "Carico Contabile");
    EXPECT_EQ(popup[3].text, "Giacenza Contabile Iniziale");
    popup[1].run();
    // Each picker was given the fields of its own shape.
    for (const char* call : {"SELE_CAU/3", "SELE_FOR/3", "SELE_TDC/3", "SELE_ENE/4", "SELE_RIC/2",
                             "SELE_NAZ/2", "SELE_POS/2", "SELE_STK/2"})
        EXPECT_TRUE(pickers.calls.contains(call)) << call;

    {
        data::Table t(excise::kMovementTable);
        ASSERT_EQ(t->lastRec(), 1u);
        t->goTo(1);
        EXPECT_EQ(t->get("DATAREG").date(), day(5));
        EXPECT_EQ(t->get("MOV").text(), "C");
        EXPECT_EQ(t->get("CODCAU").number(), "1"_dec);
        EXPECT_EQ(t->get("CODNOM").number(), "7"_dec);
        EXPECT_EQ(rt::alltrim(t->get("DESTINA").text()), "IT00ALFA");
        EXPECT_EQ(rt::alltrim(t->get("CODTDC").text()), "DAS");
        EXPECT_EQ(rt::alltrim(t->get("NUMDOC").text()), "123");
        EXPECT_EQ(t->get("QTLT").number(), "1000"_dec);
        EXPECT_EQ(t->get("DENSITA").number(), "0.85"_dec);
        EXPECT_EQ(t->get("QTLA").number(), "1010"_dec);
        EXPECT_EQ(rt::alltrim(t->get("CODNAZ").text()), "FR");
        EXPECT_EQ(t->get("TIPRIC").text(), "I");
        EXPECT_EQ(t->get("CODPOS").number(), "3"_dec);
    }
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "850"_dec);

    // Modify: the stored values are shown and accepted as they are; the line number may be set.
    pickers.calls.clear();
    forms.then([&](FormSession& s) {
        EXPECT_EQ(s.form().title, "Modifica Carico Contabile");
        EXPECT_EQ(s.shown("CAUSALE CARICO").trimmed(), "1");
        EXPECT_TRUE(s.enabled(s.field("PROGRESSIVO N.")));
        ASSERT_TRUE(s.type("PROGRESSIVO N.", "12"));
        ASSERT_TRUE(s.type("Quantità in KG.", "900"));
        EXPECT_TRUE(s.press("&AGGIORNA"));
        EXPECT_FALSE(s.isOpen());
    });
    list->grid().goTop();
    // Button 2 opens the modify dialog, as its title shows.
    list->press(2);
    // Values already stored are taken as they are, so no picker runs on opening or saving the
    // change.
    EXPECT_TRUE(pickers.calls.isEmpty()) << pickers.calls.join(' ').toStdString();
    // The total follows the new kilograms: 850 is replaced by 900.
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "900"_dec);
    data::Table t(excise::kMovementTable);
    t->goTo(1);
    EXPECT_EQ(t->get("PROG").number(), "12"_dec);
    EXPECT_EQ(t->get("QTLT").number(), "1000"_dec);  // nothing completed: all three were set
}

TEST_F(EntryDialogTest, TheProductsUnitDecidesWhichQuantitiesAreTypedAndCompleted) {
    auto list = openRegister("IT00DC", "C1");  // product BENZINA, unit LT
    ASSERT_TRUE(list);
    forms.then([&](FormSession& s) {
        const int kg = s.field("Quantità in KG."), lt = s.field("Quantità in LT. 15°"),
                  dens = s.field("Densità Quantità in LT. 15°");
        // The unit comes with the product: until it is chosen all three may be typed.
        EXPECT_TRUE(s.enabled(kg) && s.enabled(lt) && s.enabled(dens));
        // The product code is typed padded to 18 characters.
        ASSERT_TRUE(s.type("PRODOTTO", rt::padRight("BENZINA", 18)));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(s.shown("U.M."), "LT");
        EXPECT_FALSE(s.enabled(kg));
        EXPECT_TRUE(s.enabled(lt) && s.enabled(dens));
        // Litres and density typed: with only one side editable nothing is completed.
        ASSERT_TRUE(s.type(lt, "1000"));
        ASSERT_TRUE(s.type(dens, "0.75"));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        // With the unit LT, kilograms cannot be typed and stay at zero; litres and density do not
        // complete them.
        EXPECT_EQ(s.shown(kg).trimmed(), "0.000");

        ASSERT_TRUE(s.type("PRODOTTO", rt::padRight("OLIO", 18)));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        EXPECT_EQ(s.shown("U.M."), "KG");
        EXPECT_TRUE(s.enabled(kg));
        EXPECT_FALSE(s.enabled(lt) || s.enabled(dens));

        // No unit: the one value left at zero is completed, a zero density completes nothing.
        ASSERT_TRUE(s.type("PRODOTTO", rt::padRight("GASOLIO", 18)));
        EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
        struct Case {
            const char *kg, *lt, *dens, *kgAfter, *ltAfter, *densAfter;
        };
        // Each case types values the fields did not hold before: a value a field accepted
        // (or another field completed) is not checked again when it is left unchanged.
        const Case cases[] = {{"850", "1000", "0", "850.000", "1000.000", "0.8500"},
                              {"0", "2000", "0.8", "1600.000", "2000.000", "0.8000"},
                              {"900", "0", "0.9", "900.000", "1000.000", "0.9000"},
                              {"700", "0", "0", "700.000", "0.000", "0.0000"}};
        for (const Case& c : cases) {
            // The three values are zeroed directly in the form, so that each typed value differs
            // from the one held and is checked on leaving.
            for (int f : {kg, lt, dens}) s.form().fields[f].value.set(rt::Value(rt::Decimal()));
            ASSERT_TRUE(s.type(kg, c.kg));
            ASSERT_TRUE(s.type(lt, c.lt));
            ASSERT_TRUE(s.type(dens, c.dens));
            EXPECT_EQ(s.leave(), rt::Form::Leave::Done);
            EXPECT_EQ(s.shown(kg).trimmed(), c.kgAfter) << c.kg << " " << c.lt << " " << c.dens;
            EXPECT_EQ(s.shown(lt).trimmed(), c.ltAfter) << c.kg << " " << c.lt << " " << c.dens;
            EXPECT_EQ(s.shown(dens).trimmed(), c.densAfter) << c.kg << " " << c.lt << " " << c.dens;
        }
    });
    newEntry(*list, 0);
    // The queued handler was consumed by this single dialog.
    EXPECT_EQ(forms.pending(), 0);
}

TEST_F(EntryDialogTest, DeleteAndViewChangeNothingInAnyOfTheThreeDialogs) {
    // Existence is 100 + 50 − 30 = 120. Deleting the book stock later leaves 50 − 30 = 20, with
    // KGINI at zero.
    addMovement("G", 1, "100"_dec, "APERTURA");
    addMovement("C", 2, "50"_dec);
    addMovement("S", 3, "30"_dec);
    auto list = openRegister("IT00DA", "A1");
    ASSERT_TRUE(list);
    const QStringList kinds = {"Giacenza Contabile Iniziale", "Carico Contabile",
                               "Scarico Contabile"};
    for (int row = 0; row < 3; ++row) {
        // Button 3 opens delete and button 4 opens view. In both, no field is enabled; delete
        // offers &CANCELLA and &ESCI, view only &ESCI. Leaving through &ESCI changes nothing.
        for (int button : {3, 4}) {
            QStringList buttons;
            forms.then([&](FormSession& s) {
                EXPECT_TRUE(enabledFields(s).empty()) << s.form().title.toStdString();
                for (int b = 0; b < static_cast<int>(s.form().buttons.size()); ++b)
                    if (s.form().buttonEnabled(b)) buttons << s.form().buttons[b].caption;
                EXPECT_TRUE(s.press("&ESCI"));
            });
            list->grid().goTop();
            // The rows are reached in the order G, C, S, which is the order of kinds.
            for (int i = 0; i < row; ++i) list->grid().goDown();
            list->press(button);
            EXPECT_EQ(forms.titles().back(), (button == 3 ? "Cancella " : "Mostra ") + kinds[row]);
            EXPECT_EQ(buttons,
                      button == 3 ? (QStringList{"&CANCELLA", "&ESCI"}) : QStringList{"&ESCI"});
        }
    }
    EXPECT_EQ(totals("GASOLIO")["KGESI"], "120"_dec);

    // The book stock's dialog: its own pages and fields only.
    forms.then([&](FormSession& s) {
        EXPECT_EQ(s.form().pages,
                  (QStringList{" Giacenza Contabile Iniziale ", " Dati Ambiente "}));
        EXPECT_TRUE(hasField(s, "DATA GIACENZA"));
        EXPECT_TRUE(hasField(s, "QT. LT. Ambiente"));
        EXPECT_FALSE(hasField(s, "CAUSALE CARICO") || hasField(s, "TIPO RICHIESTA"));
        EXPECT_TRUE(s.press("&CANCELLA"));
        EXPECT_FALSE(s.isOpen());
    });
    list->grid().goTop();
    // This time &CANCELLA is pressed in the book stock's delete dialog, so the row goes and the
    // totals move.
    list->press(3);
    EXPECT_EQ(totals("GASOLIO")["KGINI"], "0"_dec);
    EXPECT_EQ(totals("GASOLIO")["KGESI"], "20"_dec);
}

TEST_F(EntryDialogTest, ASentRowIsChangedOnlyWhenConfirmedAndOtherwiseShown) {
    addMovement("C", 2, "50"_dec);
    {
        data::Table t(excise::kMovementTable);
        t->goTo(1);
        // The row is locked before the sent flag is written, then committed and unlocked so that
        // the list can open it.
        ASSERT_TRUE(t->lock());
        t->put("TRACK", true);
        t->commit();
        t->unlock();
    }
    auto list = openRegister("IT00DA", "A1");
    ASSERT_TRUE(list);
    forms.then([&](FormSession& s) {
        // With the question answered No, the dialog opens in view: nothing is typed and the update
        // button does nothing.
        EXPECT_TRUE(enabledFields(s).empty());
        EXPECT_FALSE(s.press("&AGGIORNA"));
    });
    list->press(2);  // Enter on the question: No is preselected
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].kind, "yesno");
    EXPECT_FALSE(ui.boxes()[0].answer);
    EXPECT_TRUE(ui.boxes()[0].text.startsWith(
        "ATTENZIONE: IL MOVIMENTO E' STATO TRASMESSO ALL'AGENZIA DELLE DOGANE."));
    EXPECT_EQ(forms.titles().back(), "Mostra Carico Contabile");

    // Yes: the change goes through and the row stays marked sent.
    forms.then([&](FormSession& s) {
        ASSERT_TRUE(s.type("Quantità in KG.", "60"));
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    // The next yes/no box answers Yes, so the same button now opens the modify dialog.
    ui.answer(true);
    list->press(2);
    EXPECT_EQ(forms.titles().back(), "Modifica Carico Contabile");
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "60"_dec);
    data::Table t(excise::kMovementTable);
    t->goTo(1);
    // Saving the change does not clear the sent flag.
    EXPECT_TRUE(t->get("TRACK").logical());
}

TEST_F(EntryDialogTest, TheOperatorsRightsLowerTheModeToView) {
    addMovement("C", 2, "50"_dec);
    auto list = openRegister("IT00DA", "A1");
    ASSERT_TRUE(list);
    struct Case {
        int level, button;
        const char* title;
    };
    // Level 1 lowers modify to view. Level 2 may modify, but both level 2 and level 0 see delete
    // lowered to view.
    const Case cases[] = {{1, 2, "Mostra Carico Contabile"},
                          {2, 2, "Modifica Carico Contabile"},
                          {2, 3, "Mostra Carico Contabile"},
                          {0, 3, "Mostra Carico Contabile"}};
    for (const Case& c : cases) {
        rt::PRG_LVOP = c.level;
        list->grid().goTop();
        list->press(c.button);
        EXPECT_EQ(forms.titles().back(), c.title) << c.level << " " << c.button;
    }
    // The level is set back to 9 once the cases are run; the total is unchanged because every
    // dialog only showed the row.
    rt::PRG_LVOP = 9;
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "50"_dec);
}

TEST_F(EntryDialogTest, AChangeRefusedByALockStaysOpenAndMovesNoTotals) {
    addMovement("C", 2, "50"_dec);
    auto list = openRegister("IT00DA", "A1");
    ASSERT_TRUE(list);
    // A second handle locks the row, so the dialog's update meets the lock and the retry box.
    data::Table other(excise::kMovementTable);
    other->goTo(1);
    ASSERT_TRUE(other->lock());
    forms.then([&](FormSession& s) {
        ASSERT_TRUE(s.type("Quantità in KG.", "80"));
        s.press("&AGGIORNA");  // Cancel on the retry box
        EXPECT_TRUE(s.isOpen());
    });
    list->grid().goTop();
    list->press(2);
    // The lock is released only after the dialog has given up, and neither the total nor the row
    // moved.
    other->unlock();
    EXPECT_EQ(totals("GASOLIO")["KGCAR"], "50"_dec);
    data::Table t(excise::kMovementTable);
    t->goTo(1);
    EXPECT_EQ(t->get("QTKG").number(), "50"_dec);
}

TEST_F(EntryDialogTest, BookStockChangedInItsDialogKeepsOnlyItsOwnFields) {
    addMovement("G", 1, "100"_dec, "APERTURA");
    auto list = openRegister("IT00DA", "A1");
    ASSERT_TRUE(list);
    forms.then([&](FormSession& s) {
        EXPECT_EQ(s.form().title, "Modifica Giacenza Contabile Iniziale");
        ASSERT_TRUE(s.type("Quantità in KG.", "120"));
        EXPECT_TRUE(s.press("&AGGIORNA"));
    });
    list->grid().goTop();
    list->press(2);
    EXPECT_EQ(totals("GASOLIO")["KGINI"], "120"_dec);
    data::Table t(excise::kMovementTable);
    t->goTo(1);
    EXPECT_EQ(t->get("QTKG").number(), "120"_dec);
    // DESTINA was saved as APERTURA; saving through the book stock dialog clears it, and the kind
    // stays G.
    EXPECT_TRUE(rt::isBlank(t->get("DESTINA").text()));
    EXPECT_EQ(t->get("MOV").text(), "G");
}

TEST_F(EntryDialogTest, SilentSavesOfTheThreeKindsAppendAndPostWithoutAnyBox) {
    data::Table t(excise::kMovementTable);
    using Save = bool (*)(lists::RecordMode, const lists::Context&, bool, MovementBuffer&);
    // Each save function is paired with its kind and the total it posts to.
    const std::tuple<const char*, Save, const char*> kinds[] = {{"G", excise::GIA_REG, "KGINI"},
                                                                {"C", excise::CAR_REG, "KGCAR"},
                                                                {"S", excise::SCA_REG, "KGSCA"}};
    for (const auto& [kind, saveKind, total] : kinds) {
        MovementBuffer b = movement(kind, day(1), "GASOLIO", "10"_dec, {}, "IT00DA", "A1");
        // Each save is called directly with the context for its kind and the third argument true.
        // It appends the row and posts 10 to its own total.
        EXPECT_TRUE(saveKind(lists::RecordMode::New, excise::movementSaveContext(kind, t.alias()),
                             true, b));
        EXPECT_EQ(totals("GASOLIO")[total], "10"_dec) << kind;
    }
    // The three saves append three rows, with no box and no dialog opened along the way.
    EXPECT_EQ(t->lastRec(), 3u);
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_TRUE(forms.titles().isEmpty());
}

}  // namespace
}  // namespace test
