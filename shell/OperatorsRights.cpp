#include "config/Keys.h"
#include "runtime/Cp850.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "shell/Operators.h"

namespace shell {

using lists::RecordMode;

RecordMode OPE_LIVE(RecordMode mode, std::optional<bool> accounting, std::optional<bool> super) {
    const int level = rt::PRG_LVOP;
    switch (level) {
        case 0:
            mode = RecordMode::View;
            break;
        case 1:
            if (mode > RecordMode::New) mode = RecordMode::View;
            break;
        case 2:
            if (mode > RecordMode::Modify) mode = RecordMode::View;
            break;
        case 4:
            if (!accounting || !*accounting) mode = RecordMode::View;
            break;
        default:
            break;
    }
    if (accounting && level < 4) mode = RecordMode::View;
    if (super && level < 9) mode = RecordMode::View;
    return mode;
}

QString OPE_INF(int level) {
    switch (level) {
        case 0:
            return QStringLiteral("Visualizzatore");
        case 1:
            return QStringLiteral("Inserimento");
        case 2:
            return QStringLiteral("Inserimento + Modifica");
        case 3:
            return QStringLiteral("Inserimento + Modifica + Cancella");
        case 4:
            return QStringLiteral("Solo Contabilita'");
        case 5:
            return QStringLiteral("Tutte le operazioni");
        case 9:
            return QStringLiteral("Operatore SUPER");
        default:
            return {};
    }
}

QString INFO_OP() {
    if (rt::PRG_CDOP == 0) return QStringLiteral("Nessun Operatore");
    return QStringLiteral("OP. ") + QString::number(rt::PRG_CDOP) + QStringLiteral(" - ") +
           rt::alltrim(rt::PRG_DSOP) + QStringLiteral(" - ") + OPE_INF(rt::PRG_LVOP);
}

bool OPE_ALLOWED() {
    if (OPE_LIVE(RecordMode::New) != RecordMode::View) return true;
    rt::ui().alert(
        QStringLiteral(
            "Non si dispone delle autorizzazioni necessarie a compiere questa operazione"),
        rt::PRG_TIT);
    return false;
}

QString encipherPassword(const QString& typed) {
    QString plain = rt::padRight(typed.toUpper(), kPasswordLength);
    return rt::fromCp850(config::encipherText(plain));
}

QString decipherPassword(const QString& stored) {
    // The field gives its text back without trailing blanks, and an enciphered byte may well
    // be a blank: the cipher works on the whole 10 characters.
    std::string bytes = rt::toCp850(rt::padRight(stored, kPasswordLength));
    return rt::padRight(config::decipherText(bytes), kPasswordLength);
}

}  // namespace shell
