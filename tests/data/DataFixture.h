#pragma once
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "data/TableAccess.h"
#include "runtime/Failure.h"
#include "runtime/WorkArea.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "xbase/Table.h"

namespace data::test {

// A data folder as the working folder, the scripted Ui, and every area closed at the end.
class DataTest : public ::testing::Test {
  protected:
    void TearDown() override {
        rt::closeAllAreas();
        rt::setFailureHandler(nullptr);
    }

    // Creates NAME.DBF with a code and a name and fills it (exclusive, no index).
    void makeTable(const char* name, const std::vector<std::string>& names,
                   const std::vector<int>& deleted = {}) {
        xbase::createDbf(name, {{"CODICE", 'N', 6, 0}, {"NOME", 'C', 20, 0}});
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(name, o);
        for (std::size_t i = 0; i < names.size(); ++i) {
            t->append();
            t->setNumber(0, static_cast<double>(i + 1));
            t->setFieldBytes(1, names[i]);
        }
        for (int r : deleted) {
            t->goTo(static_cast<std::uint32_t>(r));
            t->deleteRow();
        }
        t->close();
    }

    static QByteArray bytes(const QString& file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    ::test::TempDir dir;
    ::test::ScriptedUi ui;
};

}  // namespace data::test
