#include "shell/StatusLine.h"

#include <algorithm>

#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"

namespace shell {

QString creditLine() {
    return QStringLiteral("QUILMAR - Gestione Accise e Commerciale Prodotti Energetici");
}

StatusItems statusItems() {
    StatusItems items;
    // On a desktop narrower than the two fixed parts the first item keeps a usable width.
    items.operatorWidth = std::max(rt::PRG_WDT - 655, 120);
    if (rt::PRG_CDOP > 0) {
        QString own =
            QStringLiteral("OP. %1 - %2").arg(rt::PRG_CDOP).arg(rt::alltrim(rt::PRG_DSOP));
        items.operatorText = rt::callFunction(QStringLiteral("INFO_OP"), {}, rt::Value(own)).text();
    } else {
        items.operatorText = creditLine();
    }
    items.archive = rt::PRG_ARC;
    return items;
}

}  // namespace shell
