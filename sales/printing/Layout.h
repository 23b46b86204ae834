#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "runtime/Canvas.h"
#include "runtime/Decimal.h"
#include "runtime/MemFile.h"

namespace print {
class TPrinter;
}

// The positioned layouts: for each document kind (immediate invoice F, accompanying invoice A,
// credit note N, DAS X) where every printable element goes, in which of nine fonts, how many
// body lines a page takes and where the background picture lies. A layout is 251 named values
// whose names begin with "W_", kept in one layout file per kind (the saved-variables format of
// the settings file) beside the settings; the layout editor writes them, the positioned
// invoice print and both DAS prints read them.
namespace sales {

// A document kind and its files.
struct LayoutKind {
    const char* code;          // "F", "A", "N", "X"
    const char* file;          // the layout file
    const char* background;    // the background picture
    const char* title;         // the title printed
    const char* editorSuffix;  // what the editor's title adds
};
// The kind of that code, nullptr for another.
const LayoutKind* layoutKind(const QString& code);

// The elements of a layout, in the order of the editor's pages.
namespace el {
// clang-format off
enum Id : int {
    DIT, PIV, CFI, COD, DOC, DEL, NUM, PGN, PAG, BON,            // " Intestazione "
    ART, DES, UM, QTA, QTKG, QTLT, PRE, IMP, IVA, CNT,           // " Corpo "
    LORD, SCON, RCOD, RIMP, RALI, RIVA, RESE,                    // " Riquadro IVA "
    BASE, TIMP, TIVA, TESE, TDOC, TPAG, CNTR, DCNT,              // " Totali "
    LDST, CATR, ASBN, PRTO, TMEZ, MITX, DESX, VETX, DTRA, DVET,  // " dati DDT "
    NOTE,
    ATB, RFTA, CENE, PSLT, PSNT, MPR, FRM, LFAT,                 // " dati DAS " (the DAS)
    RITE, DRIT, ASPE,  // kept in the file, neither edited nor printed
    Count
};
// clang-format on
}  // namespace el

enum class LayoutPage { Header, Body, VatBox, Totals, Transport, Das, None };

// One element of the catalogue.
struct LayoutElement {
    const char* code;
    const char* label;  // the editor's label
    LayoutPage page;
};
const std::array<LayoutElement, el::Count>& layoutElements();
// The label of an element in the editor of a kind: BASE is "TOTALE IMPORTO:" on the credit
// note and the DAS.
QString layoutLabel(el::Id e, const QString& kind);

// Where an element goes: row and column in the layout's units (fractions count on the
// Windows-printed layouts), its length (kept, never used by a print) and its font slot.
struct LayoutPlace {
    rt::Decimal row, col;
    int length = 0;
    int font = 0;
    // An element is placed when its row or its column is not 0.
    bool placed() const { return !row.isZero() || !col.isZero(); }
};

inline constexpr int kFontSlots = 9;

// The 251 values of one layout.
struct PrintLayout {
    std::array<LayoutPlace, el::Count> places;
    int W_RIGHE = 10;  // a page takes W_RIGHE + 1 body rows
    // The background picture's margins, 1/600 inch.
    int W_EMFLFT = 150, W_EMFTOP = 150, W_EMFRGT = 150, W_EMFBOT = 150;
    // Font slots 1 to 9 (index 0 unused): the face text and the height.
    std::array<QString, kFontSlots + 1> faces;
    std::array<int, kFontSlots + 1> heights{};
    // The records of the layout file as read: values nobody edits, and every value left
    // as it was, are written back as they stood.
    rt::MemVars file;

    const LayoutPlace& at(el::Id e) const { return places[static_cast<std::size_t>(e)]; }
    LayoutPlace& at(el::Id e) { return places[static_cast<std::size_t>(e)]; }
    bool placed(el::Id e) const { return at(e).placed(); }
};

// The names of the 251 values, in the catalogue's order: the four of each element (W_X, W_Y,
// W_L, W_F and its code), then W_RIGHE, the four margins, W_FF1 … W_FF9 and W_FD1 … W_FD9.
const QStringList& layoutValueNames();

// The layout file of a kind in the current data folder, found whatever the letter case of
// its name; the plain name there when there is none.
QString layoutFilePath(const QString& fileName);

// Loads the layout file over the values; values missing from the file keep theirs, and so
// does a value stored with another type than its own. A missing file changes nothing. A
// damaged one throws rt::Failure naming it, the values untouched.
void loadLayoutOver(PrintLayout& layout, const QString& fileName);
// The defaults with the kind's layout file over them; throws as loadLayoutOver.
PrintLayout loadLayout(const QString& fileName);
// For a print: loads the layout file over the values; false after a message that names the
// file when it is damaged (the print stops).
bool loadLayoutForPrint(PrintLayout& layout, const QString& fileName);

// Writes every W_ value to the layout file, replacing it at once: a print elsewhere reads
// the old file or the new one. Throws rt::Failure (kind WriteError), the old file intact.
void saveLayout(const QString& fileName, const PrintLayout& layout);

// The font of a slot from its face text as the editor writes it: "Arial .bold .italic".
QString FNT_NAME(const QString& face);
bool FNT_BOLD(const QString& face);
bool FNT_ITALIC(const QString& face);
bool FNT_UNDER(const QString& face);
// The slot an element's font value selects: 2 to 9 for those, 1 for any other.
int FNT_OBJ(int slot);

// The fonts of the slots made for a device; a slot with a blank face makes none.
using SlotFonts = std::array<std::optional<rt::Font>, kFontSlots + 1>;
SlotFonts makeSlotFonts(const print::TPrinter& printer, const PrintLayout& layout);
// The font an element's slot prints in: the slot's, or the printer's default font.
rt::Font slotFont(const print::TPrinter& printer, const SlotFonts& fonts, int slot);

}  // namespace sales
