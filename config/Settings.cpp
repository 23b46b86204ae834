#include "config/Settings.h"

#include <QDir>
#include <QFileInfo>

#include "config/Secrets.h"
#include "runtime/Text.h"

namespace config {

namespace {

const QString kSettingsPrefix = QStringLiteral("C_");

QString folderOrCurrent(const QString& folder) {
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

}  // namespace

QString findFile(const QString& folder, const QString& name) {
    QDir dir(folderOrCurrent(folder));
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return dir.filePath(name);
}

QString configPath(const QString& folder) {
    return findFile(folder, kConfigFile);
}

bool configExists() {
    return QFileInfo(configPath()).isFile();
}

Settings Settings::read(const Defaults& defaults) {
    return readIn(QString(), defaults);
}

Settings Settings::readIn(const QString& folder, const Defaults& defaults) {
    Settings s;
    s.folder_ = folderOrCurrent(folder);
    for (const auto& [name, value] : defaults) s.vars_.set(name, value);
    if (auto file = rt::loadMem(configPath(s.folder_))) {
        for (const auto& [name, var] : *file) s.vars_.put(var);
    }
    return s;
}

int Settings::integer(const QString& name) const {
    return static_cast<int>(number(name).round(0).toInt());
}

void Settings::save() {
    protectSecrets(vars_);
    rt::saveMem(configPath(folder_), vars_, kSettingsPrefix);
}

rt::Value setting(const QString& name, const rt::Value& defaultValue) {
    return Settings::read({{name, defaultValue}}).value(name);
}

}  // namespace config
