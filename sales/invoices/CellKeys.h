#pragma once
#include <QString>
#include <Qt>

#include "runtime/PictureEditor.h"
#include "runtime/Ui.h"

namespace sales {

// A key given to the open cell of a line grid: moves, deletions and insert mode change its
// text; any other key is typed into it. A refused key is heard and the status line says why
// (a letter in a quantity, a character the tables cannot hold).
inline void editCellText(rt::PictureEditor& cell, int key, const QString& text) {
    switch (key) {
        case Qt::Key_Backspace:
            cell.backspace();
            break;
        case Qt::Key_Delete:
            cell.deleteChar();
            break;
        case Qt::Key_Left:
            cell.left();
            break;
        case Qt::Key_Right:
            cell.right();
            break;
        case Qt::Key_Home:
            cell.home();
            break;
        case Qt::Key_End:
            cell.end();
            break;
        case Qt::Key_Insert:
            cell.setInsertMode(!cell.insertMode());
            break;
        default:
            if (!text.isEmpty() && !cell.typeText(text) && !cell.refusal().isEmpty())
                rt::ui().refused(cell.refusal());
            break;
    }
}

}  // namespace sales
