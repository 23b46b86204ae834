#pragma once
#include <QString>
#include <string>
#include <vector>

#include "sales/printing/DocumentPrint.h"

// The DAS as plain text for a dot-matrix printer on a port: the layout's rows are printer
// lines and its columns character positions (fractions dropped, below 0 taken as 0); font
// slot 2 prints condensed, any other normal.
namespace sales {

struct DasTextItem {
    int row = 0;
    int col = 0;
    QString text;
    int slot = 0;  // the element's font slot
    friend bool operator==(const DasTextItem&, const DasTextItem&) = default;
};

// The texts of the DAS on the kind X layout in state.layout, each where its element is
// placed. The body lines are counted from the row of the description; there is no page
// break, and the document notes are not printed.
std::vector<DasTextItem> dasTextItems(const DocumentPrint& state);

// The bytes for the printer: the page length of 12 lines and normal pitch, then each item,
// in order of row (items of one row in the order given), reached with line feeds, a carriage
// return and blanks, with its pitch byte, and the text in code page 850; a form feed ends
// the page. Every byte sent counts as one column, the control bytes too.
std::string dasTextBytes(std::vector<DasTextItem> items);

}  // namespace sales
