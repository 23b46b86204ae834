#pragma once
#include <QString>
#include <map>
#include <optional>

#include "config/Settings.h"
#include "runtime/Value.h"

namespace config {

// The configuration dialog's own copy of every setting of the catalogue, from opening until
// "&SALVA": nothing reaches the file before the save. The two secrets are edited apart: the
// start password as a new entry (blank keeps the stored one), the web-service password in
// clear (it is stored enciphered).
class ConfigEdit {
  public:
    // Every setting of the catalogue as the file holds it, its default where it does not.
    ConfigEdit();

    // The value the dialog shows and edits; its address stays valid while the edit lives.
    rt::Value& value(const QString& name);
    const rt::Value& value(const QString& name) const;
    bool logical(const QString& name) const { return value(name).logical(); }
    QString text(const QString& name) const { return value(name).text(); }
    // Whether the user changed the setting (texts compared without trailing blanks).
    bool changed(const QString& name) const;

    QString& newStartPassword() { return newPassword_; }
    const QString& newStartPassword() const { return newPassword_; }
    QString& ediPassword() { return edi_; }
    // Whether a start password is stored in the file as read now.
    bool startPasswordStored() const;

    // What a save writes: the settings file read afresh, so that what another workstation
    // saved meanwhile stays, with the settings the user changed here over it (the last save
    // wins for those) and the secrets in their stored forms.
    Settings toSave() const;

  private:
    std::map<QString, rt::Value> values_;
    std::map<QString, rt::Value> opened_;
    QString newPassword_;
    QString edi_;
    QString ediOpened_;
};

// Why the configuration cannot be saved as it stands: the message, and the setting whose
// field takes the focus.
struct SaveRefusal {
    QString setting;
    QString message;
};
std::optional<SaveRefusal> checkBeforeSave(const ConfigEdit& edit);

// Saves the configuration: the settings file replaced at once, "Configurazione Salvata !",
// then the "Export" menu shown or removed on the frame. false, with the reason told, when the
// file could not be written (nothing of it changes then).
bool CFG_REG(const ConfigEdit& edit);

}  // namespace config
