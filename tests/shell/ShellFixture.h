#pragma once
#include <gtest/gtest.h>

#include <QFile>
#include <QSize>
#include <QStringList>
#include <ostream>
#include "shell/MainMenu.h"

#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "shell/Start.h"
#include "support/ReadableQt.h"
#include "support/RecordingFrame.h"
#include "support/TempDir.h"

namespace test {

// Every test of the start runs in a fresh folder, the program folder, with a recording frame
// and with the functions it registers removed afterwards.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { shell::PRG_INIT(QSize(1600, 1000)); }
    void TearDown() override {
        for (const QString& name : registered_) rt::unregisterFunction(name);
        rt::PRG_GES.clear();
        shell::setRegisterMenuSource({});
    }

    // Registers name to log its call (with its arguments) and answer result.
    void record(const QString& name, rt::Value result = {}) {
        registered_ << name;
        rt::registerFunction(name, [this, name, result](const rt::Args& args) {
            QString call = name;
            for (const rt::Value& a : args) call += QLatin1Char(' ') + a.toString();
            calls << call;
            return result;
        });
    }
    void registerAs(const QString& name, rt::Function fn) {
        registered_ << name;
        rt::registerFunction(name, std::move(fn));
    }
    void touch(const QString& relative) {
        QFile file(dir.file(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }

    TempDir dir;
    RecordingFrame frame;
    QStringList calls;

  private:
    QStringList registered_;
};

}  // namespace test
