#pragma once
#include <QString>
#include <optional>

// The counterparty of a register movement: the pickers that validate its code field (a
// supplier for a load "C", a customer for an unload "S"), the two pick dialogs behind the
// dialogs' "Fornitore" and "CLIENTE" buttons, and the lookups that give a stored code's name,
// identifier, town, province and company code. The excise subsystem reaches them by name.
namespace parties {

// What a counterparty picker leaves in a dialog's fields: the code, the name and the
// identifier the customs files carry (a supplier's excise number, a customer's VAT number).
struct Counterpart {
    int code = 0;
    QString name;
    QString identifier;
};

// Validation of a counterparty code field. A code of 0 clears name and identifier and stands;
// a movement type other than "C" and "S" stands as it is. Otherwise the supplier or customer
// with that code is taken at once, or the pick list opens; false when nothing was picked
// (fields unchanged). For "C" the identifier is the excise number, for "S" the VAT number or,
// without one, the fiscal code.
bool SELE_NOM(const QString& kind, Counterpart& fields);

// The supplier and customer pick dialogs, opened on the row of fields.code (the first row
// when it is 0), in name order. A choice fills the fields: the identifier is, for a supplier,
// the excise number, else the VAT number, else the fiscal code; for a customer the VAT number,
// else the fiscal code. Closed without a choice the fields stay. Always true.
bool SELE_FOR(Counterpart& fields);
bool SELE_CLI(Counterpart& fields);
// The party chosen in the dialog; nullopt when it was closed without a choice.
std::optional<Counterpart> pickSupplier(int startCode);
std::optional<Counterpart> pickCustomer(int startCode);

// A supplier or customer as the ledgers and schedules take it from its row.
struct PartyRow {
    int code = 0;
    QString name, ADESAGG, AVIA, ACITTA, APROV, ACAP, APIVA, ACODFISC, ATELEFONO, AFAX, ACELL,
        AEMAIL, AWEB;
};
// The lookup of a party code field from the text typed in it: a number other than 0 that is a
// party's code takes that party at once; any other text opens the pick dialog at the name it
// begins (name order, in capitals), a number nobody holds at the code nearest to it. The full
// dialog keeps its record keys ("Archivio Clienti - F1=Ins - F2=Mod - F3=Can"); chooseOnly
// gives the one titled "Archivio Clienti" (or "Archivio Fornitori") that only chooses.
// nullopt when nothing was chosen.
std::optional<PartyRow> findCustomer(const QString& typed, bool chooseOnly = false);
std::optional<PartyRow> findSupplier(const QString& typed, bool chooseOnly = false);

// Lookups by code (tag 1, exact): "" when the movement type is not "C" or "S" or no row holds
// the code. SRC_NOM the name; SRC_DES the identifier (supplier: excise number; customer: VAT
// number, else fiscal code); SRC_CIT the town; SRC_PRV the province; SRC_CODITTA a customer's
// company code.
QString SRC_NOM(const QString& kind, qint64 code);
QString SRC_DES(const QString& kind, qint64 code);
QString SRC_CIT(const QString& kind, qint64 code);
QString SRC_PRV(const QString& kind, qint64 code);
QString SRC_CODITTA(qint64 code);

// Registers the pickers, the lookups and the pick dialogs' searches FOR_SRC and CLI_SRC.
void registerPartyPickers();

}  // namespace parties
