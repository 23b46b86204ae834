#include "tables/PhoneBook.h"

#include <QFile>

#include "data/Table.h"
#include "data/TableAccess.h"
#include "lists/Specs.h"
#include "lists/TableModel.h"
#include "parties/Municipalities.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"

namespace tables {

namespace {

const QString kPhoneBookTitle = QStringLiteral("Rubrica Telefonica");

lists::Member<PhoneBuffer> numberMember(std::array<QString, kPhoneNumbers> PhoneBuffer::*array,
                                        std::size_t i) {
    return lists::Member<PhoneBuffer>(
        [array, i](PhoneBuffer& b) { return rt::bind((b.*array)[i]); });
}

lists::TableModule<PhoneBuffer> declarePhoneBook() {
    using B = PhoneBuffer;
    lists::TableModule<B> m{QStringLiteral("RUB"),
                            kPhoneBookTable,
                            kPhoneBookTitle,
                            {{"NOME", 'C', 40, 0, &B::ANOME},
                             {"VIA", 'C', 40, 0, &B::AVIA},
                             {"CITTA", 'C', 30, 0, &B::ACITTA},
                             {"PROV", 'C', 2, 0, &B::APROV},
                             {"CAP", 'C', 5, 0, &B::ACAP},
                             {"EMAIL", 'C', 40, 0, &B::AEMAIL},
                             {"WEB", 'C', 40, 0, &B::AWEB}},
                            {"NOME", "TEL1"}};
    // The names of the twelve number fields must outlive the declaration.
    static const char* const kTip[] = {"TIP1", "TIP2", "TIP3", "TIP4", "TIP5", "TIP6"};
    static const char* const kTel[] = {"TEL1", "TEL2", "TEL3", "TEL4", "TEL5", "TEL6"};
    for (std::size_t i = 0; i < kPhoneNumbers; ++i) {
        m.fields.push_back({kTip[i], 'C', 10, 0, numberMember(&B::ATIP, i)});
        m.fields.push_back({kTel[i], 'C', 40, 0, numberMember(&B::ATEL, i)});
    }
    m.fields.push_back({"NOTE", 'M', 10, 0, &B::ANOTE});
    return m;
}

// A table made without the progress box of the start: the phone book makes its tables when
// it opens. An index file of an older table of that name no longer belongs to it: its bytes
// are kept aside, as those of the older memo file, and the user is told where.
void createPhoneTableQuietly(const data::TableLayout& layout) {
    data::createMissingTable(layout.name, layout.fields, layout.title);
    const QStringList notes = data::takeMissingTables().notes;
    if (!notes.isEmpty()) rt::ui().info(notes.join(QLatin1Char('\n')), kPhoneBookTitle);
}

std::vector<data::NamedTag> phoneNamedTags(const std::vector<QString>& keys,
                                           std::initializer_list<const char*> names) {
    std::vector<data::NamedTag> tags;
    std::size_t i = 0;
    for (const char* name : names) {
        if (i >= keys.size()) break;
        tags.push_back({QString::fromLatin1(name), keys[i++]});
    }
    return tags;
}

}  // namespace

const lists::TableModule<PhoneBuffer>& phoneBookModule() {
    static const lists::TableModule<PhoneBuffer> module = declarePhoneBook();
    return module;
}

void RUB_REPL(const QString& alias, const PhoneBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) phoneBookModule().repl(*a, buffer);
}

void RUB_DBF() {
    // The municipalities keep the keys of their own module, tag by tag, under the names this
    // index file has always given them.
    const data::TableLayout towns = parties::municipalityLayout();
    if (!data::tableExists(towns.name)) createPhoneTableQuietly(towns);
    if (!QFile::exists(data::indexFileOf(towns.name)))
        data::rebuildIndex(
            towns.name,
            phoneNamedTags(towns.tags, {"CODICE1", "COMUNE2", "PROVTG3", "CAPTAG4", "NONPRV5",
                                        "REGION6", "CODCOM7", "CODPRV8", "CODREG9"}),
            towns.title);
    const data::TableLayout book = phoneBookModule().layout();
    if (!data::tableExists(book.name)) createPhoneTableQuietly(book);
    if (!QFile::exists(data::indexFileOf(book.name)))
        data::rebuildIndex(book.name, phoneNamedTags(book.tags, {"NOMEUT1", "TELEFO2"}),
                           book.title);
}

QStringList memoLines(const QString& text, int width) {
    QStringList lines;
    if (width <= 0) return lines;
    // Hard line ends first, then each paragraph wrapped at the last blank that fits; a word
    // longer than the line is cut.
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : normal.split(QLatin1Char('\n'))) {
        QString rest = paragraph;
        do {
            QString piece;
            if (rest.size() <= width) {
                piece = rest;
                rest.clear();
            } else {
                int cut = rest.lastIndexOf(QLatin1Char(' '), width);
                if (cut <= 0) cut = width;
                piece = rest.left(cut);
                rest = rest.mid(cut);
                if (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
            }
            lines << rt::rtrim(piece);
        } while (!rest.isEmpty());
    }
    // The line end that closes a memo opens no line of its own.
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString memoLine(const QString& text, int width, int n) {
    if (n <= 0) return {};
    const QStringList lines = memoLines(text, width);
    return n <= lines.size() ? lines[n - 1] : QString();
}

void registerPhoneBook() {
    rt::registerFunction(QStringLiteral("RUB_TEL"), [](const rt::Args&) {
        RUB_TEL();
        return rt::Value(true);
    });
    rt::registerFunction(QStringLiteral("RUB_DBF"), [](const rt::Args&) {
        RUB_DBF();
        return rt::Value(true);
    });
}

}  // namespace tables
