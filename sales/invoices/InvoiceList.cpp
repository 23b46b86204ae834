/*
 * Builds and drives the invoice browse list. FAT_BRW reads the C_ELEFAT setting and either opens
 * the whole list or first asks for a series through a small combo form; invoiceSeriesChoices fills
 * that form from the series table. FAT2_BRW fills a BrwSpec with the columns, a letter filter for
 * a chosen series, a start position and the button hook, then hands it to openBrowseWindow. The
 * window's callbacks (FAT_STA, FAT_SRC, FAT_GUI, DAS_GUI) each get the browse context; FAT_SRC,
 * FAT_GUI and DAS_GUI return at once on an empty one.
 */
#include <QHash>

#include "config/Settings.h"
#include "data/Table.h"
#include "lists/Brw.h"
#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "lists/TableModel.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "sales/invoices/DocumentList.h"
#include "sales/invoices/InvoiceScreens.h"
#include "tables/Series.h"

namespace sales {

namespace {

// Code of the "TUTTE LE FATTURE" entry of the series chooser. everyInvoice accepts it as a number
// or as its trimmed text, so choosing that entry opens the list with no letter filter.
constexpr int kAllInvoices = -999;
// Width of the search entry: a typed first key is padded to this many characters, and with no key
// the entry is this many blanks.
constexpr int kInvoiceSearchLength = 30;
constexpr int kInvoiceListFont = 24;
// Header tag the list is opened on; the start lambda in FAT2_BRW seeks today's date text on it.
constexpr int kNewestFirstTag = 6;

// Five columns, each with its heading, cell producer and width. The Cod.Int. column builds its
// cell here by formatting CODCLI whole through documentCodePicture; the other columns use the
// shared document cell helpers over FATDEL, FATNUM/FATLET, TOTFAT and the customer.
lists::BrwColumns invoiceColumns() {
    auto code = [](const rt::WorkArea& r) {
        return rt::transformWhole(r.get(QStringLiteral("CODCLI")), documentCodePicture());
    };
    return {{QStringLiteral("Fattura del"), documentDateCell("FATDEL"), 14, false, 1, "FATDEL"},
            {QStringLiteral("Fattura N."), documentNumberCell("FATNUM", "FATLET"), 14, true, 2},
            {QStringLiteral("Totale Fattura"), documentAmountCell("TOTFAT"), 15, true, 3, "TOTFAT",
             documentAmountPicture()},
            {QStringLiteral("Cliente"), documentCustomerCell(), 45, false, 4},
            {QStringLiteral("Cod.Int."), code, 10, true, 0, "CODCLI", documentCodePicture()}};
}

// True when the code asks for no series filter: an empty value, the number -999, or text that is
// blank or "-999" once trimmed. For example, " -999 " is true, the number 0 is false and "12" is
// false.
bool everyInvoice(const rt::Value& code) {
    if (code.isEmpty()) return true;
    if (code.isNumber()) return code.number().toInt() == kAllInvoices;
    const QString text = rt::alltrim(code.text());
    return text.isEmpty() || text == QString::number(kAllInvoices);
}

// Buttons 5 to 7 of the invoice list: the list print, the invoice and its DAS, each to the
// preview.
void invoiceButtons(const lists::BrwContext& c, std::vector<lists::ListButton>& buttons) {
    // Matches buttons by number, so it does not depend on their order in the vector; any button
    // other than 5, 6 and 7 is left as the list built it.
    for (lists::ListButton& b : buttons) {
        switch (b.number) {
            case 5:
                b.caption = QStringLiteral("Elenco");
                break;
            case 6:
                b.caption = QStringLiteral("Stampa");
                b.tooltip = QStringLiteral("Stampa ") + c->singular;
                b.barBitmap = QStringLiteral("FAT_BAR");
                // Preview is passed as true, so FAT_GUI skips its "Stampare Fattura ?" question,
                // which it asks only when preview is empty. DAS_GUI asks its question either way.
                // The context is captured by value, so the action keeps it for as long as the
                // button lives.
                b.run = [c] { FAT_GUI(c, true); };
                b.available = {};
                break;
            case 7:
                b.caption = QStringLiteral("Stampa DAS");
                b.tooltip = QStringLiteral("Stampa DAS");
                b.barBitmap = QStringLiteral("DAS_BAR");
                b.run = [c] { DAS_GUI(c, true); };
                b.available = {};
                break;
            default:
                break;
        }
    }
}

// The series chooser: true with the chosen entry.
std::optional<SeriesChoice> chooseInvoiceSeries() {
    // invoiceSeriesChoices always puts the all-invoices entry first, so texts is never empty and
    // front() preselects that entry.
    const std::vector<SeriesChoice> choices = invoiceSeriesChoices();
    QStringList texts;
    for (const SeriesChoice& c : choices) texts << c.description;
    QString chosen = texts.front();
    bool confirmed = false;

    rt::Form form;
    form.title = QStringLiteral("Seleziona Numerazione Fattura");
    form.icon = QStringLiteral("EMI_ICO");
    form.width = 60;
    form.height = 8;
    rt::FormLabel label;
    label.text = QStringLiteral("EMITTENTE");
    label.row = 1;
    label.col = 2;
    form.addLabel(label);
    rt::FormField combo;
    combo.kind = rt::FormField::Kind::Combo;
    combo.label = QStringLiteral("EMITTENTE");
    combo.row = 2.2;
    combo.col = 2;
    combo.width = 380;
    combo.height = rt::GET_H;
    combo.items = texts;
    // The combo writes the selected description back into chosen, which is read after showForm
    // returns.
    combo.value = rt::bind(chosen);
    form.addField(std::move(combo));
    rt::FormButton ok;
    ok.caption = QStringLiteral("&CONFERMA");
    ok.row = 5.2;
    ok.col = 2;
    ok.isDefault = true;
    // The lambda holds references to locals; they are read right after showForm returns. Only this
    // button sets confirmed, so closing through the exit button yields nullopt.
    ok.action = [&form, &confirmed] {
        confirmed = true;
        form.close(1);
    };
    form.addButton(std::move(ok));
    form.addButton(rt::exitButton(form, 5.2, 14));
    rt::FormImage picture;
    picture.resource = QStringLiteral("EMI_GET");
    picture.width = picture.height = 28;
    picture.row = 5;
    picture.col = 55;
    form.addImage(picture);
    rt::showForm(form);
    if (!confirmed) return std::nullopt;
    // The choice is found again by its description. With duplicate descriptions the first one
    // wins, and a text that is not found (-1) is clamped to 0, the all-invoices entry.
    const int at = std::max<int>(0, static_cast<int>(texts.indexOf(chosen)));
    return choices[static_cast<std::size_t>(at)];
}

}  // namespace

// Always begins with the all-invoices entry, which is returned alone when the series table is
// absent or cannot be opened. Rows are walked on tag 2, and only those whose trimmed TIPDOC is "F"
// are kept, as CODDOC, trimmed DESDOC and LETDOC as stored (FAT2_BRW trims it before filtering).
std::vector<SeriesChoice> invoiceSeriesChoices() {
    std::vector<SeriesChoice> out{
        {rt::Value(kAllInvoices), QStringLiteral("TUTTE LE FATTURE"), QString()}};
    if (!data::tableExists(tables::kSeriesTable)) return out;
    data::Table t(tables::kSeriesTable);
    if (!t) return out;
    t->selectTag(2);
    for (t->goTop(); !t->eof(); t->skip(1)) {
        if (rt::alltrim(t->get(QStringLiteral("TIPDOC")).text()) != QLatin1String("F")) continue;
        out.push_back({t->get(QStringLiteral("CODDOC")),
                       rt::alltrim(t->get(QStringLiteral("DESDOC")).text()),
                       t->get(QStringLiteral("LETDOC")).text()});
    }
    return out;
}

// A description is appended only for a real series, e.g. "SCHEDA FATTURE - " plus the trimmed
// description; the all-invoices code gives the bare title.
QString invoiceListTitle(const rt::Value& code, const QString& description) {
    if (everyInvoice(code)) return QStringLiteral("SCHEDA FATTURE");
    return QStringLiteral("SCHEDA FATTURE - ") + rt::alltrim(description);
}

// Always returns true. With C_ELEFAT false, which is also its default, the whole list opens with
// FAT2_BRW's default arguments; otherwise a chooser closed without confirming opens nothing.
bool FAT_BRW() {
    const bool bySeries = config::setting(QStringLiteral("C_ELEFAT"), rt::Value(false)).logical();
    if (!bySeries) {
        FAT2_BRW();
        return true;
    }
    if (const std::optional<SeriesChoice> c = chooseInvoiceSeries())
        FAT2_BRW(c->code, c->description, c->letter);
    return true;
}

// Fills the list spec and opens the window. The letter test is added only for a real series, so
// the all-invoices code lists every header of the table.
void FAT2_BRW(const rt::Value& code, const QString& description, const QString& letter) {
    lists::BrwSpec s;
    s.table = kInvoiceTable;
    s.tag = kNewestFirstTag;
    s.title = invoiceListTitle(code, description);
    s.icon = QStringLiteral("SFAT_ICO");
    s.fontPixels = kInvoiceListFont;
    s.columns = invoiceColumns();
    s.prefix = kInvoiceListPrefix;
    s.printFunction = QStringLiteral("FAT_STA");
    s.searchFunction = QStringLiteral("FAT_SRC");
    s.firstLabel = kInvoiceSingular;
    s.secondLabel = kInvoicePlural;
    if (!everyInvoice(code)) {
        // A series without a letter shows the invoices without one.
        lists::FieldTest sameLetter;
        sameLetter.field = QStringLiteral("FATLET");
        sameLetter.kind = lists::FieldTest::Kind::TrimmedEquals;
        // Both sides are compared trimmed, so a series with letter "A " matches rows whose FATLET
        // is "A".
        sameLetter.text = rt::alltrim(letter);
        s.filter.tests.push_back(sameLetter);
    }
    // Newest first: today's latest invoice, or the latest before today.
    s.start = [](rt::WorkArea& a) {
        // The key is today's date in its dtos text form. When the seek leaves the area at end of
        // table, goTop puts the cursor on the tag's first row rather than on no row.
        a.seek(rt::Value(QString::fromStdString(rt::Date::today().dtos())));
        if (a.eof()) a.goTop();
    };
    s.buttons = invoiceButtons;
    lists::openBrowseWindow(s);
}

// Prints the listed rows in five columns. Fattura N. is formatted through documentCodePicture, and
// Cliente is printed as the trimmed DESCLI.
void FAT_STA(const lists::BrwContext& context, bool preview) {
    // The total goes through its shown text, as the grid shows it, so the sum is the one read;
    // a total beyond the picture is read in the picture's whole form, never as asterisks.
    auto shownTotal = [](const rt::Value& v) {
        return rt::Value(lists::EUR(rt::transformWhole(v, documentAmountPicture())));
    };
    lists::printFieldColumns(
        context, preview,
        {{QStringLiteral("Fattura del"), 8, false, QStringLiteral("FATDEL")},
         {QStringLiteral("Fattura N."),
          8,
          true,
          QStringLiteral("FATNUM"),
          {},
          documentCodePicture()},
         {QStringLiteral("Totale Fattura"), 12, true, QStringLiteral("TOTFAT"), shownTotal,
          documentAmountPicture(), true},
         {QStringLiteral("Cliente"), 42, false, QStringLiteral("DESCLI"), trimmedValue},
         {QStringLiteral("Codice"), 6, true, QStringLiteral("CODCLI")}});
}

// Reads the search text as a number. A non-zero number seeks that number on tag 2: "  125" seeks
// 125. Anything that reads as zero seeks the trimmed, uppercased text on tag 4: "rossi" seeks
// "ROSSI", and "0" seeks "0" as text. A seek that ends at end of table moves to the last row, so
// the grid still stands on a record.
void invoiceSeek(const QString& alias, const QString& text) {
    rt::WorkArea* a = rt::area(alias);
    if (!a) return;
    const rt::Decimal number = lists::valNumber(text);
    if (!number.isZero()) {
        lists::selectTag(alias, 2);
        lists::seekValue(alias, rt::Value(number));
    } else {
        lists::selectTag(alias, 4);
        lists::seekValue(alias, rt::Value(rt::alltrim(text).toUpper()));
    }
    // The area is looked up again by alias after the tag change and seek, and checked for null
    // before it is used.
    a = rt::area(alias);
    if (a && a->eof()) a->goBottom();
}

// The entry is prefilled with the key typed in the list, padded to the search width. When MSGCERCA
// returns false, the list stays where it was; otherwise it is searched and redrawn.
void FAT_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    if (!context) return;
    QString entry = key ? rt::padRight(QString(*key), kInvoiceSearchLength)
                        : QString(kInvoiceSearchLength, QLatin1Char(' '));
    if (!lists::MSGCERCA(QStringLiteral("Ricerca ") + context->plural,
                         context->plural + QStringLiteral(" da ricercare:"), entry,
                         context->prefix + QStringLiteral("GET")))
        return;
    invoiceSeek(context->alias, entry);
    context->refreshGrid();
}

// With no preview value, the user is asked first and the invoice then goes to the printer
// (value_or(false)); with a value given, nothing is asked and that value decides the preview.
void FAT_GUI(const lists::BrwContext& context, std::optional<bool> preview) {
    if (!context) return;
    if (!preview && !rt::ui().yesNo(QStringLiteral("Stampare Fattura ?"), kInvoiceSingular)) return;
    printListedDocument(context, QStringLiteral("FAT_PRINT"), preview.value_or(false),
                        kInvoiceSingular, QStringLiteral("Nessuna fattura da stampare."));
}

// Unlike FAT_GUI, always asks before printing, even when called from the list's preview button.
void DAS_GUI(const lists::BrwContext& context, std::optional<bool> preview) {
    if (!context) return;
    if (!rt::ui().yesNo(QStringLiteral("Stampare DAS ?"), kInvoiceSingular)) return;
    printListedDocument(context, QStringLiteral("DAS_PRINT"), preview.value_or(false),
                        kInvoiceSingular, QStringLiteral("Nessuna fattura da stampare."));
}

}  // namespace sales
