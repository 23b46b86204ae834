#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "excise/movements/RegisterPrint.h"
#include "runtime/Date.h"

// One print of the register as the user starts it: the choice dialog, the walk of MOVIME that
// numbers the register's lines and reads the parties behind them, then the sheets into the
// preview. The parties, vouchers and invoices belong to modules built after this one; they
// are reached by name, and a module that is not there yet leaves its columns blank.
namespace excise {

// What the register reads beside a movement: the party of a load ("C", supplier) or an
// unload ("S", customer), the company code of a customer, the voucher withdrawal invoiced
// with an unload's document, and the invoice behind an unload posted by the warehouse.
struct RegisterLookups {
    std::function<QString(const QString&kind, int code)> name, town, province;
    std::function<QString(int customer)> companyCode;
    std::function<long long(int customer, const QString& number, const rt::Date& date)> withdrawal;
    DasLookups das;
};
// The look-ups by name (SRC_NOM, SRC_CIT, SRC_PRV, SRC_CODITTA, BSRC_DATI) and the
// warehouse issues and invoices of the data folder when their tables are there. Each party
// is looked up once per print.
RegisterLookups registerLookups();

// The default period of the dialog: the whole month before the one of today.
struct Period {
    rt::Date from, to;
};
Period previousMonth(const rt::Date& today);

// Walks the register's rows of MOVIME in tag 1 order, gives each row the print counts its
// line number (PROG) under a record lock, and returns those rows with what the sheet shows
// of their parties. A row locked by another workstation keeps its stored number and is still
// returned; a row that already holds its number is not written again.
std::vector<RegisterRow> readRegisterRows(const RegisterPrint& state,
                                          const RegisterLookups& lookups);

// One print with the register and period chosen: the progress box, the numbering, the sheets
// into the preview. false when no printer device could be opened (the line numbers are
// written by then).
bool MAKE_RGS(RegisterPrint& state, const RegisterLookups& lookups);
bool MAKE_RGS(RegisterPrint& state);

// The dialog "Stampa Registro Carico Scarico Accise"; false after the rights alert or when
// there is no register.
bool REG_MCS();

// REG_MCS, SITUAZ and VID_REG for the menu and the button bar.
void registerRegisterPrints();

}  // namespace excise
