#pragma once
#include <QString>
#include <memory>

#include "runtime/Form.h"
#include "sales/printing/Layout.h"

// The layout editor: the user places each element of one kind's layout by typing its row,
// column, length and font slot, sets the body lines per page and the background's margins,
// and picks the nine fonts. The layout file is written only by "&SALVA".
namespace sales {

// The editor's form over a layout; saved becomes true when "&SALVA" closes it.
std::unique_ptr<rt::Form> layoutEditorForm(const LayoutKind& kind, PrintLayout& layout,
                                           bool& saved);

// Shows the editor of kind "F", "A", "N" or "X" and writes its layout file when the user
// saves. A damaged file is said and the editor opens on the defaults; a write that fails goes
// to the error handler, the old file intact. True.
bool CFG_MOD(const QString& kind);

// The "..." of a font slot: the font dialog on the slot's face and height; a chosen font
// becomes the face text (" .bold" above weight 600, " .italic", " .underline") and minus its
// point size as the height. False, both unchanged, when the dialog is cancelled.
bool CFG_FNT(QString& face, int& height);

// Registers CFG_MOD by name: (kind).
void registerLayoutEditor();

}  // namespace sales
