/*
 * Keeps the dialog's working copy of the saved settings and writes it back. The constructor fills
 * values_ and opened_ from a single read of the file. The form edits values_ through value(), and
 * changed() compares the two maps. toSave() lays only the changed settings over a fresh read of
 * the file. checkBeforeSave() is meant to pass before CFG_REG() saves; CFG_REG() then updates
 * EXP_TIM and rebuilds the frame's menu.
 */
#include "config/ConfigEdit.h"

#include "config/Catalogue.h"
#include "config/Helpers.h"
#include "config/Secrets.h"
#include "runtime/Failure.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace config {

namespace {

// Keys of the two secrets: toSave skips them in its loop and writes them through their own setters
// instead.
const QString kPass = QStringLiteral("C_PASS");
const QString kEdiPass = QStringLiteral("C_EDIPASS");
const QString kTitle = QStringLiteral("Configurazione");

// Texts that differ only by trailing blanks count as unchanged, so "ROMA  " and "ROMA" are the
// same value.
bool sameValue(const rt::Value& a, const rt::Value& b) {
    if (a.isText() && b.isText()) return rt::rtrim(a.text()) == rt::rtrim(b.text());
    return a == b;
}

// A printer setting with the setting that switches it on.
struct PrinterSetting {
    const char* printer;
    const char* onWith;
};
constexpr PrinterSetting kPrinterSettings[] = {{"C_PORA", "C_PRINT"},
                                               {"C_PORC", "C_PRINT"},
                                               {"C_PORO", "C_PRINT"},
                                               {"C_PORZ", "C_PRINT"},
                                               {"C_PRNDAS", "C_DASWIN"}};

}  // namespace

ConfigEdit::ConfigEdit() {
    const Settings s = readCatalogue();
    for (const SettingDef& def : catalogue()) {
        // A setting not marked saved gets no entry in either map, so changed() is false for it and
        // toSave never writes it.
        if (!def.saved) continue;
        const rt::Value v = s.value(def.name);
        values_[def.name] = v;
        opened_[def.name] = v;
    }
    // edi_ and ediOpened_ start equal, so toSave writes the web-service password only after its
    // field was edited.
    edi_ = ediPasswordOf(s.text(kEdiPass));
    ediOpened_ = edi_;
}

// An unknown name is inserted with an empty value. Map nodes never move, so the reference a form
// binding holds stays valid. A name added this way has no opened_ copy and so is never saved.
rt::Value& ConfigEdit::value(const QString& name) {
    return values_[name.toUpper()];
}

const rt::Value& ConfigEdit::value(const QString& name) const {
    static const rt::Value none;
    auto it = values_.find(name.toUpper());
    return it == values_.end() ? none : it->second;
}

bool ConfigEdit::changed(const QString& name) const {
    auto now = values_.find(name.toUpper());
    auto then = opened_.find(name.toUpper());
    if (now == values_.end() || then == opened_.end()) return false;
    return !sameValue(now->second, then->second);
}

bool ConfigEdit::startPasswordStored() const {
    return !rt::isBlank(Settings::read({{kPass, QString()}}).text(kPass));
}

Settings ConfigEdit::toSave() const {
    Settings s = readCatalogue();
    for (const auto& [name, v] : values_) {
        if (name == kPass || name == kEdiPass) continue;
        if (changed(name)) s.set(name, v);
    }
    setStartPassword(s, newPassword_);
    if (rt::rtrim(edi_) != rt::rtrim(ediOpened_)) setEdiPassword(s, rt::rtrim(edi_));
    return s;
}

std::optional<SaveRefusal> checkBeforeSave(const ConfigEdit& edit) {
    // A start password asked with none set would lock everybody out (no code is accepted
    // while no access code is set either).
    if (edit.logical(QStringLiteral("C_PSWD")) && rt::isBlank(edit.newStartPassword()) &&
        !edit.startPasswordStored())
        return SaveRefusal{kPass,
                           QStringLiteral("Per attivare la password ad inizio programma "
                                          "occorre indicare la password nel campo accanto.")};
    // The printer check runs only when the installed printers can be listed. It refuses the first
    // switched-on setting, in table order, that names a printer no longer installed; a blank name
    // passes.
    if (const auto printers = installedPrinters()) {
        for (const PrinterSetting& p : kPrinterSettings) {
            if (!edit.logical(QString::fromLatin1(p.onWith))) continue;
            const QString name = rt::alltrim(edit.text(QString::fromLatin1(p.printer)));
            if (name.isEmpty() || printers->contains(name)) continue;
            return SaveRefusal{QString::fromLatin1(p.printer),
                               QStringLiteral("La stampante \"%1\" non è più installata.\n"
                                              "Sceglierne un'altra dall'elenco.")
                                   .arg(name)};
        }
    }
    return std::nullopt;
}

bool CFG_REG(const ConfigEdit& edit) {
    Settings s = edit.toSave();
    try {
        s.save();
    } catch (const rt::Failure& f) {
        rt::ui().stop(
            QStringLiteral("Impossibile salvare la configurazione:\n") + f.info().description,
            kTitle);
        return false;
    }
    rt::ui().info(QStringLiteral("Configurazione Salvata !"), kTitle);
    rt::EXP_TIM = s.logical(QStringLiteral("C_EXPORT"));
    rt::frame().rebuildMenu();
    return true;
}

}  // namespace config
