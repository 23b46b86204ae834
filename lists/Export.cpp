#include <QDir>

#include "lists/Browse.h"
#include "lists/TableModel.h"
#include "print/FileXls.h"
#include "print/ReportRun.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace lists {

namespace {

// The program folder, where the worksheets of the reports go too: the user finds the file
// there again, and the message after the export names it.
QString exportPath(const QString& title) {
    const QString dir = rt::PRG_DIR.isEmpty() ? QDir::currentPath() : rt::PRG_DIR;
    QString name = print::saveXlsName(title.isEmpty() ? QStringLiteral("ELENCO") : title);
    return QDir(dir).absoluteFilePath(name);
}

// A cell's value for the sheet: numbers and dates keep their kind, texts lose the doubled
// accelerator marks and the blank the grid appends.
rt::Value sheetValue(const rt::ListModel& model, int column) {
    if (auto* table = dynamic_cast<const TableListModel*>(&model)) {
        rt::Value v = table->value(column);
        if (v.isNumber() || v.isDate()) return v;
    }
    return rt::rtrim(plainCellText(model.cell(column)));
}

}  // namespace

bool XBRW_EXPORT(const Context& context) {
    if (!context->grid) return false;
    rt::Grid& grid = *context->grid;
    rt::ListModel& model = grid.model();
    QString title;
    if (auto window = context->window.lock()) title = window->windowTitle();
    const QString path = exportPath(title);

    print::TFileXLS sheet(path);
    if (!sheet.isOpen()) return false;
    const int bold = print::XLSFONT(QStringLiteral("Arial"), 10, true);
    const int columns = model.columnCount();
    for (int c = 0; c < columns; ++c) {
        // Sheet columns about as wide as the grid's, in characters.
        sheet._Col(c + 1, c + 1, std::max(4.0, model.column(c).width * 1.2));
        sheet.Say(1, c + 1, rt::alltrim(model.column(c).header), false, false, bold, 0, false,
                  print::kXlsBottom);
    }

    const rt::ListModel::Bookmark back = model.bookmark();
    int row = 1;
    bool cut = false;
    model.goTop();
    while (!model.atEnd()) {
        // The sheet's last row is taken: the header row and as many rows as the writer holds.
        if (row == print::kXlsMaxRows) {
            cut = true;
            break;
        }
        ++row;
        for (int c = 0; c < columns; ++c) {
            rt::CellAlign a = model.column(c).align;
            sheet.Say(row, c + 1, sheetValue(model, c), false, false, 0, 0, false, 0,
                      a == rt::CellAlign::Right ? print::kXlsAlignRight : print::kXlsGeneral);
        }
        if (model.skip(1) != 1) break;
    }
    model.goTo(back);
    grid.refresh();
    if (!sheet.End()) return false;
    if (cut)
        rt::ui().alert(QStringLiteral("Il foglio di calcolo contiene solo le prime ") +
                           QString::number(print::kXlsMaxRows - 1) + QStringLiteral(" righe."),
                       rt::PRG_TIT);
    if (print::openDocument(path) || rt::frame().openDocument(path))
        rt::ui().info(QStringLiteral("Elenco salvato in\r") + path, rt::PRG_TIT);
    else
        rt::ui().alert(QStringLiteral("Nessun programma disponibile per aprire il foglio di "
                                      "calcolo.\rElenco salvato in\r") +
                           path,
                       rt::PRG_TIT);
    return true;
}

}  // namespace lists
