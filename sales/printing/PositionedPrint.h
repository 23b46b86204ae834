#pragma once
#include <QString>

#include "sales/printing/DocumentPrint.h"

// The invoice and the credit note on their positioned layout: every element where the
// user placed it (Layout.h), over the kind's background picture, in the fonts of the
// layout's nine slots. The DAS print draws its own body between the same header and footer.
namespace sales {

// Title, background and layout of a document of that kind ("F" invoice, "N" credit note):
// an immediate invoice on FATTURA, any other on FATTACC, unless it belongs to the oil series
// and the settings print those on the immediate invoice's layout; a credit note on NOTACRE.
// Loads the layout into the state; false, after a message naming it, when a layout file is
// damaged.
bool preparePositioned(DocumentPrint& state, const QString& kind);

// The whole document; true. The layout is loaded here when preparePositioned has not run.
bool DOC_PRS(print::TPrinter& printer, DocumentPrint& state, const QString& kind);
// The background and the header elements of one page; NRIG becomes 0. The row of the first
// body line (element DES's).
double PDOC_INT(print::TPrinter& printer, DocumentPrint& state);
// The footer elements, on the last page.
void PDOC_PIE(print::TPrinter& printer, DocumentPrint& state);
// Whether an invoice of this letter belongs to the oil series C_EMIO (0 names none).
bool PERS_IMM(const QString& letter, int oilSeries);

// Draws the texts of the positioned layouts at the layout's rows and columns.
class LayoutWriter {
  public:
    LayoutWriter(print::TPrinter& printer, const DocumentPrint& state);
    // At a row and column of the grid, in the font of the element's slot.
    void left(double row, double col, const QString& text, el::Id font);
    void right(double row, double col, const QString& text, el::Id font);
    // At the element's own row (plus rows) and column.
    void left(el::Id e, const QString& text, double rows = 0);
    void right(el::Id e, const QString& text, double rows = 0);
    double row(el::Id e) const;
    double col(el::Id e) const;

  private:
    void say(double row, double col, const QString& text, el::Id font, int align);

    print::TPrinter& p_;
    const DocumentPrint& s_;
};

// The text of a number through a picture, without its leading and trailing blanks.
QString pictureText(const rt::Decimal& value, const QString& picture);

}  // namespace sales
