/*
 * Works out the stock of each excise register from the movement table and shows it in a list that
 * can be printed. stockSituation makes one entry per register of ACC_X, then walks the movement
 * rows and folds each into its register's kilogram, 15 °C litre and ambient litre figures through
 * addFigure. situationRows turns the entries into six text cells, which SITUAZ shows in a pick
 * list and SIT_REPORT prints. Both rely on the same cell order: index 2, the description, is the
 * one column the screen leaves out of its width samples and the print wraps.
 */
#include "excise/movements/StockSituation.h"

#include <QHash>
#include <memory>

#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "excise/movements/RegisterPrint.h"
#include "lists/PickList.h"
#include "print/Rpt.h"
#include "runtime/Globals.h"
#include "runtime/ListModel.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace excise {

namespace {

// The separator keeps code and protocol apart in the key, so code "AB" with protocol "C" never
// matches code "A" with protocol "BC". Both parts are trimmed, so padding in the table fields does
// not matter.
QString registerKey(const QString& code, const QString& protocol) {
    return rt::alltrim(code) + QChar(1) + rt::alltrim(protocol);
}

// Kind G replaces the opening, so the last book stock seen wins, while C and S keep adding; any
// other kind leaves the three parts as they are. The stock is recomputed on every call: after G
// 100, C 30 and S 20 it is 110, and a later G 50 makes it 60, because the earlier load and unload
// still count.
void addFigure(StockFigures& f, const QString& kind, rt::Decimal q) {
    if (kind == QLatin1String("G"))
        f.opening = q;
    else if (kind == QLatin1String("C"))
        f.loads += q;
    else if (kind == QLatin1String("S"))
        f.unloads += q;
    f.stock = f.opening + f.loads - f.unloads;
}

// Figures go through the whole-number form of the quantity picture and lose their padding, so the
// list cells carry only the formatted digits.
QString quantity(rt::Decimal q) {
    return rt::alltrim(rt::transformWhole(rt::Value(q), rt::PC_QTA));
}

// The company heading of the print: the settings helper when it is there, else the company
// name of the settings file.
QString companyHeading() {
    // A text result from CFG_RAG is used as it is; any other result falls back to the settings
    // file, where the outer trim drops the joining space when the second name part is empty.
    const rt::Value v = rt::callFunction(QStringLiteral("CFG_RAG"));
    if (v.isText()) return v.text();
    const CompanySettings c = readCompanySettings();
    return rt::alltrim(rt::alltrim(c.C_RAG1) + QLatin1Char(' ') + rt::alltrim(c.C_RAG2));
}

}  // namespace

// Copies the identifying fields of each register, one entry per register and in the same order;
// the three StockFigures keep their default values until movements are added.
std::vector<StockEntry> stockEntries(const std::vector<RegisterEntry>& registers) {
    std::vector<StockEntry> out;
    out.reserve(registers.size());
    for (const RegisterEntry& r : registers) {
        StockEntry e;
        e.CODACC = r.CODACC;
        e.TIPREG = r.TIPREG;
        e.ANNO = r.ANNO;
        e.PROTO = r.PROTO;
        e.DESACC = r.DESACC;
        e.DESENE = r.DESENE;
        e.UM = r.UM;
        out.push_back(e);
    }
    return out;
}

void addStockMovement(std::vector<StockEntry>& entries, const QString& code,
                      const QString& protocol, const QString& kind, rt::Decimal kg,
                      rt::Decimal litres, rt::Decimal ambient) {
    // The search runs in order and stops at the first entry whose trimmed code and protocol match,
    // so when two entries name the same register only the first is ever changed; stockSituation
    // keeps that rule through its index.
    const QString key = registerKey(code, protocol);
    for (StockEntry& e : entries) {
        if (registerKey(e.CODACC, e.PROTO) != key) continue;
        const QString k = rt::alltrim(kind);
        addFigure(e.kg, k, kg);
        addFigure(e.litres, k, litres);
        addFigure(e.ambient, k, ambient);
        return;
    }
}

std::vector<StockEntry> stockSituation() {
    std::vector<StockEntry> entries = stockEntries(ACC_X);
    // The first entry of each register takes its rows, as the register list is searched.
    QHash<QString, std::size_t> index;
    // Walking backwards, each insert for a repeated key overwrites the later position with the
    // earlier one, so the hash ends up holding the first entry's position.
    for (std::size_t i = entries.size(); i-- > 0;)
        index.insert(registerKey(entries[i].CODACC, entries[i].PROTO), i);
    registerMovementKeys();
    data::Table t(kMovementTable);
    // When the movement table cannot be opened, the entries come back with their figures
    // untouched.
    if (!t) return entries;
    rt::WorkArea& a = *t;
    // Field positions are looked up once, before the loop, and reused for every row.
    const int code = a.fieldIndex(QStringLiteral("CODACC")),
              proto = a.fieldIndex(QStringLiteral("PROTO")),
              kind = a.fieldIndex(QStringLiteral("MOV")), kg = a.fieldIndex(QStringLiteral("QTKG")),
              lt = a.fieldIndex(QStringLiteral("QTLT")), la = a.fieldIndex(QStringLiteral("QTLA"));
    // Tag 1 sets the order of the walk, and that order decides which book stock of a register is
    // the last one and so becomes its opening.
    a.selectTag(1);
    for (a.goTop(); !a.eof(); a.skip(1)) {
        auto it = index.constFind(registerKey(a.get(code).text(), a.get(proto).text()));
        // Rows of a register that is not in the list find no position and are skipped.
        if (it == index.constEnd()) continue;
        StockEntry& e = entries[*it];
        const QString k = rt::alltrim(a.get(kind).text());
        addFigure(e.kg, k, a.get(kg).number());
        addFigure(e.litres, k, a.get(lt).number());
        addFigure(e.ambient, k, a.get(la).number());
    }
    return entries;
}

QString situationTitle() {
    return QStringLiteral("Situazione Giacenze Registri Accise al ") +
           rt::Date::today().toDisplay();
}

// The cell order here is the one that SITUAZ's column table and SIT_REPORT's columns expect; the
// description must stay third.
std::vector<QStringList> situationRows(const std::vector<StockEntry>& entries) {
    std::vector<QStringList> rows;
    rows.reserve(entries.size());
    for (const StockEntry& e : entries)
        rows.push_back({e.CODACC, e.PROTO, e.DESACC, quantity(e.kg.stock), quantity(e.litres.stock),
                        quantity(e.ambient.stock)});
    return rows;
}

bool SITUAZ() {
    const QString title = situationTitle();
    // Without registers the alert is shown and false is returned before the movement table is
    // read.
    if (ACC_X.empty()) {
        rt::ui().alert(QStringLiteral("NESSUN CODICE ACCISA PRESENTE !"), rt::PRG_TIT);
        return false;
    }
    const std::vector<QStringList> rows = situationRows(stockSituation());

    // Widths in pixels of a 920 pixel wide grid, as percentages of the dialog.
    const struct {
        const char* header;
        double pixels;
        bool right;
    } columns[] = {{"Codice Accisa", 140, false},  {"Protocollo", 85, false},
                   {"Descrizione", 210, false},    {"Giacenza KG.", 140, true},
                   {"Giacenza LT.15°", 145, true}, {"Giacenza LT.Amb.", 145, true}};
    std::vector<rt::ListColumn> cols;
    for (const auto& c : columns) {
        rt::ListColumn col;
        col.header = QString::fromUtf8(c.header);
        // Pixels become a share of the dialog width: 140 of 920 is about 15.2 percent. The six
        // columns add up to 865 pixels, about 94 percent.
        col.width = c.pixels * 100.0 / 920.0;
        col.align = c.right ? rt::CellAlign::Right : rt::CellAlign::Left;
        cols.push_back(col);
    }
    // Codes and figures are shown whole: each column is at least as wide as its longest text.
    // The description is free text and keeps its share.
    constexpr std::size_t kDescription = 2;
    for (const QStringList& r : rows)
        for (std::size_t c = 0; c < cols.size(); ++c) {
            // QStringList::value gives an empty string for a missing cell, and the added space
            // leaves a margin after the longest text.
            const QString text = r.value(static_cast<int>(c)) + QLatin1Char(' ');
            if (c != kDescription && text.size() > cols[c].sample.size()) cols[c].sample = text;
        }
    auto context = std::make_shared<lists::XBRW_CTX>();
    context->grid = std::make_shared<rt::Grid>(std::make_shared<rt::ArrayListModel>(rows, cols));

    lists::PickList::Setup setup;
    setup.title = title;
    setup.icon = QStringLiteral("SIT_ICO");
    setup.fontPixels = 20;
    setup.widthPercent = 75;
    setup.heightPercent = 55;
    // Enter and a double click print the table and come back to its first row (the keyboard
    // has no double click); Esc closes.
    setup.onDoubleClick = [&rows, &title](lists::PickList& list) {
        SIT_REPORT(rows, title);
        list.grid().goTop();
        list.context()->refreshGrid();
    };
    auto list = std::make_shared<lists::PickList>(context, setup);
    context->window = list;
    lists::showPickList(*list);
    return true;
}

void SIT_REPORT(const std::vector<QStringList>& rows, const QString& title) {
    // Each row becomes a vector of text values, so the report source has the same six columns in
    // the same order.
    std::vector<std::vector<rt::Value>> values;
    values.reserve(rows.size());
    for (const QStringList& r : rows) {
        std::vector<rt::Value> v;
        for (const QString& cell : r) v.emplace_back(cell);
        values.push_back(std::move(v));
    }
    auto source = std::make_shared<print::ArraySource>(std::move(values));

    print::TReport::Spec spec;
    // A title block whose first line is empty is not printed: without a company name the
    // title stands first.
    const QString company = companyHeading();
    if (rt::alltrim(company).isEmpty())
        spec.title = {print::TextCb(title), print::TextCb(QString())};
    else
        spec.title = {print::TextCb(company), print::TextCb(title)};
    spec.header = {print::TextCb(QStringLiteral("Data: ") + rt::Date::today().toDisplay())};
    spec.headerAlign = QStringLiteral("LEFT");
    // The footer text is built as each page is printed: page 7 reads "Pag.   7", with the number
    // right-justified in three places.
    spec.footer = {print::TextCb([](print::TReport& r) {
        return QStringLiteral("Pag. ") + QString::number(r.nPage).rightJustified(3);
    })};
    spec.footerAlign = QStringLiteral("RIGHT");
    spec.preview = true;
    spec.name = QStringLiteral("Situazione Giacenze");
    // The columns are added between RPTBEGIN and RPTEND, in the order of the table below.
    print::RPTBEGIN(spec);
    const struct {
        const char* title;
        int size;
        bool right;
    } columns[] = {{"Codice Accisa", 19, false},  {"Protocollo", 10, false},
                   {"Descrizione", 32, false},    {"Giacenza KG.", 15, true},
                   {"Giacenza LT.15°", 15, true}, {"Giacenza LT.Amb.", 15, true}};
    std::size_t n = 0;
    for (const auto& c : columns) {
        print::ColumnSpec col;
        col.title = {print::TextCb(QString::fromUtf8(c.title))};
        // Each column reads field n of the source's current row; n is copied into the callback, so
        // each column keeps its own index.
        col.data = {print::ValueCb([source, n] { return source->field(n); })};
        col.size = c.size;
        col.align = c.right ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
        // The codes and the stocks whole; a description longer than its column goes on under
        // itself.
        col.wrap = n == 2;
        col.fit = !col.wrap;
        print::RPTADDCOLUMN(col);
        ++n;
    }
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    // Without a report or a device nothing is shown and the function returns.
    if (!report || !report->hasDevice()) return;
    report->source = source;
    // Both the bPreInit callback and the call below move the source to its first row, so the
    // output starts from the first register.
    report->bPreInit = [source](print::TReport&) { source->goTop(); };
    source->goTop();
    report->CellView();
    report->Activate();
}

}  // namespace excise
