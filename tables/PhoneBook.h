#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "lists/Brw.h"
#include "lists/TableModule.h"

// The office phone book: names with address, e-mail, web site, six labelled telephone numbers
// and free notes. Everything happens in one modal dialog, "Rubrica Telefonica": the names at
// the left, the entry the list stands on at the right on three read-only pages; entries are
// added, changed and deleted through a record dialog. Its table RUBTEL is made when the phone
// book first opens, not at start, together with the municipalities' table when that is
// missing (the address entry picks the town from it).
namespace tables {

inline const QString kPhoneBookTable = QStringLiteral("RUBTEL");
inline constexpr int kPhoneNumbers = 6;

// The record buffer of the entry dialog.
struct PhoneBuffer {
    QString ANOME, AVIA, ACITTA, APROV, ACAP, AEMAIL, AWEB;
    std::array<QString, kPhoneNumbers> ATIP, ATEL;  // ATIP1 … ATIP6, ATEL1 … ATEL6
    QString ANOTE;
};

// RUBTEL: twenty fields, NOTE a memo; tags NOMEUT1 on NOME and TELEFO2 on TEL1.
const lists::TableModule<PhoneBuffer>& phoneBookModule();

// The phone book's context: the older list's, with the folder of the details.
struct PhoneBookContext : lists::BRW_CTX {
    rt::Form* dialog = nullptr;
    // What the detail pages show: the current entry as RUB_INFO last read it.
    struct Details {
        QString name, address, town, email, web;
        std::array<QString, kPhoneNumbers> labels, numbers;
        QString notes;
    } details;
};
using PhoneBook = std::shared_ptr<PhoneBookContext>;

// Opens the phone book (modal; returns when it is closed).
void RUB_TEL();
// Creates and indexes COMUNI and RUBTEL when they are missing; no progress box.
void RUB_DBF();
// Shows the current entry on the detail pages.
void RUB_INFO(const PhoneBook& book);
// The entry dialog (modes 1 to 4); false on an empty list in modes 2 to 4.
bool RUB_GET(lists::RecordMode mode, const PhoneBook& book);
// The save: the older lists' protocol with the phone book's own messages.
bool RUB_REG(lists::RecordMode mode, const PhoneBook& book, const PhoneBuffer& buffer);
void RUB_REPL(const QString& alias, const PhoneBuffer& buffer);
// The keys of the list: true when the key was one of the phone book's.
bool RUB_KEY(const PhoneBook& book, int key, const QString& text = {});
// The right-click menu of the list.
std::vector<rt::FormMenuItem> RUB_POP(const PhoneBook& book);
// The search: a digit-led entry seeks the first telephone number (tag 2), anything else a
// name in capitals (tag 1); the tag chosen stays. false when cancelled.
bool RUB_SRC(const PhoneBook& book, std::optional<QChar> key = std::nullopt);
// The printed phone book, to the preview or to the printer.
void RUB_STA(const PhoneBook& book, bool preview);

// The lines of a memo wrapped at width characters, as the notes print: line ends kept, each
// paragraph broken at the last blank that fits; nothing for an empty memo.
QStringList memoLines(const QString& text, int width);
// Line n (1-based) of memoLines; empty beyond the last.
QString memoLine(const QString& text, int width, int n);

// Registers RUB_TEL and RUB_DBF by name (the menu item and the bar button call RUB_TEL).
void registerPhoneBook();

}  // namespace tables
