#pragma once
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace test {

// A fresh folder that is the working folder while the object lives (tables are opened by
// bare name relative to it), removed afterwards.
class TempDir {
public:
    TempDir() : old_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~TempDir() { QDir::setCurrent(old_); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString old_;
};

}  // namespace test
