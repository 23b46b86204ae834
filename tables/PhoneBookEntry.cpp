#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "tables/PhoneBook.h"

namespace tables {

namespace {

constexpr int kEntryLabelWidth = 110;

void entryGeneral(lists::DialogFrame& frame, PhoneBuffer& b,
                  const std::function<bool()>& editable) {
    const lists::TableModule<PhoneBuffer>& m = phoneBookModule();
    rt::FormParent page = frame.parent(0);
    auto add = [&](double row, const char* label, QString& var, int px, const char* picture,
                   const char* field) {
        const int i =
            lists::SAYGET(row, QString::fromLatin1(label), kEntryLabelWidth, rt::bind(var), px,
                          page, QString::fromLatin1(picture), editable);
        frame.form().fields[static_cast<std::size_t>(i)].length = m.length(field);
    };
    add(1, "NOMINATIVO", b.ANOME, 330, "@!", "NOME");
    add(2, "INDIRIZZO", b.AVIA, 330, "", "VIA");
    // Town, province and postcode: the town is validated by the municipalities' picker,
    // which fills the other two.
    const std::size_t first = frame.form().fields.size();
    lists::GETCIT(3, rt::bind(b.ACITTA), rt::bind(b.APROV), rt::bind(b.ACAP), kEntryLabelWidth,
                  page, editable);
    const char* const townFields[] = {"CITTA", "PROV", "CAP"};
    for (std::size_t i = 0; i < 3 && first + i < frame.form().fields.size(); ++i)
        frame.form().fields[first + i].length = m.length(townFields[i]);
    // A name and a number make an entry: a town left empty is not looked up.
    if (first < frame.form().fields.size()) {
        rt::FormField& town = frame.form().fields[first];
        town.valid = [pick = town.valid, &b] { return rt::isBlank(b.ACITTA) || !pick || pick(); };
    }
    add(4, "E-MAIL", b.AEMAIL, 330, "", "EMAIL");
    add(5, "SITO WEB", b.AWEB, 330, "", "WEB");
}

void entryNumbers(lists::DialogFrame& frame, PhoneBuffer& b,
                  const std::function<bool()>& editable) {
    rt::FormParent page = frame.parent(1);
    for (std::size_t i = 0; i < kPhoneNumbers; ++i) {
        const double row = 1 + static_cast<double>(i);
        const QString n = QString::number(i + 1);
        auto field = [&](const QString& name, QString& var, double col, int width, int length) {
            rt::FormField f;
            f.page = page.page;
            f.label = name;
            f.row = lists::sayGetFieldRow(row);
            f.col = col;
            f.width = width;
            f.height = rt::GET_H;
            f.value = rt::bind(var);
            f.when = editable;
            f.length = length;
            page.form->addField(std::move(f));
        };
        field(QStringLiteral("TIP") + n, b.ATIP[i], 2, 96, 10);
        field(QStringLiteral("TEL") + n, b.ATEL[i], 16, 330, 40);
    }
}

void entryNotes(lists::DialogFrame& frame, PhoneBuffer& b, const std::function<bool()>& editable) {
    rt::FormField f;
    f.kind = rt::FormField::Kind::Memo;
    f.page = frame.parent(2).page;
    f.label = QStringLiteral("Annotazioni");
    f.row = 0.8;
    f.col = 2;
    f.width = 560;
    f.height = 170;
    f.value = rt::bind(b.ANOTE);
    f.when = editable;
    frame.form().addField(std::move(f));
}

}  // namespace

bool RUB_REG(lists::RecordMode mode, const PhoneBook& book, const PhoneBuffer& buffer) {
    if (!book) return false;
    // The older lists' protocol, without its messages: the phone book has its own.
    if (!lists::XBRW_REG(mode, book, phoneBookModule().writer(buffer), true)) return false;
    const QString text = mode == lists::RecordMode::New ? QStringLiteral("Nominativo Salvato !")
                         : mode == lists::RecordMode::Modify
                             ? QStringLiteral("Modifiche Salvate !")
                             : QStringLiteral("Nominativo Cancellato !");
    rt::ui().info(text, rt::PRG_TIT);
    return true;
}

bool RUB_GET(lists::RecordMode mode, const PhoneBook& book) {
    if (!book) return false;
    rt::WorkArea* area = rt::area(book->alias);
    if (!area) return false;
    PhoneBuffer b = phoneBookModule().blank();
    if (mode > lists::RecordMode::New) {
        if (area->eof()) return false;
        phoneBookModule().load(b, *area);
    }
    // No operator rights apply to the phone book: the mode stays as asked.
    const QString title = lists::GET_DES(mode) + QLatin1Char(' ') + book->plural;
    auto action = [mode, book, &b] { return RUB_REG(mode, book, b); };
    lists::DialogFrame frame =
        lists::DIALOG(80, 15, title, book->icon, QStringLiteral("RUB"),
                      {QStringLiteral(" Generale "), QStringLiteral(" Numeri di Telefono "),
                       QStringLiteral(" Annotazioni ")},
                      mode, lists::Context(book), action, action, action);
    auto editable = [mode] { return lists::edits(mode); };
    entryGeneral(frame, b, editable);
    entryNumbers(frame, b, editable);
    entryNotes(frame, b, editable);
    rt::showForm(frame.form());
    return true;
}

}  // namespace tables
