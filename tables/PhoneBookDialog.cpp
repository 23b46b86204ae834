#include "data/Table.h"
#include "lists/Dialogs.h"
#include "lists/Specs.h"
#include "lists/TableModel.h"
#include "print/Rpt.h"
#include "print/WorkAreaSource.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "tables/PhoneBook.h"

namespace tables {

namespace {

const QString kBookTitle = QStringLiteral("Rubrica Telefonica");
constexpr rt::Rgb kBookBlue{0, 0, 128};

// The phone book's own font for its texts, its list and its details.
rt::FormFont bookFont() {
    return {QStringLiteral("Arial"), 18, true};
}

// A caption on a detail page at text row `row`.
void bookCaption(rt::FormParent parent, const QString& text, double row) {
    rt::FormLabel l;
    l.page = parent.page;
    l.text = text;
    l.row = lists::SAY_R(row);
    l.col = 1;
    l.height = rt::SAY_H;
    l.font = bookFont();
    parent.form->addLabel(l);
}

// A read-only value in dark blue at text row `row`; borderless for the labels of the numbers.
void bookValue(rt::FormParent parent, const QString& name, QString& value, double row, double col,
               int width, bool border = true) {
    rt::FormField f;
    f.page = parent.page;
    f.label = name;
    f.row = lists::sayGetFieldRow(row);
    f.col = col;
    f.width = width;
    f.height = rt::GET_H;
    f.value = rt::bind(value);
    f.readOnly = true;
    f.when = [] { return false; };
    f.color = kBookBlue;
    f.border = border;
    f.font = bookFont();
    parent.form->addField(std::move(f));
}

void addDetailPages(rt::Form& f, PhoneBookContext::Details& d) {
    constexpr double kValueCol = 13;
    constexpr int kValueWidth = 280;
    rt::FormParent phone = f.page(0);
    bookCaption(phone, QStringLiteral("Nominativo"), 0.5);
    bookValue(phone, QStringLiteral("Nominativo"), d.name, 0.5, kValueCol, kValueWidth);
    for (std::size_t i = 0; i < kPhoneNumbers; ++i) {
        const double row = 2.2 + 2.6 * static_cast<double>(i);
        const QString n = QString::number(i + 1);
        bookValue(phone, QStringLiteral("TIP") + n, d.labels[i], row, 1, 100, false);
        bookValue(phone, QStringLiteral("TEL") + n, d.numbers[i], row + 1.1, 1, 390);
    }
    rt::FormParent detail = f.page(1);
    const char* const captions[] = {"Nominativo", "Indirizzo", "Città", "e-mail", "sito web"};
    QString* values[] = {&d.name, &d.address, &d.town, &d.email, &d.web};
    for (int i = 0; i < 5; ++i) {
        const double row = 0.5 + 2.0 * i;
        bookCaption(detail, QString::fromUtf8(captions[i]), row);
        bookValue(detail, QString::fromUtf8(captions[i]), *values[i], row, kValueCol, kValueWidth);
    }
    rt::FormField notes;
    notes.kind = rt::FormField::Kind::Memo;
    notes.page = 2;
    notes.label = QStringLiteral("Annotazioni");
    notes.row = 0.6;
    notes.col = 1;
    notes.width = 390;
    notes.height = 320;
    notes.value = rt::bind(d.notes);
    notes.readOnly = true;
    notes.color = kBookBlue;
    notes.font = bookFont();
    f.addField(std::move(notes));
}

std::shared_ptr<rt::Grid> bookGrid(const QString& alias) {
    lists::Columns columns{
        {QStringLiteral("Nominativo"), QStringLiteral("NOME"), 100, false, 1, {}}};
    return std::make_shared<rt::Grid>(
        std::make_shared<lists::TableListModel>(alias, columns, QStringLiteral("RUB_")));
}

bool phoneSearchKey(int key, const QString& text) {
    if (text.size() != 1) return false;
    const QChar c = text.front();
    const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    (void)key;
    return letter || digit;
}

std::optional<lists::RecordMode> phoneRecordKey(int key) {
    switch (key) {
        case Qt::Key_F1:
        case Qt::Key_Insert:
            return lists::RecordMode::New;
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return lists::RecordMode::Modify;
        case Qt::Key_F3:
        case Qt::Key_Delete:
            return lists::RecordMode::Delete;
        case Qt::Key_F4:
        case Qt::Key_Space:
            return lists::RecordMode::View;
        default:
            return std::nullopt;
    }
}

// Three lines per entry in each column, and an empty line under them.
print::ValueCb bookLine(const QString& alias, std::function<QString(const rt::WorkArea&)> text) {
    return print::ValueCb([alias, text = std::move(text)] {
        rt::WorkArea* a = rt::area(alias);
        return rt::Value(a && !a->eof() ? text(*a) : QString());
    });
}

QString bookField(const rt::WorkArea& a, const char* name) {
    return rt::rtrim(a.get(QString::fromLatin1(name)).text());
}

void addBookColumn(const QString& alias, const QString& header, int size,
                   std::vector<std::function<QString(const rt::WorkArea&)>> lines) {
    print::ColumnSpec col;
    col.title = {print::TextCb(header)};
    for (auto& line : lines) col.data.push_back(bookLine(alias, std::move(line)));
    col.data.push_back(print::ValueCb([] { return rt::Value(QString()); }));
    col.size = size;
    col.align = QStringLiteral("LEFT");
    // Names, addresses, numbers and notes: a line longer than the column goes on under it.
    col.wrap = true;
    print::RPTADDCOLUMN(col);
}

}  // namespace

void RUB_INFO(const PhoneBook& book) {
    if (!book) return;
    PhoneBookContext::Details& d = book->details;
    d = {};
    rt::WorkArea* a = rt::area(book->alias);
    if (a && !a->eof()) {
        d.name = bookField(*a, "NOME");
        d.address = bookField(*a, "VIA");
        d.town = bookField(*a, "CITTA");
        d.email = bookField(*a, "EMAIL");
        d.web = bookField(*a, "WEB");
        for (std::size_t i = 0; i < kPhoneNumbers; ++i) {
            const QString n = QString::number(i + 1);
            d.labels[i] = rt::rtrim(a->get(QStringLiteral("TIP") + n).text());
            d.numbers[i] = rt::rtrim(a->get(QStringLiteral("TEL") + n).text());
        }
        d.notes = a->get(QStringLiteral("NOTE")).text();
    }
    if (book->dialog) book->dialog->refresh();
}

bool RUB_KEY(const PhoneBook& book, int key, const QString& text) {
    if (!book) return false;
    bool used = true;
    if (std::optional<lists::RecordMode> mode = phoneRecordKey(key))
        RUB_GET(*mode, book);
    else if (key == Qt::Key_F8)
        RUB_SRC(book);
    else if (phoneSearchKey(key, text))
        RUB_SRC(book, text.front());
    else
        used = false;  // F5 and F6 too: printing is in the right-click menu
    if (used) RUB_INFO(book);
    return used;
}

std::vector<rt::FormMenuItem> RUB_POP(const PhoneBook& book) {
    std::weak_ptr<PhoneBookContext> weak = book;
    // Every item shows the entry the list stands on afterwards.
    auto item = [weak](const char* text, const char* bitmap,
                       std::function<void(const PhoneBook&)> run) {
        return rt::FormMenuItem{QString::fromUtf8(text), QString::fromLatin1(bitmap),
                                [weak, run = std::move(run)] {
                                    PhoneBook b = weak.lock();
                                    if (!b) return;
                                    run(b);
                                    RUB_INFO(b);
                                }};
    };
    auto mode = [](lists::RecordMode m) { return [m](const PhoneBook& b) { RUB_GET(m, b); }; };
    return {item("&Nuovo\tF1", "XBINS_MEN", mode(lists::RecordMode::New)),
            item("&Modifica\tF2", "XBMOD_MEN", mode(lists::RecordMode::Modify)),
            item("&Cancella\tF3", "XBCAN_MEN", mode(lists::RecordMode::Delete)),
            item("M&ostra\tF4", "XBVIS_MEN", mode(lists::RecordMode::View)),
            {},
            item("&Anteprima\tF5", "XBANT_MEN", [](const PhoneBook& b) { RUB_STA(b, true); }),
            item("&Stampa\tF6", "XBSTA_MEN", [](const PhoneBook& b) { RUB_STA(b, false); }),
            {},
            item("&Ricerca\tF8", "XBSRC_MEN", [](const PhoneBook& b) { RUB_SRC(b); }),
            {},
            item("&Informazioni", "XINFO_MEN",
                 [](const PhoneBook&) { rt::callFunction(QStringLiteral("PRG_INFO")); }),
            {},
            item("Chi&udi\tALT+F4", "XBEND_MEN", [](const PhoneBook& b) {
                if (b->dialog) b->dialog->close(0);
            })};
}

bool RUB_SRC(const PhoneBook& book, std::optional<QChar> key) {
    if (!book) return false;
    QString entry(30, QLatin1Char(' '));
    if (key) entry = QString(*key) + QString(29, QLatin1Char(' '));
    if (!lists::MSGCERCA(QStringLiteral("Ricerca Nominativo"),
                         QStringLiteral("Nominativo da ricercare:"), entry,
                         QStringLiteral("RUB_GET")))
        return false;
    rt::WorkArea* a = rt::area(book->alias);
    if (!a) return false;
    const QString text = rt::alltrim(entry);
    // A number looks for the first telephone number, anything else for a name.
    if (!lists::valNumber(text).isZero()) {
        a->selectTag(2);
        lists::seekValue(book->alias, rt::Value(text));
    } else {
        a->selectTag(1);
        lists::seekValue(book->alias, rt::Value(text.toUpper()));
    }
    if (a->eof()) a->goBottom();
    book->refreshGrid();
    return true;
}

void RUB_STA(const PhoneBook& book, bool preview) {
    (void)book;
    // A second work area in name order: the list keeps its own order and row.
    data::Table t(kPhoneBookTable);
    if (!t) return;
    t->selectTag(1);
    t->goTop();
    const QString alias = t.alias();

    print::TReport::Spec spec;
    spec.title = {print::TextCb(kBookTitle)};
    print::dateAndPageLines(spec, 3);
    spec.toPrinter = !preview;
    spec.preview = preview;
    spec.name = kBookTitle;
    print::RPTBEGIN(spec);
    addBookColumn(alias, QStringLiteral("Nominativo"), 30,
                  {[](const rt::WorkArea& a) { return bookField(a, "NOME"); },
                   [](const rt::WorkArea& a) { return bookField(a, "VIA"); },
                   [](const rt::WorkArea& a) { return bookField(a, "CITTA"); }});
    auto numbers = [](int first) {
        return [first](const rt::WorkArea& a) {
            const QString n1 = QString::number(first), n2 = QString::number(first + 1);
            return rt::rtrim(a.get(QStringLiteral("TEL") + n1).text() + QLatin1Char(' ') +
                             a.get(QStringLiteral("TEL") + n2).text());
        };
    };
    addBookColumn(alias, QStringLiteral("Numeri di Telefono"), 60,
                  {numbers(1), numbers(3), numbers(5)});
    auto notes = [](int n) {
        return [n](const rt::WorkArea& a) {
            return memoLine(a.get(QStringLiteral("NOTE")).text(), 79, n);
        };
    };
    addBookColumn(alias, QStringLiteral("Annotazioni"), 25, {notes(1), notes(2), notes(3)});
    std::unique_ptr<print::TXReport> report = print::RPTEND();
    if (!report || !report->hasDevice()) return;
    report->lPageTotal = false;
    report->source = std::make_shared<print::WorkAreaSource>(t->number());
    report->source->goTop();
    report->CellView();
    report->Activate();
}

void RUB_TEL() {
    RUB_DBF();
    data::Table table(kPhoneBookTable);
    if (!table) return;
    table->selectTag(1);
    table->goTop();

    auto book = std::make_shared<PhoneBookContext>();
    book->alias = table.alias();
    book->icon = QStringLiteral("RUB_ICO");
    book->prefix = QStringLiteral("RUB_");
    book->printFunction = QStringLiteral("RUB_STA");
    book->searchFunction = QStringLiteral("RUB_SRC");
    book->singular = kBookTitle;
    book->plural = kBookTitle;
    book->fontPixels = 18;
    book->grid = bookGrid(book->alias);

    rt::Form f;
    f.title = kBookTitle;
    f.icon = QStringLiteral("RUB_ICO");
    f.font = bookFont();
    f.width = 100;
    f.height = 29;
    f.pages = {QStringLiteral(" Telefono "), QStringLiteral(" Dettaglio "),
               QStringLiteral(" Annotazioni ")};
    f.folder = {0.5, 45, 28, 99};
    book->dialog = &f;

    std::weak_ptr<PhoneBookContext> weak = book;
    rt::FormGrid list;
    list.grid = book->grid;
    list.row = 0.5;
    list.col = 1;
    list.width = 340;
    list.height = 390;
    list.fontPixels = 18;
    list.onKey = [weak](int key, const QString& text) { return RUB_KEY(weak.lock(), key, text); };
    list.onDoubleClick = [weak] {
        PhoneBook b = weak.lock();
        RUB_GET(lists::RecordMode::Modify, b);
        RUB_INFO(b);
    };
    list.menu = [weak] { return RUB_POP(weak.lock()); };
    f.addGrid(std::move(list));
    addDetailPages(f, book->details);
    // The details stay empty until the list moves, a key is handled or the menu is used.
    book->grid->setOnRowChange([weak] { RUB_INFO(weak.lock()); });

    rt::showForm(f);
    book->grid->setOnRowChange({});
    book->dialog = nullptr;
}

}  // namespace tables
