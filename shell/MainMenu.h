#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "shell/Menu.h"

namespace shell {

// A register's item of the "Registri" menu: its label, and the layout, code and protocol
// it opens its movement list with (as they stand, blanks kept).
struct RegisterMenuItem {
    QString label;
    QString layout;
    QString code;
    QString protocol;
};
// Where the menu takes the registers from: the excise register list installs itself here.
// Without a source the menu has its fixed items only.
using RegisterMenuSource = std::function<std::vector<RegisterMenuItem>()>;
void setRegisterMenuSource(RegisterMenuSource source);

// Builds the whole main menu afresh from the register list, the export setting and the
// guide folder (and rebuilds PDF_X). The caller installs it on the frame.
MenuItem PRG_MENU();

// The ready-made pop-ups of the menu class: the window menu "&Finestra" and the
// information menu "?".
void addWindowMenu(MenuBuilder& menu);
void addInfoMenu(MenuBuilder& menu);

}  // namespace shell
