#pragma once
#include <QString>
#include <functional>

#include "excise/movements/Movements.h"
#include "lists/Modules.h"

// Opening a movement for entry, without the dialog: the buffer prepared as the dialog of
// the kind shows it (a new movement, or the list's current row), the mode after the rights
// and the sent-row question, the title, and the save of the kind. The entry dialogs are put
// on this; the warehouse posting uses the saves alone.
namespace excise {

struct MovementEntry {
    QString kind;  // "C", "S", "G"
    // After the rights and the sent-row question.
    lists::RecordMode mode = lists::RecordMode::View;
    QString title;
    lists::Context context;
    MovementBuffer buffer;

    // The kind's save (CAR_REG, SCA_REG, GIA_REG) of the buffer with the context: New,
    // Modify or Delete.
    bool save(lists::RecordMode saveMode, bool silent = false);
};

// Prepares the entry; false when the mode asks for the current row and the list has none.
bool openMovement(MovementEntry& entry, lists::RecordMode mode, const QString& kind,
                  const lists::Context& context, const QString& exciseCode,
                  const QString& protocol);

// A row already sent to the customs agency (a movement, a report of receipt) is changed or
// deleted only when the user confirms, No preselected: the mode, or View when not confirmed.
// Any other mode is returned as it is.
lists::RecordMode askForSentRow(lists::RecordMode mode);

// A new movement's buffer: today's date, the kind, no line number or link, numbers 0,
// texts blank, and the request type and nation of the settings.
void newMovementBuffer(MovementBuffer& buffer, const QString& kind);
// The buffer from the current row of alias, with the descriptions and the stored values.
void loadMovementBuffer(MovementBuffer& buffer, const QString& alias);
// A book stock's entry shows and saves only its own fields: date, kind, link, line number,
// register, product, unit, quantities and ambient values; the rest takes a new movement's.
void keepBookStockFields(MovementBuffer& buffer);
// The optional fields of the register's customs layout (ACC_X entry of the buffer's code).
void setLayoutFlags(MovementBuffer& buffer);

// The dialog shown on a prepared entry, per kind; the dialogs install theirs. Without one
// the entry is prepared and nothing is shown.
using EntryForm = std::function<void(MovementEntry&)>;
void setEntryForm(const QString& kind, EntryForm form);

// Installs the load, unload and book-stock dialogs as the entry forms.
void registerEntryDialogs();

// CAR_GET, SCA_GET, GIA_GET: prepare and show the entry of the kind. false when there is
// no current row for a mode other than New.
bool CAR_GET(lists::RecordMode mode, const QString& title, const lists::Context& context,
             const QString& exciseCode, const QString& protocol);
bool SCA_GET(lists::RecordMode mode, const QString& title, const lists::Context& context,
             const QString& exciseCode, const QString& protocol);
bool GIA_GET(lists::RecordMode mode, const QString& title, const lists::Context& context,
             const QString& exciseCode, const QString& protocol);

}  // namespace excise
