#pragma once
#include <QString>
#include <map>
#include <memory>

#include "config/ConfigEdit.h"
#include "runtime/Form.h"
#include "runtime/Value.h"

namespace config {

// The configuration dialog: rights, then the access code unless noPassword is given (the
// start chain passes "noPAS" at the first start), then the modal "Configurazione" with its
// eight pages. "&SALVA" saves through CFG_REG and closes; "&ESCI" or any other close saves
// nothing. false when refused by rights or by the access code.
bool CFG_PRG(const rt::Value& noPassword = {});

// The dialog as a form over an edit, without showing it: the form's fields by setting name.
struct ConfigForm {
    std::unique_ptr<rt::Form> form = std::make_unique<rt::Form>();
    std::map<QString, int> fields;  // setting name (and "C_PASS" for the new start password)
    int field(const QString& setting) const;
};
ConfigForm buildConfigForm(ConfigEdit& edit);

// Registers the configuration's functions called by name: CFG_PRG, CFG_RAG, CFG_UFF,
// PRN_NAME, FAT_COPIE.
void registerConfig();

}  // namespace config
