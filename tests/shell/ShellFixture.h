#pragma once
#include <gtest/gtest.h>
#include <QFile>
#include <QSize>
#include <QStringList>
#include <ostream>

#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "shell/Start.h"
#include "support/TempDir.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace test {

// A frame without a window: a client size of its own, and a record of what it was asked.
class RecordingFrame : public rt::Frame {
  public:
    RecordingFrame() { rt::setFrame(this); }
    ~RecordingFrame() override { rt::setFrame(nullptr); }
    int clientWidth() const override { return width; }
    int clientHeight() const override { return height; }
    int childCount() const override { return children; }
    bool openDocument(const QString& path) override {
        opened << path;
        return openSucceeds;
    }
    void rebuildMenu() override { ++menuBuilds; }

    int width = 1000, height = 700, children = 0, menuBuilds = 0;
    bool openSucceeds = true;
    QStringList opened;
};

// Every test of the start runs in a fresh folder, the program folder, with a recording frame
// and with the functions it registers removed afterwards.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { shell::PRG_INIT(QSize(1600, 1000)); }
    void TearDown() override {
        for (const QString& name : registered_) rt::unregisterFunction(name);
        rt::PRG_GES.clear();
        rt::ACC_X.clear();
        rt::ACC_A.clear();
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
