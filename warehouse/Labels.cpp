/*
 * Turns goods-receipt lines into single labels and prints them on a sheet laid out in a grid.
 * STA_ETI keeps the lines that have an item code and asks for the first position, from 1 to across
 * × down. Once the dialog closes it calls STA2_ETI. STA2_ETI reads the sheet settings, expands the
 * lines through labelEntries, which counts labels from the item table, and passes the entries to
 * PRINT_ETI. PRINT_ETI moves a row and column cursor to the first position, fills each column top
 * to bottom before the next one, and starts a new page when the last column is full.
 */
#include "warehouse/Labels.h"

#include <algorithm>

#include "config/Settings.h"
#include "data/Table.h"
#include "lists/Dialogs.h"
#include "parties/Items.h"
#include "print/TPrinter.h"
#include "runtime/Cp850.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace warehouse {

namespace {

// How many labels a line gives, by the item's type and litres per package.
rt::Decimal labelCount(rt::WorkArea* items, const LabelLine& line) {
    // Without the item table every line counts its own quantity as labels.
    if (!items) return line.quantity;
    const QString code = rt::alltrim(line.code);
    items->selectTag(1);
    // The item is looked up on tag 1 by the trimmed code. The record reached must carry that same
    // code; any other record, or end of file, counts as not found.
    items->seek(rt::Value(code));
    if (items->eof() || rt::alltrim(items->get(parties::itemf::CODART).text()) != code)
        return line.quantity;
    const QString type = rt::alltrim(items->get(parties::itemf::TIPART).text());
    // A fuel item gives an empty value, so its line prints no labels.
    if (type == QLatin1String("C")) return {};
    if (type != QLatin1String("O")) return line.quantity;
    const rt::Decimal perPackage = items->get(parties::itemf::LTCF).number();
    if (perPackage.isZero()) return rt::Decimal::fromInt(1);
    // For example, 100 litres with LTCF 25 gives 4 labels.
    return (line.quantity / perPackage).round(0);
}

QString labelQuantity(const rt::Decimal& v) {
    return rt::alltrim(rt::transform(rt::Value(v), rt::PC_QTA));
}

rt::Font labelFont(int height, bool bold) {
    rt::Font f;
    f.face = QStringLiteral("Arial");
    // The height is negated before it is stored. Bold uses weight 700 and regular uses 400.
    f.height = -height;
    f.weight = bold ? 700 : 400;
    return f;
}

}  // namespace

LabelSheet LabelSheet::read() {
    LabelSheet s;
    // Each setting is read with the struct's default as its fallback, so a missing setting keeps
    // that default.
    const config::Settings set =
        config::Settings::read({{QStringLiteral("C_CBRIG"), s.across},
                                {QStringLiteral("C_CBCOL"), s.down},
                                {QStringLiteral("C_CBTOP"), s.top},
                                {QStringLiteral("C_CBLEFT"), s.left},
                                {QStringLiteral("C_CBWW"), s.columnSpace},
                                {QStringLiteral("C_CBHH"), s.rowSpace},
                                {QStringLiteral("C_CBLDES"), s.descriptionLength}});
    s.across = set.integer(QStringLiteral("C_CBRIG"));
    s.down = set.integer(QStringLiteral("C_CBCOL"));
    s.top = set.integer(QStringLiteral("C_CBTOP"));
    s.left = set.integer(QStringLiteral("C_CBLEFT"));
    s.columnSpace = set.integer(QStringLiteral("C_CBWW"));
    s.rowSpace = set.integer(QStringLiteral("C_CBHH"));
    s.descriptionLength = set.integer(QStringLiteral("C_CBLDES"));
    // A sheet needs one label at least either way: a setting of 0 would divide by nothing.
    s.across = std::max(1, s.across);
    s.down = std::max(1, s.down);
    return s;
}

// The item table is opened once for all lines. Every label copies the whole line, so each one
// shows the line's total quantity and kilograms, not a single package's.
std::vector<LabelEntry> labelEntries(const std::vector<LabelLine>& lines) {
    std::vector<LabelEntry> out;
    data::Table items(parties::kItemTable);
    for (const LabelLine& line : lines) {
        if (rt::isBlank(line.code)) continue;
        const long long count = labelCount(items ? items.area() : nullptr, line).toInt();
        for (long long n = 1; n <= count; ++n)
            out.push_back({line.code, line.description, line.unit, line.quantity, line.kg});
    }
    std::stable_sort(out.begin(), out.end(), [](const LabelEntry& a, const LabelEntry& b) {
        // Sorting compares the descriptions' CP850 encodings, so the order follows that code
        // page's bytes and not Unicode order.
        return rt::toCp850(a.description) < rt::toCp850(b.description);
    });
    return out;
}

// Integer division sets the cell size. For example, with vertRes 6000 and 12 down, each cell is
// 500. Row 2 with top 11 and row space 14 gives y = 2 × 500 + 11 + 14 = 1025. Row 0 gives 0 + 11 −
// 14 = −3, because the space term becomes negative.
LabelCell labelCell(const LabelSheet& s, int row, int col, int vertRes, int horzRes) {
    const int cellHeight = vertRes / s.down;
    const int cellWidth = horzRes / s.across;
    return {row, col, row * cellHeight + s.top + (row - 1) * s.rowSpace,
            col * cellWidth + s.left + (col - 1) * s.columnSpace};
}

bool PRINT_ETI(const std::vector<LabelEntry>& entries, int first, const LabelSheet& s) {
    std::shared_ptr<print::TPrinter> p =
        print::PRINTBEGIN(QStringLiteral("Etichette"), false, true);
    // The print job is ended even when no printer or device context was obtained, so that begin
    // and end stay paired. The result is then false.
    if (!p || !p->hDC()) {
        print::PRINTEND();
        return false;
    }
    const rt::Font regular = labelFont(66, false), bold = labelFont(78, true);
    const int vert = p->nVertRes(), horz = p->nHorzRes();
    int row = 0, col = 0;
    // The skip stays on the first sheet: the dialog keeps the position within it.
    for (int n = 1; n < first; ++n) {
        if (++row == s.down) {
            row = 0;
            ++col;
        }
    }
    print::PAGEBEGIN();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LabelEntry& e = entries[i];
        const LabelCell cell = labelCell(s, row, col, vert, horz);
        QString description = rt::alltrim(e.description);
        if (s.descriptionLength > 0) description = description.left(s.descriptionLength);
        // Text starts 50 units left of the cell's x. The lines follow at +65 for the code and +70
        // for unit and quantity. A kilogram line at a further +70 is added only when the unit is
        // not already KG.
        const int x = cell.x - 50;
        int y = cell.y;
        p->Say(y, x, description, regular);
        p->Say(y += 65, x, rt::alltrim(e.code), bold);
        p->Say(y += 70, x, rt::alltrim(e.unit) + QLatin1Char(' ') + labelQuantity(e.quantity),
               bold);
        if (rt::alltrim(e.unit).toUpper() != QLatin1String("KG"))
            p->Say(y + 70, x, QStringLiteral("KG ") + labelQuantity(e.kg), bold);
        if (++row == s.down) {
            row = 0;
            // A new page opens only while entries remain, so a full last sheet leaves no blank
            // page behind.
            if (++col == s.across && i + 1 < entries.size()) {
                col = 0;
                print::PAGEEND();
                print::PAGEBEGIN();
            }
        }
    }
    print::PAGEEND();
    print::PRINTEND();
    return true;
}

bool STA2_ETI(const std::vector<LabelLine>& lines, int first) {
    const LabelSheet sheet = LabelSheet::read();
    const std::vector<LabelEntry> entries = labelEntries(lines);
    // Entries can be empty even when lines have codes, for example when every item is a fuel. The
    // result is then an alert and false.
    if (entries.empty()) {
        rt::ui().alert(QStringLiteral("Nessun Etichetta da stampare !"), rt::PRG_TIT);
        return false;
    }
    return PRINT_ETI(entries, first, sheet);
}

std::vector<LabelLine> labelLinesOf(const std::vector<rt::Value>& values) {
    std::vector<LabelLine> lines;
    // The values arrive as code, description, quantity, unit, kilograms. The struct holds unit
    // before quantity, which is why index 3 comes before index 2.
    for (std::size_t i = 0; i + 5 <= values.size(); i += 5)
        lines.push_back({values[i].text(), values[i + 1].text(), values[i + 3].text(),
                         values[i + 2].number(), values[i + 4].number()});
    return lines;
}

bool STA_ETI(const std::vector<LabelLine>& lines) {
    std::vector<LabelLine> coded;
    for (const LabelLine& l : lines)
        if (!rt::isBlank(l.code)) coded.push_back(l);
    if (coded.empty()) {
        rt::ui().alert(QStringLiteral("Nessun Etichetta da stampare !"), rt::PRG_TIT);
        return false;
    }
    const LabelSheet sheet = LabelSheet::read();
    // The dialog bounds the first position by one sheet's cells; the default 4 × 12 sheet allows 1
    // to 48.
    const int cells = sheet.across * sheet.down;
    int first = 1;
    const double width = 50, height = 6;
    lists::DialogFrame frame =
        lists::DIALOG(width, height, QStringLiteral("Stampa Etichette"), QStringLiteral("ETI_ICO"),
                      QStringLiteral("ETI"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    lists::SAYGET(1, QStringLiteral("ETICHETTA INIZIO STAMPA"), 190, rt::bind(first), 50,
                  form.root(), QStringLiteral("@E 9999"));
    const double buttonRow = height - 2.4 + 0.6;
    bool confirmed = false;
    rt::FormButton go;
    go.caption = QStringLiteral("&STAMPA");
    go.isDefault = true;
    go.row = buttonRow;
    go.col = 1;
    // An out-of-range position alerts and leaves the dialog open for another try. Only a valid
    // position sets confirmed and closes the form.
    go.action = [&form, &first, &confirmed, cells] {
        // Beyond the cells of one sheet the labels would be drawn off the paper.
        if (first < 1 || first > cells) {
            rt::ui().alert(QStringLiteral("La posizione della prima etichetta va da 1 a ") +
                               QString::number(cells) + QStringLiteral(" !"),
                           QStringLiteral("Stampa Etichette"));
            return;
        }
        confirmed = true;
        form.close(1);
    };
    form.addButton(go);
    form.addButton(rt::exitButton(form, buttonRow, 11));
    rt::showForm(form);
    // Printed once the dialog is gone: the preview must not open beneath it.
    return confirmed && STA2_ETI(coded, first);
}

}  // namespace warehouse
