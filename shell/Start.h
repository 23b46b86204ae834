#pragma once
#include <QSize>
#include <QString>

namespace shell {

// Program start, headless. The frame (gui/) calls these in order: PRG_INIT before it builds
// itself, loadRegisterList once its menu is installed, PRG_START when it is first shown and
// PRG_END when the user asks to close it.

// Program-wide state of the start sequence: program type, customs layouts, empty register
// list, the export menu flag from the settings file, program folder (the working folder the
// program is started in, so it holds the running year's data), titles, desktop size,
// nobody logged in, provisional month names and pictures, help file.
void PRG_INIT(const QSize& desktop);
// The program folder: the process working folder with a trailing '/'.
QString programFolder();

// Month and quarter names and the number pictures the whole program uses, and the
// geometry of the frame's child area (it is maximised by now).
void PRG_DEF();

// Loads the excise register list; when the register table exists this fills ACC_X and
// installs a fresh main menu. Nothing happens before the table exists.
void loadRegisterList();

// The start's work on the data folder before anything reads it: the presence lock (a run
// that rewrote whole tables and stopped half-way put back), the saves a stop left half-done
// put back, then every table created or looked at, damaged indexes rebuilt and the totals
// recounted after a rebuild. false when the program must not go on (another workstation runs
// a procedure that needs the tables to itself).
bool openDataFolder();

// The start chain, run once when the frame is first shown: definitions, tables, VAT list,
// configuration at the first start, start password, operator login, title, reminder of due
// dates. false when the program must end at once (wrong or cancelled start password,
// failed login).
bool PRG_START();

// Registers the menu actions the shell offers itself ("Verifica Archivi").
void registerShellActions();

// The exit question "Fine Lavoro ?": true lets the frame close.
bool PRG_END();

// p per cent of the frame's client width in pixels, fractional: list columns.
double BRW_COL(double p);
// p per cent of 1024: dialog columns.
double DLG_COL(double p);

}  // namespace shell
