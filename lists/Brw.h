#pragma once
#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/Table.h"
#include "lists/Context.h"
#include "lists/Dialogs.h"
#include "lists/ListScreen.h"
#include "print/ReportTypes.h"
#include "runtime/Rgb.h"

namespace rt {
class WorkArea;
}

// The table lists of the older pattern: about twenty modules (VAT codes, the transport
// tables, the numbering series, items, warehouse documents, invoices, ledgers, due dates)
// keep their list windows and pick dialogs in this form. A module supplies only what is its
// own: its columns (header, cell text, width, alignment, header-click tag), two labels, the
// names of its print and search functions, and its record dialog prefix + "GET" (which saves
// through BRW_REG with the dialog's writer). Everything else is here: the standard list window
// with its seven-button bar, the standard pick dialog, the keys, the right-click menus, the
// search, the save protocol, the tooltips and a default list print. The windows are the list
// screen's and the pick list's (ListScreen, PickList), the grid is the same grid over the same
// table model, and the save is XBRW_REG.
//
// A module of this pattern, in short:
//
//     lists::BrwSpec spec{.table = "CODIVA", .title = "CODICI IVA", .icon = "IVA_ICO",
//                         .fontPixels = shell::OELEFNT.height, .columns = vatColumns(),
//                         .prefix = "IVA_", .printFunction = "IVA_STA",
//                         .searchFunction = "IVA_SRC", .firstLabel = "Codice IVA",
//                         .secondLabel = "Codici IVA"};
//     lists::openBrowseWindow(spec);                      // IVA_BRW
//     lists::registerModule({.prefix = "IVA_", .get = IVA_GET});
//     lists::registerBrwPrint("IVA_STA", IVA_STA);      // when it has its own print
//     lists::registerBrwSearch("IVA_SRC", IVA_SRC);     // usually forwards to BRW_SRC
//
// and its record dialog, opened with the mode and the context, saves with
// lists::BRW_REG(mode, request.context, module.writer(buffer)).
namespace lists {

// One column of a classic browse, in display order.
struct BRW_COLDEF {
    QString header;
    // The cell text of the current row, as the module writes it ("  22  "); '&' is shown as
    // it is.
    std::function<QString(const rt::WorkArea& row)> text;
    double width = 0;  // percent of the main window's client width (BRW_COL)
    bool right = false;
    int order = 0;  // the tag a click on the header selects; 0 none
    // The table field the cell shows and the picture it shows it in, when it shows one: they
    // give the column its widest cell (a figure, a date, a code), which the column is never
    // narrower than and which a print keeps whole. Empty: free text.
    QString field{};
    QString picture{};
};
using BrwColumns = std::vector<BRW_COLDEF>;

// The list context of the older pattern. Its first members are the list screen's (window,
// work area, browse, icon, prefix), so the windows, the search and the save protocol of the
// list screen serve it as they are; the first and second labels are kept as the list's
// singular and plural, which is what those speak of.
struct BRW_CTX : XBRW_CTX {
    QString printFunction;   // the module's list print ("IVA_STA"); empty: the default print
    QString searchFunction;  // the module's search ("IVA_SRC"); empty: no search
    int fontPixels = 19;     // the browse's font, which the default list print measures
    // What the module keeps with its list after the nine elements (a schedule's side, a
    // card's party), read back by its own functions.
    std::any extra;

    // Used in the search prompt, the save messages and the tooltips of buttons 1 to 4 and 7.
    const QString& firstLabel() const { return singular; }
    // Used in the tooltips of the two print buttons.
    const QString& secondLabel() const { return plural; }
};
using BrwContext = std::shared_ptr<BRW_CTX>;

// What a module hands to open its list window or its pick dialog.
struct BrwSpec {
    QString table;
    int tag = 1;    // the tag the window opens on
    QString title;  // the window's title; a pick dialog's title
    // A list window's title that counts the table's rows: made again from the row count
    // whenever the window shows its title, so it follows every save; empty: title stands.
    std::function<QString(qint64 rows)> countedTitle;
    QString icon;  // "IVA_ICO"
    int fontPixels = 19;
    BrwColumns columns;
    QString prefix;  // with its final underscore: "IVA_"
    QString printFunction;
    QString searchFunction;
    QString firstLabel;
    QString secondLabel;
    // The pick dialog's size in pixels.
    int dialogWidth = 740;
    int dialogHeight = 400;
    // Buttons a list window has after the seven of the pattern (the item list's price list).
    std::vector<ListButton> extraButtons;
    // The rows a list window shows (a register window's period and item, one numbering
    // series of invoices); empty: every row.
    RowFilter filter;
    // Where the list window starts once it stands on the first row of its tag (today's
    // invoices); none: the first row.
    std::function<void(rt::WorkArea&)> start;
    // The module's own bar: called with the seven buttons of the pattern, it may change
    // their captions, tooltips and actions (the invoices print a document from 6 and 7).
    std::function<void(const BrwContext&, std::vector<ListButton>&)> buttons;
    // The text colour of a row (paid instalments green); none for every row: the grid's own.
    std::function<std::optional<rt::Rgb>(const rt::WorkArea&)> rowColor;
    // Kept in the context (BRW_CTX::extra).
    std::any extra;
    // A pick dialog that only chooses (Enter or a double click): no record keys, search or
    // popup.
    bool chooseOnly = false;
};

// The module's print and search functions, called by the names the context holds: the print
// with the context and preview (true) or printer (false), the search with the context and
// the key that started it, if any.
using BrwPrint = std::function<void(const BrwContext&, bool preview)>;
using BrwSearch = std::function<void(const BrwContext&, std::optional<QChar> key)>;
void registerBrwPrint(const QString& name, BrwPrint print);
void registerBrwSearch(const QString& name, BrwSearch search);
bool hasBrwPrint(const QString& name);
bool hasBrwSearch(const QString& name);

// ---- the standard windows -------------------------------------------------------------

// The standard list window, a child window of the frame: the table opened shared on the
// spec's tag at its first row, the browse filling the window, the seven-button bar (110 × 40,
// captions at the left) with the tooltips TIPS(1) to TIPS(7), the keys of BRW_KEY, the popup of
// BRW_POP, a double click opening the record dialog in mode 2. Closing it closes the table.
// false when the table could not be opened.
bool openBrowseWindow(const BrwSpec& spec);

// The standard pick dialog over the open work area at its current row, titled spec.title:
// the keys of SEL_KEY, the popup of SEL_POP, a double click chooses. true when the user chose
// a row (the work area stays on it).
bool pickFromBrowse(const QString& alias, const BrwSpec& spec);

// The picker of a code field over a table of this pattern: with a numeric value other than 0
// the code is sought on tag 1 and a row whose tag-1 key equals it is taken at once; any other
// text is soft-sought on tag 2 in capitals. Otherwise the pick dialog opens where the seek
// ended (the last row when it ran past it). The table comes back positioned on the row taken
// or chosen, or not open when nothing was. typed: the field's text; nullopt asks for it with
// the search prompt "Seleziona " + label, label + " da ricercare:" (cancel: nothing).
data::Table BRW_SEL(const std::optional<QString>& typed, const BrwSpec& spec, const QString& label);

// ---- keys, menus, search, save, tooltips ----------------------------------------------

enum class BrwKey {
    Ignored,  // the key does nothing here
    Used,
    Chosen,  // a pick dialog's key chose the current row
};

// The keys of a list window: F1/Ins, F2, F3/Del, F4 the record dialog in modes 1 to 4; F5, F6
// the list print to the preview or the printer; F8 and the digits and letters the search
// (when there is one, the character prefilled); Space switches between tags 1 and 2; Esc and
// Ctrl+F4 (Qt::Key_F4 | Qt::ControlModifier) close the window. Enter, F9 to F12 and the
// numeric keypad do nothing. text: what the key typed.
BrwKey BRW_KEY(const BrwContext& context, int key, const QString& text = {});
// The keys of a pick dialog: as BRW_KEY without F5 and F6, and Enter chooses.
BrwKey SEL_KEY(const BrwContext& context, int key, const QString& text = {});

// The right-click menus: BRW_POP of a list window (its last item closes the window, the
// search item only when there is a search), SEL_POP of a pick dialog (its last item chooses).
std::vector<MenuItem> BRW_POP(const BrwContext& context);
std::vector<MenuItem> SEL_POP(const BrwContext& context);

// The search: asks for the first label's text (prefilled with the key's character) and,
// confirmed, seeks a number other than 0 on tag 1 and anything else in capitals on tag 2,
// from the first row; past the last row the browse shows its last row. false when cancelled.
bool BRW_SRC(const BrwContext& context, std::optional<QChar> key = std::nullopt);
// A search of the module's own on one tag: the prompt "Ricerca " + label, label + " da
// ricercare:" with the picture (prefilled with the key's character), then from the first row
// a soft seek of the entry in capitals on the tag; past the last row the browse shows its last
// row. false when cancelled.
bool brwSearchOnTag(const BrwContext& context, const QString& label, const QString& picture,
                    int tag, std::optional<QChar> key = std::nullopt);

// The save protocol of the record dialogs of this pattern: XBRW_REG with the first label in
// its messages. writer: the dialog's (TableModule::writer); without one prefix + "REPL" is
// called by name. true only when the row was written.
bool BRW_REG(RecordMode mode, const Context& context, const RowWriter& writer = {});

// The tooltip of toolbar button 1 to 7; empty for any other number.
QString TIPS(int number, const BRW_CTX& context);

// The print behind F5 and F6: the module's print function, or the default list print when the
// context names none. false when nothing was printed.
bool brwPrint(const BrwContext& context, bool preview);
// The search behind F8 and the typed characters: the module's search function with the key's
// character. false when the context names none.
bool brwSearch(const BrwContext& context, std::optional<QChar> key = std::nullopt);

// ---- default list print ---------------------------------------------------------------

// The browse's own list print: the title lines (the first title line or a blank, a blank line,
// the title, a blank line), "Data: " and today's date, "Pag. " and the page in three places;
// every column of the browse at a width in characters from its size (see brwPrintWidths),
// right-aligned when its cell on the first row is a number; the rows from the first. title:
// the window's title when empty. false when the report could not start.
bool BRW_REPORT(const BrwContext& context, bool preview, const QString& title = {},
                const QString& firstTitleLine = {});
// A module's own list print with fixed columns, the n-th printing the window's grid column n
// as shown: the title lines (titleLines of the window's title; the title alone when not
// given), "Data: " and "Pag. " in three places, the rows from the first, no page totals. The
// window's row stays where it was.
// A column with a total prints the number its cell shows, read back with EUR, in the
// picture given, and totals it.
struct GridPrintColumn {
    QString header;
    int size = 10;
    bool right = false;
    bool total = false;
    QString picture;
};
void printGridColumns(
    const BrwContext& context, bool preview, const std::vector<GridPrintColumn>& columns,
    const std::function<std::vector<print::TextCb>(const QString&)>& titleLines = {});
// The same print with columns read from the fields of the list's current row instead of the
// grid's cells: the field's value (through value when given; nothing past the last row) in
// the picture given, summed when total.
struct FieldPrintColumn {
    QString header;
    int size = 10;
    bool right = false;
    QString field;
    std::function<rt::Value(const rt::Value&)> value{};
    QString picture{};
    bool total = false;
};
void printFieldColumns(const BrwContext& context, bool preview,
                       const std::vector<FieldPrintColumn>& columns);
// Column widths in characters of the default print: sizes in pixels (0 or less counts as 80),
// c the width of "B" in the browse's font, T = Σ INT(size / c); each column is
// INT(size / c × f) with f = 74 / T when T < 74, else 1.
std::vector<int> brwPrintWidths(const std::vector<double>& sizes, double letterWidth);
// Whether a cell text is a number literal: digits with an optional sign and one decimal
// point, blanks around. It is never evaluated.
bool isNumberLiteral(const QString& text);

}  // namespace lists
