// Data folders as workstations left them when they were killed in the middle of their saves,
// each with its JOURNAL folder: the program started on one puts every stopped save back, and
// the books read from the rows alone are whole.
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <map>
#include <set>
#include <tuple>

#include "data/DocumentSave.h"
#include "data/GuardedRun.h"
#include "data/TableCheck.h"
#include "excise/tables/Energy.h"
#include "sales/VoucherFixture.h"
#include "sales/notes/CreditNote.h"
#include "shell/Start.h"

namespace test {
namespace {

// A document as its rows name it: kind, number, letter, date, customer.
using DocumentKey = std::tuple<QString, long long, QString, QString, long long>;

DocumentKey keyOf(const rt::WorkArea& r, const QString& kind, const char* number,
                  const char* letter, const char* date) {
    return {kind, r.get(QString::fromLatin1(number)).number().toInt(),
            rt::alltrim(r.get(QString::fromLatin1(letter)).text()),
            QString::fromStdString(r.get(QString::fromLatin1(date)).date().dtos()),
            r.get(QStringLiteral("CODCLI")).number().toInt()};
}

std::string named(const DocumentKey& k) {
    return (std::get<0>(k) + QLatin1Char(' ') + QString::number(std::get<1>(k)) + QLatin1Char('/') +
            std::get<2>(k) + QStringLiteral(" del ") + std::get<3>(k) +
            QStringLiteral(" cliente ") + QString::number(std::get<4>(k)))
        .toStdString();
}

// Every live row of the table (none when the folder has no such table).
void eachRow(const QString& table, const std::function<void(rt::WorkArea&)>& take) {
    if (!data::tableExists(table)) return;
    data::Table t(table);
    ASSERT_TRUE(t) << table.toStdString();
    t->selectTag(0);
    t->forEach(take);
}

class StoppedFoldersTest : public VoucherTest {
  protected:
    // The folder of the archive in place of the test's own tables.
    void unpack(const char* archive) {
        rt::closeAllAreas();
        for (const QString& f : QDir().entryList({"*.DBF", "*.CDX", "*.FPT"}, QDir::Files))
            QFile::remove(f);
        const QString from =
            QStringLiteral(QUILMAR_SOURCE_DIR "/tests/sales/data/") + QLatin1String(archive);
        ASSERT_EQ(QProcess::execute(QStringLiteral("tar"),
                                    {"-xzf", from, "--strip-components=1", "-C", "."}),
                  0);
    }

    // The program's start chain on the folder, in a process of its own as a program started
    // there (what the start sets for the whole program stays with it): the boxes it showed.
    QStringList startTheProgram() {
        rt::closeAllAreas();
        int out[2];
        if (pipe(out) != 0) return {};
        const pid_t child = fork();
        if (child == 0) {
            close(out[0]);
            ui.clear();
            shell::PRG_INIT(QSize(1600, 1000));
            shell::loadRegisterList();
            const bool started = shell::PRG_START();
            QByteArray said;
            for (const auto& box : ui.boxes())
                if (box.kind != QLatin1String("boxmsg") && box.kind != QLatin1String("meter"))
                    said += box.text.toUtf8() + '\x1e';
            const bool written = ::write(out[1], said.constData(), said.size()) == said.size();
            _exit(started && written ? 0 : 1);
        }
        close(out[1]);
        QByteArray said;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
        close(out[0]);
        int status = -1;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        QStringList boxes = QString::fromUtf8(said).split(QChar(0x1e));
        boxes.removeAll(QString());
        return boxes;
    }

    // The books from the rows alone: every table verifies, every posting belongs to a stored
    // document and every document has all its postings, the counters equal their rows, and
    // no number is held twice.
    void expectBooksWhole() {
        expectTablesSettled();
        expectDocumentsWhole();
        expectCountersEqualRows();
        expectNoNumberHeldTwice();
    }

    // Every table verifies and no journal is left holding a save.
    void expectTablesSettled() {
        for (const QString& file : QDir().entryList({"*.DBF"}, QDir::Files)) {
            const QString table = file.chopped(4);
            data::Table t(table);
            EXPECT_EQ(t->table().verifyIndex(), "") << file.toStdString();
            EXPECT_EQ(data::indexProblem(t->table()), QString()) << file.toStdString();
        }
        for (const QFileInfo& j : QDir(QStringLiteral("JOURNAL")).entryInfoList({"*.JNL"}))
            EXPECT_EQ(j.size(), 0) << j.fileName().toStdString();
    }

    void expectDocumentsWhole() {
        std::map<DocumentKey, rt::Decimal> totals;  // invoices and notes, with their totals
        std::map<DocumentKey, long long> withdrawalOf;
        eachRow(sales::kInvoiceTable, [&](rt::WorkArea& r) {
            const DocumentKey k = keyOf(r, "F", "FATNUM", "FATLET", "FATDEL");
            totals[k] = r.get("TOTFAT").number();
            if (r.get("BUONUM").number().toInt() != 0)
                withdrawalOf[k] = r.get("BUONUM").number().toInt();
        });
        eachRow(sales::kCreditNoteTable, [&](rt::WorkArea& r) {
            totals[keyOf(r, "N", "NOTNUM", "NOTLET", "NOTDEL")] = r.get("TOTNOT").number();
        });
        std::map<DocumentKey, int> lines, ledgerRows;
        std::map<DocumentKey, rt::Decimal> ledger, due, issuedRows, issuedLines;
        auto belongs = [&totals](const DocumentKey& k, const char* what) {
            EXPECT_TRUE(totals.count(k)) << what << " di " << named(k);
        };
        eachRow(sales::kInvoiceLineTable, [&](rt::WorkArea& r) {
            const DocumentKey k = keyOf(r, "F", "FATNUM", "FATLET", "FATDEL");
            belongs(k, "riga");
            ++lines[k];
            if (!rt::alltrim(r.get("CODART").text()).isEmpty())
                issuedLines[k] += r.get("QT").number();
        });
        eachRow(sales::kCreditNoteLineTable, [&](rt::WorkArea& r) {
            const DocumentKey k = keyOf(r, "N", "NOTNUM", "NOTLET", "NOTDEL");
            belongs(k, "riga");
            ++lines[k];
        });
        eachRow(warehouse::kIssueTable, [&](rt::WorkArea& r) {
            const DocumentKey k =
                keyOf(r, rt::alltrim(r.get("DOCTIP").text()), "DOCNUM", "DOCLET", "DOCDEL");
            belongs(k, "scarico");
            issuedRows[k] += r.get("QT").number();
        });
        eachRow(accounts::kCustomerLedgerTable, [&](rt::WorkArea& r) {
            const DocumentKey k =
                keyOf(r, rt::alltrim(r.get("DOCTIPO").text()), "DOCNUM", "DOCLET", "DOCDEL");
            belongs(k, "movimento contabile");
            ++ledgerRows[k];
            ledger[k] += r.get("TOTDOC").number();
        });
        eachRow(accounts::kCustomerScheduleTable, [&](rt::WorkArea& r) {
            const DocumentKey k =
                keyOf(r, rt::alltrim(r.get("DOCTIP").text()), "DOCNUM", "DOCLET", "DOCDEL");
            belongs(k, "scadenza");
            due[k] += r.get("IMPORTO").number();
        });
        std::map<DocumentKey, int> withdrawals;
        eachRow(sales::kWithdrawalTable, [&](rt::WorkArea& r) {
            const DocumentKey k = keyOf(r, "F", "FATNUM", "FATLET", "FATDEL");
            belongs(k, "prelievo");
            ++withdrawals[k];
            EXPECT_EQ(withdrawalOf[k], r.get("BUONUM").number().toInt()) << named(k);
        });
        for (const auto& [k, total] : totals) {
            const bool note = std::get<0>(k) == QLatin1String("N");
            EXPECT_GT(lines[k], 0) << "righe di " << named(k);
            EXPECT_EQ(ledgerRows[k], 1) << "movimenti contabili di " << named(k);
            EXPECT_EQ(ledger[k], note ? -total : total) << named(k);
            EXPECT_EQ(due[k].abs(), total) << "scadenze di " << named(k);
            EXPECT_EQ(issuedRows[k], issuedLines[k]) << "scarichi di " << named(k);
            EXPECT_LE(withdrawals[k], 1) << "prelievi di " << named(k);
        }
    }

    void expectCountersEqualRows() {
        std::map<QString, rt::Decimal> issued;
        eachRow(warehouse::kIssueTable, [&](rt::WorkArea& r) {
            issued[rt::alltrim(r.get("CODART").text())] += r.get("QT").number();
        });
        eachRow(parties::kItemTable, [&](rt::WorkArea& r) {
            const QString code = rt::alltrim(r.get("CODART").text());
            EXPECT_EQ(r.get("SCAQT").number(), issued[code]) << code.toStdString();
        });
        std::map<QString, std::pair<rt::Decimal, rt::Decimal>> unloaded;  // kg, litres
        eachRow(excise::kMovementTable, [&](rt::WorkArea& r) {
            if (rt::alltrim(r.get("MOV").text()) != QLatin1String("S")) return;
            auto& u = unloaded[rt::alltrim(r.get("CODENE").text())];
            u.first += r.get("QTKG").number();
            u.second += r.get("QTLT").number();
        });
        eachRow(excise::kEnergyTable, [&](rt::WorkArea& r) {
            const auto& u = unloaded[rt::alltrim(r.get("CODENE").text())];
            EXPECT_EQ(r.get("KGSCA").number(), u.first);
            EXPECT_EQ(r.get("LTSCA").number(), u.second);
        });
        std::map<std::tuple<long long, QString, QString>, rt::Decimal> drawn;
        eachRow(sales::kWithdrawalTable, [&](rt::WorkArea& r) {
            drawn[{r.get("CODCLI").number().toInt(), rt::alltrim(r.get("CODPROT").text()),
                   rt::alltrim(r.get("CODART").text())}] += r.get("QTART").number();
        });
        eachRow(sales::kVoucherTable, [&](rt::WorkArea& r) {
            for (const char* slot : {"1", "2"}) {
                const auto k = std::make_tuple(
                    r.get("CODCLI").number().toInt(), rt::alltrim(r.get("CODPROT").text()),
                    rt::alltrim(r.get(QStringLiteral("CODART") + slot).text()));
                EXPECT_EQ(r.get(QStringLiteral("SCALT") + slot).number(), drawn[k]);
            }
        });
    }

    void expectNoNumberHeldTwice() {
        auto unique = [](const QString& table,
                         const std::function<std::string(rt::WorkArea&)>& key) {
            std::set<std::string> seen;
            eachRow(table, [&](rt::WorkArea& r) {
                const std::string k = key(r);
                EXPECT_TRUE(seen.insert(k).second) << table.toStdString() << " " << k;
            });
        };
        auto field = [](rt::WorkArea& r, const char* name) {
            return rt::alltrim(r.get(QString::fromLatin1(name)).toString()).toStdString();
        };
        unique(warehouse::kIssueTable, [&](rt::WorkArea& r) { return field(r, "IDREG"); });
        unique(excise::kMovementTable, [&](rt::WorkArea& r) { return field(r, "IDREG"); });
        unique(sales::kWithdrawalTable, [&](rt::WorkArea& r) {
            return field(r, "CODCLI") + "|" + field(r, "CODPROT") + "|" + field(r, "BUONUM");
        });
        unique(sales::kInvoiceTable, [&](rt::WorkArea& r) {
            return field(r, "FATNUM") + "/" + field(r, "FATLET") + " " +
                   std::to_string(r.get("FATDEL").date().year());
        });
        unique(sales::kCreditNoteTable, [&](rt::WorkArea& r) {
            return field(r, "NOTNUM") + "/" + field(r, "NOTLET") + " " +
                   std::to_string(r.get("NOTDEL").date().year());
        });
    }
};

// One workstation saving credit notes, killed after it appended the second due date and
// journaled its content, before the content reached the file: the blank row is the stopped
// save's, and goes with the rest of it; no other workstation is said to have written it.
TEST_F(StoppedFoldersTest, ANoteStoppedBeforeItsLastDueDateWasWritten) {
    unpack("stopped-note.tgz");
    const QStringList said = startTheProgram();
    ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
    EXPECT_TRUE(said[0].startsWith(QString::fromUtf8(
        "Il salvataggio di \"Nota di credito n. 654/C del 13-06-2024\" si era interrotto")))
        << said[0].toStdString();
    EXPECT_FALSE(said[0].contains("un'altra postazione")) << said[0].toStdString();
    expectBooksWhole();
}

// Two workstations saving withdrawals, both killed: the first while it wrote the index keys of
// the issue row of invoice 254, the second just after it took invoice number 265. Meanwhile
// the second had saved invoices 255 to 264, the first of them with the issue number of that
// row, which the half-written index did not show. The start puts both saves back: invoice 254
// goes with its row, and the issue number is held once.
TEST_F(StoppedFoldersTest, TwoWorkstationsStoppedWhileSavingWithdrawals) {
    unpack("stopped-withdrawals.tgz");
    // The folder as the kills left it lacks the first workstation's journal: the second, at
    // the start of its first save, took it for an empty one left behind in the moment between
    // its creation and its lock, and removed it, and the first went on journaling into the
    // removed file. A journal is now locked before anybody can take it for empty; here it is
    // as the first workstation wrote it.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QUILMAR_SOURCE_DIR
                                   "/tests/sales/data/stopped-withdrawals-first-journal.JNL"),
                    QStringLiteral("JOURNAL/vm-29771.JNL")));
    const QStringList said = startTheProgram();
    ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
    EXPECT_TRUE(said.join('\n').contains(
        QString::fromUtf8("\"Buono prelievo nuovo del 15-06-2024 del cliente 2\" si era "
                          "interrotto")));
    // The invoice number the first save took was taken again by the second.
    EXPECT_TRUE(said.join('\n').contains(QString::fromUtf8(
        "1 riga modificata nel frattempo da un'altra postazione è rimasta com'è (EMIDOC)")));
    expectBooksWhole();
    EXPECT_EQ(count(sales::kInvoiceTable,
                    [](rt::WorkArea& r) { return r.get("FATNUM").number().toInt() == 254; }),
              0);
}

// The same folder exactly as the kills left it, without the first workstation's journal: the
// start puts back the second's save, rebuilds the index the kill damaged and recounts, and the
// books are whole but for the issue number both workstations wrote before the start, which
// nothing left in the folder ties to the stopped save.
TEST_F(StoppedFoldersTest, TheWithdrawalsFolderAsLeftWithoutTheFirstJournal) {
    unpack("stopped-withdrawals.tgz");
    const QStringList said = startTheProgram();
    ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
    EXPECT_TRUE(said[0].startsWith(QString::fromUtf8(
        "Il salvataggio di \"Buono prelievo nuovo del 13-06-2024 del cliente 2\" si era "
        "interrotto")))
        << said[0].toStdString();
    EXPECT_TRUE(said[1].contains(QStringLiteral("SCARICO.CDX"))) << said[1].toStdString();
    expectTablesSettled();
    expectDocumentsWhole();
    expectCountersEqualRows();
    std::map<QString, int> held;
    eachRow(warehouse::kIssueTable,
            [&](rt::WorkArea& r) { ++held[rt::alltrim(r.get("IDREG").toString())]; });
    for (const auto& [number, times] : held)
        EXPECT_EQ(times, number == QLatin1String("333") ? 2 : 1) << number.toStdString();
}

}  // namespace
}  // namespace test
