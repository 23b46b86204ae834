#include "tables/Series.h"

#include <cmath>

#include "config/Settings.h"
#include "data/DocumentSave.h"
#include "data/Drivers.h"
#include "data/Numbering.h"
#include "data/TableAccess.h"
#include "lists/PickList.h"
#include "runtime/Date.h"
#include "runtime/Failure.h"
#include "runtime/Globals.h"
#include "runtime/ListModel.h"
#include "runtime/Picture.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Fonts.h"
#include "xbase/Error.h"
#include "xbase/Table.h"

namespace tables {

namespace {

const QString kSeriesTitle = QStringLiteral("Emittenti Documento");
const QString kSeriesPrefix = QStringLiteral("EMI_");
const QString kSeriesIcon = QStringLiteral("EMI_ICO");

QString seriesText(const rt::WorkArea& row, const char* field) {
    return row.get(QString::fromLatin1(field)).text();
}
qint64 seriesField(const rt::WorkArea& row, const char* field) {
    return row.get(QString::fromLatin1(field)).number().toInt();
}

SeriesNumber numberAt(const rt::WorkArea& row) {
    return {seriesField(row, "INIDOC"), seriesText(row, "LETDOC"), static_cast<int>(row.recno()),
            static_cast<int>(seriesField(row, "CODDOC"))};
}

// Writes `next` as the next number of the row the exclusive open stands on and closes the
// table at once, so whatever follows is only done once it is on disk (a failed write is raised
// to the error handler). A next number with no room in the field is not written: the series
// is full, and the user is told.
bool writeNext(data::Table& t, int code, qint64 next) {
    const rt::Value value(next);
    if (!seriesModule().layout().fits("INIDOC", value)) {
        t.close();
        rt::ui().alert(QStringLiteral("Il Progressivo dell'Emittente Documento ") +
                           QString::number(code) +
                           QStringLiteral(" ha raggiunto il valore massimo: nessun numero è "
                                          "stato assegnato !"),
                       rt::PRG_TIT);
        return false;
    }
    t->put(QStringLiteral("INIDOC"), value);
    t->commit();
    t.close();
    return true;
}

// Consumes the number of the row the exclusive open stands on: number + 1 goes into the row,
// and the number is only handed out once that is on disk. A number whose successor has no
// room in the field is not given at all: the next take would repeat it.
SeriesResult takeAt(data::Table& t) {
    const SeriesNumber n = numberAt(*t);
    if (!writeNext(t, n.code, n.number + 1)) return SeriesResult::exhausted();
    return SeriesResult::of(n);
}

// The series row of a take, opened exclusive and stood on; a closed handle when the table is
// busy (told by its retry box), or when the row is not there (`missing` set).
data::Table seriesRowExclusive(int row, bool& missing) {
    missing = !data::tableExists(kSeriesTable);
    if (missing) return {};
    data::Table t(kSeriesTable, data::Table::Access::Exclusive);
    if (!t) return t;
    if (static_cast<std::uint32_t>(row) > t->lastRec()) {
        missing = true;
        return {};
    }
    t->goTo(static_cast<std::uint32_t>(row));
    missing = t->eof() || t->deleted();
    if (missing) return {};
    return t;
}

data::Table::Access accessFor(bool take) {
    return take ? data::Table::Access::Exclusive : data::Table::Access::Shared;
}

// The rows of one type for the choice of a series.
struct SeriesChoice {
    SeriesNumber number;
    QString description;
};

std::vector<SeriesChoice> seriesOfType(const QString& type, bool& opened) {
    std::vector<SeriesChoice> out;
    opened = false;
    if (!data::tableExists(kSeriesTable)) return out;
    data::Table t(kSeriesTable);
    if (!t) return out;
    opened = true;
    t->selectTag(3);
    t->seek(rt::Value(type), true);
    for (; !t->eof() && seriesText(*t, "TIPDOC") == type; t->skip(1))
        out.push_back({numberAt(*t), seriesText(*t, "DESDOC")});
    return out;
}

// The modal pick dialog "Emittente Documento" over the series of a type: the index of the
// series chosen, nullopt when the dialog was closed without a choice.
std::optional<std::size_t> pickSeries(const std::vector<SeriesChoice>& choices) {
    std::vector<QStringList> rows;
    for (const SeriesChoice& c : choices)
        rows.push_back(
            {rt::transform(rt::Value(c.number.code), QStringLiteral("9999")) + QLatin1Char(' '),
             QLatin1Char(' ') + c.description,
             rt::transform(rt::Value(c.number.number), rt::PC_COD) + QLatin1Char(' '),
             QLatin1Char(' ') + c.number.letter});
    // Widths of 100, 400, 100 and 100 pixels in a dialog 740 wide.
    auto percent = [](double px) { return px * 100.0 / 740.0; };
    std::vector<rt::ListColumn> columns = {
        {QStringLiteral("Codice"), percent(100), rt::CellAlign::Right},
        {QStringLiteral("Descrizione"), percent(400), rt::CellAlign::Left},
        {QStringLiteral("Progressivo"), percent(100), rt::CellAlign::Right},
        {QStringLiteral("Lettera"), percent(100), rt::CellAlign::Left}};
    auto model = std::make_shared<rt::ArrayListModel>(rows, columns);
    auto context = std::make_shared<lists::XBRW_CTX>();
    context->grid = std::make_shared<rt::Grid>(model);
    lists::PickList::Setup setup;
    setup.title = QStringLiteral("Emittente Documento");
    setup.icon = kSeriesIcon;
    setup.fontPixels = 20;
    setup.widthPixels = 740;
    setup.heightPixels = 400;
    auto list = std::make_shared<lists::PickList>(context, setup);
    context->window = list;
    if (!lists::showPickList(*list) || model->atEnd()) return std::nullopt;
    return model->row();
}

QString seriesTitle(qint64 rows) {
    return QStringLiteral("EMITTENTI DOCUMENTO - [ ") +
           rt::alltrim(rt::transform(rt::Value(rows), QStringLiteral("@E 999,999,999"))) +
           QStringLiteral(" Emittenti Documento ]");
}

lists::BrwSpec seriesSpec(qint64 rows) {
    lists::BrwSpec s;
    s.table = kSeriesTable;
    s.tag = 2;
    s.title = seriesTitle(rows);
    s.countedTitle = seriesTitle;
    s.icon = kSeriesIcon;
    s.fontPixels = shell::OELEFNT.height;
    s.columns = seriesColumns();
    s.prefix = kSeriesPrefix;
    s.printFunction = QStringLiteral("EMI_STA");
    s.searchFunction = QStringLiteral("EMI_SRC");
    s.firstLabel = QStringLiteral("Emittente Documento");
    s.secondLabel = kSeriesTitle;
    return s;
}

std::vector<SeriesDocuments>& seriesDocuments() {
    static std::vector<SeriesDocuments> documents;
    return documents;
}

// A field of a row image as the table lays it out, its blanks trimmed; empty when the table
// has no such field.
QString imageField(const xbase::Table& t, const std::string& image, const QString& field) {
    const int i = t.fieldIndex(field.toStdString());
    if (i < 0) return {};
    const xbase::FieldInfo& f = t.fields()[static_cast<std::size_t>(i)];
    if (f.offset + f.width > image.size()) return {};
    return QString::fromLatin1(image.data() + f.offset, static_cast<qsizetype>(f.width)).trimmed();
}

qint64 imageNumber(const xbase::Table& t, const std::string& image, const QString& field) {
    return imageField(t, image, field).toLongLong();
}

// A document of a series as a row of its table shows it.
struct HeldNumber {
    qint64 number = 0;
    int year = 0;
};

// The numbers the documents of the type hold under the letter: the stored rows of their tables
// (read on the file, so that no half-written index hides one) and the rows the other saves
// journaled (a document a save in progress deletes may yet come back). `lastYear`: the year of
// the document stored last. Throws xbase::Error when a table or a journal cannot be read now.
std::vector<HeldNumber> heldNumbers(const QString& type, const QString& letter,
                                    const data::OtherSaves& others, int& lastYear) {
    std::vector<HeldNumber> out;
    for (const SeriesDocuments& d : seriesDocuments()) {
        if (d.type != type || !data::tableExists(d.table)) continue;
        xbase::OpenOptions options;
        options.readOnly = true;
        options.withIndex = false;
        const std::unique_ptr<xbase::Table> t =
            xbase::Table::open(data::tablePath(d.table), options);
        auto take = [&](const std::string& image) {
            if (image.empty() || image[0] == '*' || imageField(*t, image, d.letter) != letter)
                return false;
            out.push_back(
                {imageNumber(*t, image, d.number), imageField(*t, image, d.date).left(4).toInt()});
            return true;
        };
        const std::size_t size = t->header().recordSize;
        for (std::uint32_t recno = 1, n = t->recordCount(); recno <= n; ++recno) {
            t->goTo(recno);
            if (take(std::string(reinterpret_cast<const char*>(t->rowData()), size)))
                lastYear = out.back().year;
        }
        for (const data::OtherSaves::Row& w : others.writes(t->path())) {
            take(w.before);
            take(w.after);
        }
    }
    return out;
}

// A series row a put-back finds as its save left it goes back to the number the save took only
// while that number is free. Another workstation may have taken it since and brought the row
// back to this same value, or a save in progress may hold it: the row then stands after the
// highest number so taken, below the row's next number (a document above it was numbered by
// hand, or by an earlier run of the series). The numbering starts again every year: the
// documents counted are those of the current year, of the document before the number and of
// the document stored last (a December invoice saved in January, before the series was set
// back).
std::string seriesRowPutBack(const data::RowGoingBack& row) {
    const xbase::Table& t = row.table;
    const QString next = QStringLiteral("INIDOC");
    const qint64 from = imageNumber(t, row.before, next);
    const qint64 now = imageNumber(t, row.current, next);
    qint64 held = 0;
    try {
        for (const data::OtherSaves::Row& w : row.others.writes(t.path()))
            if (w.recno == row.recno && !w.before.empty())
                held = std::max(held, imageNumber(t, w.after, next) - 1);
        int lastYear = 0;
        const std::vector<HeldNumber> stored =
            heldNumbers(imageField(t, row.before, QStringLiteral("TIPDOC")),
                        imageField(t, row.before, QStringLiteral("LETDOC")), row.others, lastYear);
        int previousYear = 0;
        for (const HeldNumber& h : stored)
            if (h.number == from - 1) previousYear = std::max(previousYear, h.year);
        const int year = rt::Date::today().year();
        for (const HeldNumber& h : stored)
            if (h.number < now && (h.year == year || h.year == previousYear || h.year == lastYear))
                held = std::max(held, h.number);
    } catch (const xbase::Error&) {
        // What the others hold is not known now: the number the save took is left unissued.
        return row.current;
    }
    const qint64 target = std::max(from, held + 1);
    if (target == now) return row.current;
    const int i = t.fieldIndex("INIDOC");
    if (i < 0) return row.current;
    const xbase::FieldInfo& f = t.fields()[static_cast<std::size_t>(i)];
    const std::string text = std::to_string(target);
    if (text.size() > f.width || f.offset + f.width > row.before.size()) return row.current;
    std::string image = row.before;
    image.replace(f.offset, f.width, std::string(f.width - text.size(), ' ') + text);
    return image;
}

}  // namespace

void registerSeriesDocuments(const SeriesDocuments& documents) {
    std::vector<SeriesDocuments>& all = seriesDocuments();
    for (SeriesDocuments& d : all)
        if (d.type == documents.type && d.table == documents.table) {
            d = documents;
            return;
        }
    all.push_back(documents);
}

const SeriesNumber& SeriesResult::value() const {
    if (failed()) {
        rt::ErrorInfo info;
        info.subsystem = QStringLiteral("EMI");
        info.description =
            QStringLiteral("Numerazione non ottenuta: il documento non può avere un numero");
        info.fileName = kSeriesTable;
        throw rt::Failure(info);
    }
    return number_;
}

const lists::TableModule<SeriesBuffer>& seriesModule() {
    using B = SeriesBuffer;
    static const lists::TableModule<B> module{QStringLiteral("EMI"),
                                              kSeriesTable,
                                              kSeriesTitle,
                                              {{"TIPDOC", 'C', 1, 0, &B::ATIPDOC},
                                               {"CODDOC", 'N', 2, 0, &B::ACODDOC},
                                               {"DESDOC", 'C', 50, 0, &B::ADESDOC},
                                               {"INIDOC", 'N', 6, 0, &B::AINIDOC},
                                               {"LETDOC", 'C', 2, 0, &B::ALETDOC}},
                                              {"CODDOC", "DESDOC", "TIPDOC"}};
    return module;
}

int seriesCodeForItem(const FirstItem& item) {
    const config::Settings s = config::Settings::read({{QStringLiteral("C_EMIA"), 0},
                                                       {QStringLiteral("C_EMIC"), 0},
                                                       {QStringLiteral("C_EMIO"), 0},
                                                       {QStringLiteral("C_EMIZ"), 0}});
    if (!item.kind) return s.integer(QStringLiteral("C_EMIZ"));
    const QString kind = rt::alltrim(*item.kind);
    for (const char* k : {"A", "C", "O", "Z"})
        if (kind == QLatin1String(k)) return s.integer(QStringLiteral("C_EMI") + QLatin1String(k));
    return 0;
}

SeriesResult EMI_PRG(const QString& type, bool take, const std::optional<FirstItem>& firstItem) {
    const int wanted = firstItem ? seriesCodeForItem(*firstItem) : 0;
    if (!data::tableExists(kSeriesTable)) return SeriesResult::none();
    data::Table t(kSeriesTable, accessFor(take));
    if (!t) return SeriesResult::busy();
    t->selectTag(1);
    for (t->goTop(); !t->eof(); t->skip(1)) {
        if (seriesText(*t, "TIPDOC") != type) continue;
        if (wanted > 0 && seriesField(*t, "CODDOC") != wanted) continue;
        if (take) return takeAt(t);
        return SeriesResult::of(numberAt(*t));
    }
    return SeriesResult::none();
}

SeriesResult EMI_SELE(const QString& type, int row) {
    if (row > 0) {
        bool missing = false;
        data::Table t = seriesRowExclusive(row, missing);
        if (missing) return SeriesResult::none();
        if (!t) return SeriesResult::busy();
        return takeAt(t);
    }
    bool opened = false;
    const std::vector<SeriesChoice> choices = seriesOfType(type, opened);
    if (!opened && data::tableExists(kSeriesTable)) return SeriesResult::busy();
    if (choices.size() == 1) return SeriesResult::of(choices.front().number);
    const std::optional<std::size_t> chosen = pickSeries(choices);
    if (!chosen) return SeriesResult::none();
    return SeriesResult::of(choices[*chosen].number);
}

SeriesResult takeDecided(int row, const SeriesDecision& decide) {
    bool missing = false;
    data::Table t = seriesRowExclusive(row, missing);
    if (missing) return SeriesResult::none();
    if (!t) return SeriesResult::busy();
    const SeriesNumber n = numberAt(*t);
    // What the put-backs of saves stopped (or being put back) elsewhere would give this row again
    // (codes are unique): a row still holding what such a save wrote gets its earlier number
    // back, and so on down a chain of them.
    const xbase::Table& table = t->table();
    const int code = table.fieldIndex("CODDOC");
    const int inidoc = table.fieldIndex("INIDOC");
    auto numberIn = [&](const std::string& image) -> std::optional<qint64> {
        if (image.size() != table.header().recordSize || image[0] == '*') return std::nullopt;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
        if (std::llround(data::numberAt(table, bytes, code)) != n.code) return std::nullopt;
        return std::llround(data::numberAt(table, bytes, inidoc));
    };
    const data::JournaledRows journaled = data::journaledRows(table.path());
    qint64 backTo = n.number;
    for (std::size_t step = 0; step < journaled.stoppedWrites.size(); ++step) {
        std::optional<qint64> earlier;
        for (const auto& [before, after] : journaled.stoppedWrites)
            if (numberIn(after) == backTo) earlier = numberIn(before);
        if (!earlier || *earlier >= backTo) break;
        backTo = *earlier;
    }
    // A save stopped between its journal's record of the take and the write still holds the
    // number it took: the row shows the number before it, and writing what that save would
    // have written would let its put-back set the row back under a number given now. A save
    // whose put-back has begun may have given that number back already: it is free to take.
    SeriesNumber offered = n;
    for (std::size_t step = 0; step < journaled.unputBackWrites.size(); ++step) {
        std::optional<qint64> later;
        for (const auto& [before, after] : journaled.unputBackWrites)
            if (numberIn(before) == offered.number) later = numberIn(after);
        if (!later || *later <= offered.number) break;
        offered.number = *later;
    }
    const std::optional<qint64> next = decide(offered, backTo);
    if (next && *next != n.number && !writeNext(t, n.code, *next)) return SeriesResult::exhausted();
    return SeriesResult::of(n);
}

int NEMI_DAS() {
    if (!data::tableExists(kSeriesTable)) return 0;
    data::Table t(kSeriesTable);
    if (!t) return 0;
    int count = 0;
    for (t->goTop(); !t->eof(); t->skip(1))
        if (seriesText(*t, "TIPDOC") == QLatin1String("S")) ++count;
    return count;
}

int seriesOfLetter(const QString& letter) {
    if (!data::tableExists(kSeriesTable)) return 0;
    data::Table t(kSeriesTable);
    if (!t) return 0;
    const QString wanted = rt::alltrim(letter);
    t->selectTag(1);
    for (t->goTop(); !t->eof(); t->skip(1))
        if (rt::alltrim(seriesText(*t, "LETDOC")) == wanted)
            return static_cast<int>(seriesField(*t, "CODDOC"));
    return 0;
}

int EMI_DB() {
    return seriesModule().layout().create();
}

int EMI_IDX(const data::Progress& progress) {
    // The tags keep the names existing index files give them.
    const std::vector<QString>& keys = seriesModule().tags;
    const char* const names[] = {"CODDOC1", "DESDOC2", "TIPDOC3"};
    std::vector<data::NamedTag> tags;
    for (std::size_t i = 0; i < keys.size(); ++i)
        tags.push_back({QString::fromLatin1(names[i]), keys[i]});
    return data::rebuildIndex(kSeriesTable, tags, kSeriesTitle, progress);
}

void EMI_REPL(const QString& alias, const SeriesBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) seriesModule().repl(*a, buffer);
}

lists::BrwColumns seriesColumns() {
    auto code = [](const rt::WorkArea& r) {
        return rt::transformWhole(r.get(QStringLiteral("CODDOC")), QStringLiteral("9999")) +
               QLatin1Char(' ');
    };
    auto description = [](const rt::WorkArea& r) {
        return QLatin1Char(' ') + seriesText(r, "DESDOC");
    };
    auto next = [](const rt::WorkArea& r) {
        return rt::transformWhole(r.get(QStringLiteral("INIDOC")), rt::PC_COD) + QLatin1Char(' ');
    };
    auto letter = [](const rt::WorkArea& r) { return QLatin1Char(' ') + seriesText(r, "LETDOC"); };
    return {{QStringLiteral("Codice"), code, 10, true, 1, "CODDOC", QStringLiteral("9999")},
            {QStringLiteral("Descrizione"), description, 60, false, 2},
            {QStringLiteral("Progressivo"), next, 15, true, 0, "INIDOC", rt::PC_COD},
            {QStringLiteral("Lettera"), letter, 15, false, 0, "LETDOC"}};
}

void EMI_BRW() {
    qint64 rows = 0;
    if (data::tableExists(kSeriesTable)) {
        data::Table t(kSeriesTable);
        if (!t) return;
        rows = t->lastRec();
    }
    lists::openBrowseWindow(seriesSpec(rows));
}

void EMI_SRC(const lists::BrwContext& context, std::optional<QChar> key) {
    lists::BRW_SRC(context, key);
}

bool EMI_CHK(int code) {
    if (code < 1 || code > 99) return false;
    data::Table t(kSeriesTable);
    if (!t) return false;
    t->selectTag(1);
    t->seek(rt::Value(code), false);
    return t->eof();
}

void registerSeries() {
    lists::registerTableModule(seriesModule(), {.browse = [](const rt::Args&) { EMI_BRW(); }});
    data::registerIndexBuilder(QStringLiteral("EMI"),
                               [](const data::Progress& p) { return EMI_IDX(p); });
    lists::registerModule({.prefix = kSeriesPrefix, .get = EMI_GET});
    lists::registerBrwPrint(QStringLiteral("EMI_STA"), EMI_STA);
    lists::registerBrwSearch(QStringLiteral("EMI_SRC"), EMI_SRC);
    data::registerRowPutBack(kSeriesTable, seriesRowPutBack);
    rt::registerFunction(QStringLiteral("NEMI_DAS"),
                         [](const rt::Args&) { return rt::Value(NEMI_DAS()); });
    rt::registerFunction(QStringLiteral("EMI_LET"), [](const rt::Args& a) {
        return rt::Value(seriesOfLetter(a.empty() ? QString() : a[0].text()));
    });
}

}  // namespace tables
