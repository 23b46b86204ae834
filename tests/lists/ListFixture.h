#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lists/ListScreen.h"
#include "lists/Modules.h"
#include "lists/PickList.h"
#include "runtime/Cp850.h"
#include "runtime/Globals.h"
#include "runtime/ListModel.h"
#include "runtime/RegistryScope.h"
#include "runtime/WorkArea.h"
#include "support/FormDriver.h"
#include "support/KeptPictures.h"
#include "support/RecordingFrame.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "xbase/Dbf.h"
#include "xbase/Table.h"

namespace test {

// The headless pick-list host: each list shown takes the next script, which acts on it as
// a user would; a list shown with no script is closed without a choice.
class PickDriver : public lists::PickHost {
  public:
    using Script = std::function<void(lists::PickList&)>;
    PickDriver() : previous_(lists::pickHost()) { lists::setPickHost(this); }
    ~PickDriver() override { lists::setPickHost(previous_); }
    void then(Script s) { scripts_.push_back(std::move(s)); }
    void exec(lists::PickList& list) override {
        titles << list.windowTitle();
        bool open = true;
        list.setCloser([&open] { open = false; });
        if (!scripts_.empty()) {
            Script s = std::move(scripts_.front());
            scripts_.pop_front();
            s(list);
        }
        if (open) list.closeWindow();
        list.setCloser({});
    }
    QStringList titles;
    int pending() const { return static_cast<int>(scripts_.size()); }

  private:
    std::deque<Script> scripts_;
    lists::PickHost* previous_;
};

// A module whose record dialog only records how it was called.
inline lists::Module recordingModule(const QString& prefix, std::vector<lists::GetRequest>& calls) {
    lists::Module m;
    m.prefix = prefix;
    m.get = [&calls](const lists::GetRequest& r) {
        calls.push_back(r);
        return true;
    };
    return m;
}

// The text of column c of the current row, without the blank the grid appends.
inline QString cellOf(rt::Grid& grid, int c) {
    return grid.model().cell(c).trimmed();
}

// Column c of every row the grid shows from its first, as the user would scroll through.
inline QStringList allRows(rt::Grid& grid, int c) {
    QStringList out;
    rt::ListModel& m = grid.model();
    auto back = m.bookmark();
    m.goTop();
    while (!m.atEnd()) {
        out << m.cell(c).trimmed();
        if (m.skip(1) != 1) break;
    }
    m.goTo(back);
    return out;
}

// A data folder with the doubles of the UI contracts installed.
class ListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        functions_ = rt::registeredFunctions();
        oldArc_ = rt::PRG_ARC;
        oldDir_ = rt::PRG_DIR;
        rt::PRG_ARC = dir.path() + QLatin1Char('/');
        rt::PRG_DIR = rt::PRG_ARC;
        rt::PRG_TIT = QStringLiteral("QUILMAR");
        rt::PRG_CDOP = 0;
        rt::PRG_LVOP = 9;
    }
    // The folders go back to what they were: later tests of the same binary must not find
    // their files in this test's folder, removed by then. So do the functions registered by
    // name (a module registered here must not answer in a later test that did not register
    // it) and, with the fixture, the number pictures.
    void TearDown() override {
        rt::closeAllAreas();
        rt::PRG_ARC = oldArc_;
        rt::PRG_DIR = oldDir_;
        rt::restoreFunctions(functions_);
    }

    std::string path(const QString& table) const { return rt::toCp850(rt::PRG_ARC + table); }

    // Creates a table with its tags (key expressions in tag order).
    void createTable(const QString& table, const std::vector<xbase::FieldDef>& fields,
                     const std::vector<std::string>& keys) {
        xbase::createDbf(path(table) + ".DBF", fields, !keys.empty());
        if (keys.empty()) return;
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(path(table), o);
        for (std::size_t i = 0; i < keys.size(); ++i)
            t->addTag({"TAG" + std::to_string(i + 1), keys[i]});
    }

    // Opens the table exclusively to fill it; rows are written when the handle goes.
    std::unique_ptr<xbase::Table> exclusive(const QString& table) {
        xbase::OpenOptions o;
        o.exclusive = true;
        return xbase::Table::open(path(table), o);
    }
    std::unique_ptr<xbase::Table> shared(const QString& table) {
        return xbase::Table::open(path(table));
    }

    KeptPictures keptPictures_;
    TempDir dir;
    QString oldArc_, oldDir_;
    rt::Functions functions_;
    ScriptedUi ui;
    FormDriver forms;
    PickDriver picks;
    RecordingFrame frame;
};

}  // namespace test
