#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "config/Settings.h"
#include "runtime/Value.h"

namespace config {

// One setting of the catalogue: what the configuration dialog shows and what a save writes.
struct SettingDef {
    QString name;
    char type = 'C';    // 'C' text, 'N' number, 'L' logical
    int width = 0;      // characters of a text (blank-padded); 0 for printer names, any length
    rt::Value value;    // the default
    QString page;       // page of the configuration dialog; empty: no field in the dialog
    QString label;      // empty where the field has none of its own (a second line, an entry
                        // or a description beside another field)
    bool saved = true;  // false for flags the program reads but no writer produces
};

// Every C_ setting in the order of the dialog's pages and fields, then the settings without a
// field.
const std::vector<SettingDef>& catalogue();
// nullptr for a name outside the catalogue (compared without regard to case).
const SettingDef* catalogueEntry(const QString& name);
// The dialog's pages in order.
QStringList cataloguePages();
// The defaults of every setting a save writes.
Defaults catalogueDefaults();
// Every setting of the catalogue with the file loaded over the defaults.
Settings readCatalogue();

}  // namespace config
