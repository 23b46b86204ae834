#pragma once
#include <QString>
#include <vector>

#include "runtime/Decimal.h"
#include "runtime/Value.h"

// The labels of the goods received: one label per package of every line with an item, printed
// on sheets of labels through the preview.
namespace warehouse {

// A line of the goods receipt as the labels take it.
struct LabelLine {
    QString code, description, unit;
    rt::Decimal quantity, kg;
};

// One label.
struct LabelEntry {
    QString code, description, unit;
    rt::Decimal quantity, kg;
};

// The sheet: labels across and down, margins and spaces in printer units, and the characters
// of the description printed (0: all). Defaults as the settings' defaults.
struct LabelSheet {
    int across = 4, down = 12;
    int top = 11, left = 280;
    int columnSpace = -40, rowSpace = 14;
    int descriptionLength = 26;
    // The settings C_CBRIG … C_CBLDES over these defaults.
    static LabelSheet read();
};

// The labels of the lines: none for a fuel ("C"); for an oil ("O") the quantity divided by
// the litres of a package (LTCF, rounded to units; 1 when LTCF is 0); the quantity for any
// other item or one not found. A fractional count gives its whole part. Sorted by
// description (equal descriptions in the lines' order).
std::vector<LabelEntry> labelEntries(const std::vector<LabelLine>& lines);

// Where a label goes on the page, in printer units, for row r and column c of the sheet:
// y := r × cell height + top + (r − 1) × row space, x := c × cell width + left + (c − 1) ×
// column space (sheets are calibrated on exactly this).
struct LabelCell {
    int row = 0, col = 0;  // of the sheet
    int y = 0, x = 0;
};
LabelCell labelCell(const LabelSheet& sheet, int row, int col, int vertRes, int horzRes);

// PRINT_ETI: the labels from the first position (1 to across × down) into the preview.
bool PRINT_ETI(const std::vector<LabelEntry>& entries, int first, const LabelSheet& sheet);
// STA2_ETI: the settings, the entries, the print; false when no label is to be printed.
bool STA2_ETI(const std::vector<LabelLine>& lines, int first);
// STA_ETI: the lines with an item, the dialog "Stampa Etichette" asking the first position,
// then STA2_ETI. "Nessun Etichetta da stampare !" when no line has an item.
bool STA_ETI(const std::vector<LabelLine>& lines);
// The lines as the goods receipt hands them by name: five values a line (code, description,
// quantity, unit, kilograms); an incomplete last line is left out.
std::vector<LabelLine> labelLinesOf(const std::vector<rt::Value>& values);

}  // namespace warehouse
