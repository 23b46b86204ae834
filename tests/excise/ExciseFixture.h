#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <memory>

#include "data/Drivers.h"
#include "data/Table.h"
#include "excise/movements/ExciseModule.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Registers.h"
#include "lists/ListFixture.h"
#include "lists/Modules.h"
#include "print/PrintFixture.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "support/FormDriver.h"
#include "support/RecordingFrame.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace test {

// A register as the tests write it into ACCISE.
struct RegisterRow {
    RegisterRow(QString c, QString p, QString d, QString l = "OLIMDA", QString prod = {},
                QString t = "M", QString u = {}, QString s = "S", int pos = 0)
        : code(c),
          proto(p),
          description(d),
          layout(l),
          product(prod),
          type(t),
          unit(u),
          stock(s),
          position(pos) {}
    QString code, proto, description, layout, product, type, unit, stock;
    int position;
};

// The product totals of ENERGIA by field name.
using Totals = QMap<QString, rt::Decimal>;

// The list tests' data folder and doubles, with every excise table created by GEN_DBF, the
// printer and preview doubles, and the start's pictures and layouts.
class ExciseTest : public ListTest {
  protected:
    ExciseTest() {
        printers.install();
        qputenv("TEMP", temp.path().toLocal8Bit());
        qunsetenv("TMP");
    }
    ~ExciseTest() override { qunsetenv("TEMP"); }

    void SetUp() override {
        ListTest::SetUp();
        rt::PC_COD = QStringLiteral("@E 999,999");
        rt::PC_QTA = QStringLiteral("@E 999999999.999");
        rt::PC_DEN = QStringLiteral("@E 9.9999");
        rt::AZI_X = {{"OLIMOP", "OLIMOP - Operatori Professionali"},
                     {"OLIMDA", "OLIMDA - Depositari Autorizzati"},
                     {"OLIMDC", "OLIMDC - Depositari Commerciali"},
                     {"OLLUDA", "OLLUDA - Oli Lubrificanti e Bitumi di Petrolio"}};
        excise::ACC_X.clear();
        excise::ACC_A.clear();
        data::clearRegistrations();
        excise::registerExcise();
        data::GEN_DBF();
        ui.clear();
    }
    void TearDown() override {
        ListTest::TearDown();
        excise::ACC_X.clear();
        excise::ACC_A.clear();
    }

    // Appends a row to a table of the data folder through a work area of its own.
    void appendRow(const QString& table, const std::vector<std::pair<QString, rt::Value>>& values) {
        data::Table t(table);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        for (const auto& [field, value] : values) t->put(field, value);
        t->commit();
        t->unlock();
    }

    void addRegister(const RegisterRow& r) {
        appendRow(excise::kRegisterTable, {{"CODACC", r.code},
                                           {"PROTO", r.proto},
                                           {"DESACC", r.description},
                                           {"CODTRK", r.layout},
                                           {"CODENE", r.product},
                                           {"TIPREG", r.type},
                                           {"UM", r.unit},
                                           {"STOCK", r.stock},
                                           {"CODPOS", r.position},
                                           {"ANNO", QStringLiteral("2024")},
                                           {"PROG", 1}});
    }

    void addProduct(const QString& code, const QString& unit = {},
                    const QString& description = QStringLiteral("GASOLIO")) {
        appendRow(QStringLiteral("ENERGIA"),
                  {{"CODENE", code}, {"DESENE", description}, {"UM", unit}});
    }

    Totals totals(const QString& product) {
        Totals out;
        data::Table t(QStringLiteral("ENERGIA"));
        t->selectTag(1);
        t->seek(rt::Value(product));
        if (t->eof() || rt::alltrim(t->get("CODENE").text()) != product) return out;
        for (const char* f :
             {"KGINI", "KGCAR", "KGSCA", "KGESI", "LTINI", "LTCAR", "LTSCA", "LTESI"})
            out[QString::fromLatin1(f)] = t->get(QString::fromLatin1(f)).number();
        return out;
    }

    // A movement buffer of register (code, proto) for product, as the warehouse fills it.
    static excise::MovementBuffer movement(const QString& kind, const rt::Date& date,
                                           const QString& product, rt::Decimal kg,
                                           rt::Decimal lt = {}, const QString& code = "IT00TEST",
                                           const QString& proto = "A1") {
        excise::MovementBuffer b;
        b.AMOV = kind;
        b.ADATAREG = date;
        b.ACODACC = code;
        b.APROTO = proto;
        b.ACODENE = product;
        b.AQTKG = kg;
        b.AQTLT = lt;
        return b;
    }

    // Saves a buffer silently as the warehouse does: MOVIME opened, the kind's context, the
    // kind's save. For modes 2 and 3 the row with this record number is made current.
    bool save(lists::RecordMode mode, excise::MovementBuffer& b, std::uint32_t recno = 0) {
        excise::registerMovementKeys();
        data::Table t(excise::kMovementTable);
        if (!t) return false;
        if (recno) t->goTo(recno);
        lists::Context c =
            excise::movementSaveContext(b.AMOV.trimmed().isEmpty() ? b.OMOV : b.AMOV, t.alias());
        return excise::MOV_REG(mode, c, true, b);
    }

    // Record numbers of MOVIME in the order of a tag.
    std::vector<std::uint32_t> rowsInTag(int tag) {
        std::vector<std::uint32_t> out;
        data::Table t(excise::kMovementTable);
        t->selectTag(tag);
        for (t->goTop(); !t->eof(); t->skip(1)) out.push_back(t->recno());
        return out;
    }

    static rt::Date day(int d, int m = 3, int y = 2024) { return rt::Date::fromYmd(y, m, d); }

    QTemporaryDir temp;
    print::RecordingPrinterSystem printers;
    RecordingPreview preview;
};

}  // namespace test
