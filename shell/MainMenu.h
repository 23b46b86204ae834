#pragma once
#include "shell/Menu.h"

namespace shell {

// Builds the whole main menu afresh from the register list, the export setting and the
// guide folder (and rebuilds PDF_X). The caller installs it on the frame.
MenuItem PRG_MENU();

// The ready-made pop-ups of the menu class: the window menu "&Finestra" and the
// information menu "?".
void addWindowMenu(MenuBuilder& menu);
void addInfoMenu(MenuBuilder& menu);

}  // namespace shell
