#pragma once
#include <map>

#include "excise/ExciseFixture.h"
#include "parties/Items.h"
#include "runtime/Decimal.h"
#include "warehouse/OpeningStock.h"
#include "warehouse/StockPosting.h"
#include "warehouse/WarehouseModule.h"

namespace test {

// An item as the tests write it into ARTICOLI: its unit and, when register is not blank, its
// register link with the causals and document types of its lines.
struct ItemRow {
    QString code;
    QString unit = QStringLiteral("LT");
    QString register_ = {};
    QString proto = QStringLiteral("A1");
    QString product = QStringLiteral("GASOLIO");
    int loadCausal = 1, unloadCausal = 2;
    QString loadDocType = QStringLiteral("DAA"), unloadDocType = QStringLiteral("FAT");
};

// The excise data folder with the items, the opening stock and a stand-in for the lookup of a
// party's excise number or VAT number.
class WarehouseTest : public ExciseTest {
  protected:
    void SetUp() override {
        ExciseTest::SetUp();
        warehouse::registerWarehouse();
        // Known to the start's drivers, as in the program: a damaged index of it is rebuilt.
        parties::registerItemTable();
        parties::ART_DB();
        parties::ART_IDX();
        warehouse::RIM_DB();
        warehouse::RIM_IDX();
        rt::registerFunction("SRC_DES", [](const rt::Args& a) {
            const QString kind = a.size() > 0 ? a[0].text() : QString();
            const long long code = a.size() > 1 ? a[1].number().toInt() : 0;
            return rt::Value((kind == "C" ? QStringLiteral("IT00ACC") : QStringLiteral("PIVA")) +
                             QString::number(code));
        });
        ui.clear();
    }
    void TearDown() override {
        rt::unregisterFunction("SRC_DES");
        ExciseTest::TearDown();
    }

    void addItem(const ItemRow& r) {
        appendRow(parties::kItemTable, {{"CODART", r.code},
                                        {"DESART", r.code},
                                        {"UM", r.unit},
                                        {"CODACC", r.register_},
                                        {"PROTO", r.register_.isEmpty() ? QString() : r.proto},
                                        {"TIPREG", QStringLiteral("M")},
                                        {"ANNO", QStringLiteral("2024")},
                                        {"CODENE", r.product},
                                        {"CAUCAR", r.loadCausal},
                                        {"TDCCAR", r.loadDocType},
                                        {"CAUSCA", r.unloadCausal},
                                        {"TDCSCA", r.unloadDocType}});
    }

    // The item's field as it is stored.
    rt::Value item(const QString& code, const QString& field) {
        data::Table t(parties::kItemTable);
        t->selectTag(1);
        t->seek(rt::Value(code));
        if (t->eof() || rt::alltrim(t->get("CODART").text()) != code) return {};
        return t->get(field);
    }
    rt::Decimal counter(const QString& code, const QString& field) {
        return item(code, field).number();
    }

    // An opening-stock row as the row dialog saves it, before its "I+".
    void addOpening(long long idreg, const QString& code, rt::Decimal qty, rt::Decimal kg,
                    rt::Decimal lt, rt::Decimal d15 = {}, rt::Decimal dam = {}) {
        appendRow(warehouse::kOpeningStockTable, {{"IDREG", rt::Value(idreg)},
                                                  {"CODART", code},
                                                  {"QT", qty},
                                                  {"DASKG", kg},
                                                  {"DASLT", lt},
                                                  {"DENSITA", d15},
                                                  {"DENSLA", dam}});
    }
    // Deletes the opening-stock row, before its "I-".
    void removeOpening(long long idreg) {
        data::Table t(warehouse::kOpeningStockTable);
        t->selectTag(3);
        t->seek(rt::Value(idreg));
        ASSERT_FALSE(t->eof());
        ASSERT_TRUE(t->lock());
        t->deleteRow();
        t->commit();
        t->unlock();
    }

    // The register lines by field, keyed by IDREG.
    struct Line {
        QString kind, code, proto, unit, number, destination, docType, idreg;
        int causal = 0, counterpart = 0;
        rt::Date date, docDate;
        rt::Decimal qtla, kg, lt, dens15, densAmb;
    };
    std::vector<Line> lines() {
        std::vector<Line> out;
        data::Table t(excise::kMovementTable);
        t->forEach([&](rt::WorkArea& r) {
            auto s = [&r](const char* f) { return rt::alltrim(r.get(f).text()); };
            auto n = [&r](const char* f) { return r.get(f).number(); };
            out.push_back({s("MOV"), s("CODACC"), s("PROTO"), s("UM"), s("NUMDOC"), s("DESTINA"),
                           s("CODTDC"), s("IDREG"), static_cast<int>(n("CODCAU").toInt()),
                           static_cast<int>(n("CODNOM").toInt()), r.get("DATAREG").date(),
                           r.get("DATDOC").date(), n("QTLA"), n("QTKG"), n("QTLT"), n("DENSITA"),
                           n("DENSLA")});
        });
        return out;
    }
    std::optional<Line> line(const QString& idreg) {
        for (const Line& l : lines())
            if (l.idreg == idreg) return l;
        return std::nullopt;
    }

    static warehouse::Posting posting(const char* op, const QString& code, rt::Decimal qty,
                                      long long idreg = 0) {
        warehouse::Posting p;
        p.op = QString::fromLatin1(op);
        p.code = code;
        p.qty = qty;
        p.idreg = idreg;
        return p;
    }
    // A posting with the energy quantity of its row.
    static warehouse::Posting posting(const char* op, const QString& code, rt::Decimal qty,
                                      long long idreg, rt::Decimal kg, rt::Decimal lt,
                                      rt::Decimal d15 = {}, rt::Decimal dam = {}) {
        warehouse::Posting p = posting(op, code, qty, idreg);
        p.kg = kg;
        p.lt15 = lt;
        p.dens15 = d15;
        p.densAmb = dam;
        return p;
    }
};

// A register kept in litres and one kept in kilograms with their products, an item on each
// and an item in pieces with no register.
class TwoRegistersTest : public WarehouseTest {
  protected:
    void SetUp() override {
        WarehouseTest::SetUp();
        addRegister({"IT00LT", "A1", "DEPOSITO GASOLIO", "OLIMDA", "GASOLIO", "M", "LT"});
        addRegister({"IT00KG", "A1", "DEPOSITO GPL", "OLIMDA", "GPL", "M", "KG"});
        addProduct("GASOLIO", "LT");
        addProduct("GPL", "KG", "GPL");
        excise::LOAD_INIT();
        addItem({"GAS", "LT", "IT00LT"});
        addItem({"GPL", "LT", "IT00KG", "A1", "GPL"});
        addItem({"OLIO", "PZ"});
        ui.clear();
    }
};

}  // namespace test
