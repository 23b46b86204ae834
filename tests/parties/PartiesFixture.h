#pragma once
#include <gtest/gtest.h>

#include "data/Drivers.h"
#include "data/Table.h"
#include "lists/ListFixture.h"
#include "lists/Modules.h"
#include "parties/Customers.h"
#include "parties/Suppliers.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

namespace test {

// A data folder with FORNITO and CLIENTI created by the start's drivers, and the doubles of
// the dialogs, pick lists and boxes.
class PartiesTest : public ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        rt::PC_COD = QStringLiteral("@E 999,999");
        data::clearRegistrations();
        parties::registerSuppliersAndCustomers();
        data::GEN_DBF();
        ui.clear();
    }

    void appendRow(const QString& table, const std::vector<std::pair<QString, rt::Value>>& values) {
        data::Table t(table);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append());
        for (const auto& [field, value] : values) t->put(field, value);
        t->commit();
        t->unlock();
    }

    void addSupplier(int code, const QString& name, const QString& vat = {},
                     const QString& fiscalCode = {}) {
        appendRow(parties::kSupplierTable, {{"CODFOR", code},
                                            {"DESFOR", name},
                                            {"PIVA", vat},
                                            {"CODFISC", fiscalCode},
                                            {"VIA", "VIA ROMA 1"},
                                            {"CITTA", "PARMA"},
                                            {"PROV", "PR"},
                                            {"CAP", "43100"}});
    }

    // The text of a field of the row of table with this code.
    QString stored(const QString& table, const QString& codeField, int code, const QString& field) {
        data::Table t(table);
        t->selectTag(1);
        t->seek(rt::Value(code), false);
        if (!t->found()) return QStringLiteral("<none>");
        return rt::rtrim(t->get(field).toString());
    }

    std::shared_ptr<lists::ListScreen> openList(const QString& action) {
        rt::callFunction(action);
        return frame.lastList();
    }
};

}  // namespace test
