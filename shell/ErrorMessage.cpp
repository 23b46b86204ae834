#include "shell/ErrorMessage.h"

namespace shell {

QString ERRORMESSAGE(const rt::ErrorInfo& error) {
    QString text;
    if (error.osCode == 0)
        text = error.severity > 1 ? QStringLiteral("Error ") : QStringLiteral("Warning ");
    else
        text = QStringLiteral("(DOS Error %1) ").arg(error.osCode);
    text += error.subsystem.isEmpty() ? QStringLiteral("???") : error.subsystem;
    text += error.subCode != 0 ? QStringLiteral("/%1").arg(error.subCode) : QStringLiteral("/???");
    if (!error.description.isEmpty()) text += QStringLiteral("  ") + error.description;
    if (!error.fileName.isEmpty())
        text += QStringLiteral(": ") + error.fileName;
    else if (!error.operation.isEmpty())
        text += QStringLiteral(": ") + error.operation;
    return text;
}

}  // namespace shell
