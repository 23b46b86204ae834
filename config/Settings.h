#pragma once
#include <QString>
#include <utility>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Decimal.h"
#include "runtime/MemFile.h"
#include "runtime/Value.h"

namespace config {

// (name, default) pairs a reader names.
using Defaults = std::vector<std::pair<QString, rt::Value>>;

inline const QString kConfigFile = QStringLiteral("CONFIG.MEM");

// The file of that name in folder (the current folder when empty), its name compared without
// regard to case; folder/name itself when there is none.
QString findFile(const QString& folder, const QString& name);
// The settings file of a folder (the current data folder when empty).
QString configPath(const QString& folder = {});
// True when the current data folder holds a settings file.
bool configExists();

// The settings as one reader sees them: its defaults with the settings file loaded over them.
// Every record of the file becomes a known value, named by the reader or not, so a save writes
// back what it did not name. Nothing is cached: each read() reads the file again, and a value
// saved by another workstation shows at the next read. A damaged file throws rt::Failure.
class Settings {
  public:
    // Over the settings file of the current data folder; the defaults alone when it is missing.
    static Settings read(const Defaults& defaults = {});
    static Settings readIn(const QString& folder, const Defaults& defaults = {});

    bool contains(const QString& name) const { return vars_.contains(name); }
    // Nothing (an empty Value) for a name neither named nor in the file.
    rt::Value value(const QString& name) const { return vars_.value(name); }
    QString text(const QString& name) const { return value(name).text(); }
    rt::Decimal number(const QString& name) const { return value(name).number(); }
    // Rounded half away from zero.
    int integer(const QString& name) const;
    bool logical(const QString& name) const { return value(name).logical(); }
    rt::Date date(const QString& name) const { return value(name).date(); }

    void set(const QString& name, const rt::Value& value) { vars_.set(name, value); }

    // Writes every known setting whose name begins with C_, in ascending order of name, into
    // the settings file of the folder it was read from, replacing the file atomically. The
    // start password is stored as its digest and the web-service password enciphered, whatever
    // form they were read in. Throws rt::Failure when the file cannot be written.
    void save();

    const rt::MemVars& vars() const { return vars_; }

  private:
    QString folder_;
    rt::MemVars vars_;
};

// One setting read afresh: the file's value, else the default.
rt::Value setting(const QString& name, const rt::Value& defaultValue);

}  // namespace config
