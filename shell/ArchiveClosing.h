#pragma once
#include "runtime/Date.h"

// The year-end closing as the user runs it from "Utility" → "Chiusura Gestione": rights, the
// closing access code, the questions, the date, then the closing itself (data/YearClosing.h).
namespace shell {

// CMB_DATA: the dialog "Cambio Gestione"; the date on "&CONFERMA", an empty date otherwise.
rt::Date CMB_DATA();
// CMB_GES: the closing, only while the running year is in use.
void CMB_GES();

void registerArchiveClosing();

}  // namespace shell
