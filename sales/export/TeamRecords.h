#pragma once
#include <QString>
#include <array>
#include <string>

#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "runtime/Value.h"

// The records of the accounting package's import file "TRAF2000": one fixed-width record of
// 6999 characters and CR LF per invoice or customer receipt, in code page 850. Everything here
// works on values already collected, so a record is built and checked without any table.
namespace sales {

inline constexpr int kTeamRecordWidth = 6999;
inline constexpr int kTeamRecordBytes = kTeamRecordWidth + 2;  // CR LF

// A number as a whole number right-aligned in width, blank-filled ("    0" in 5). A text (the
// export VAT code) is written left-aligned instead, blank-filled and cut to the width. A
// number wider than its field is written as asterisks: never a cut figure.
QString TEM_N(const rt::Value& value, int width);
// A text trimmed, cut to the width, in capitals (of code page 850: a letter whose capital the
// page lacks stays as it is, so the width never changes), every tab, full stop and degree
// sign made a blank, trimmed again and blank-filled to the width.
QString TEM_C(const QString& text, int width);
// DDMMYYYY; eight blanks for an empty date.
QString TEM_D(const rt::Date& date);
// An amount in hundredths without separator, at least three digits ("050", "000", "-550"),
// right-aligned in width; asterisks when it does not fit.
QString TEM_I(const rt::Decimal& amount, int width);
// The export VAT code of a VAT code: its VAT list entry's export code, trimmed, or the code's
// number as text when the list does not hold it.
QString TEM_IVA(int code);

// The document number text: the number without blanks, then "/" and the trimmed letter when
// the letter is not blank.
QString teamDocumentNumber(long long number, const QString& letter);

// The letters of code page 850 in capitals where the page has the capital.
QString upperCp850(const QString& text);

// A customer as the records name it.
struct TeamCustomer {
    int code = 0;
    QString name, name2, street, town, province, postcode, vatNumber, taxCode;
};

// One VAT bucket of an invoice; code 0: not used.
struct TeamBucket {
    int code = 0;
    QString exportCode;  // TEM_IVA of the code, looked up when collected
    rt::Decimal taxable, vat;
};

struct TeamInvoice {
    rt::Date date;
    int customer = 0;
    QString number;  // the document number text
    rt::Decimal total;
    std::array<TeamBucket, 4> buckets;
};

struct TeamReceipt {
    rt::Date registered, documentDate;
    int customer = 0;
    QString number;  // the document number text
    rt::Decimal amount;
};

// The accounts and causals of the records, from the settings, each trimmed.
struct TeamAccounts {
    QString invoiceCausal = QStringLiteral("V01");
    QString receiptCausal = QStringLiteral("I07");
    QString revenue = QStringLiteral("510111");
    QString customer = QStringLiteral("110101");
    QString cash = QStringLiteral("150501");
    // Read afresh from the settings file over these defaults.
    static TeamAccounts read();
};

// The records without their CR LF, kTeamRecordWidth characters each.
QString teamInvoiceRecord(const TeamInvoice& invoice, const TeamCustomer& customer,
                          const TeamAccounts& accounts);
QString teamReceiptRecord(const TeamReceipt& receipt, const TeamCustomer& customer,
                          const TeamAccounts& accounts);
// The record in code page 850 with its CR LF; empty when it is not kTeamRecordBytes long.
std::string teamRecordBytes(const QString& record);

}  // namespace sales
