#pragma once
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lists/RecordMode.h"
#include "runtime/Decimal.h"
#include "runtime/Form.h"
#include "runtime/Ui.h"

namespace rt {
class WorkArea;
}

// The shared building blocks of the modal dialogs: the record dialog frame with its mode
// buttons, the labelled entry field and the town row, the row helpers, the mode name, the
// Italian number text, and the three small dialogs used everywhere (progress box, access
// code prompt, search text prompt).
namespace lists {

// ---- record dialog frame -------------------------------------------------------------

// A save button's action; true closes the dialog (an action that finds the record
// incomplete says so and returns false to keep it open).
using SaveAction = std::function<bool()>;

// Writes a dialog's record buffer into the row the save protocol stands on (the module's
// prefix_REPL over this dialog's own buffer). appended: the row is new.
using RowWriter = std::function<void(rt::WorkArea& row, bool appended)>;

// The save protocol the mode buttons run when the caller gives no action of its own: the
// list screen's module installs it (the mode: New, Modify or Delete; the context the dialog
// was given: the list's lists::Context; and the dialog's writer). false when nothing was
// written; the dialog then stays open.
using SaveProtocol =
    std::function<bool(RecordMode mode, const std::any& context, const RowWriter& writer)>;
void setSaveProtocol(SaveProtocol protocol);
// XBRW_REG over the dialog's lists::Context: the protocol in force until another is set.
SaveProtocol listSaveProtocol();

struct DialogFrame {
    std::unique_ptr<rt::Form> dialog;
    std::vector<rt::FormParent> folder;  // one parent per page; empty when no pages
    rt::FormFont font;                   // the entry font
    rt::Form& form() { return *dialog; }
    // The page i of the folder, or the dialog itself when there is no folder.
    rt::FormParent parent(int i = 0);
    // What the mode buttons' save writes into the row: the dialog's buffer, given by the
    // module (TableModule::writer). Without one the module's prefix_REPL by name is called.
    void writeWith(RowWriter writer) { *writer_ = std::move(writer); }
    std::shared_ptr<RowWriter> writer_ = std::make_shared<RowWriter>();
};

// Width in columns, height in rows of the dialog font. The mode's buttons sit in a band at
// the bottom ("&SALVA", "&AGGIORNA", "&CANCELLA" with "&ESCI"; "&ESCI" alone in mode 4; none
// for another mode) and the module picture (picturePrefix, else prefix, + "_GET") at its
// right end. Show it with rt::showForm once the fields are added.
DialogFrame DIALOG(double width, double height, const QString& title, const QString& icon,
                   const QString& prefix, const QStringList& pages, RecordMode mode,
                   std::any context = {}, SaveAction saveNew = {}, SaveAction saveModify = {},
                   SaveAction remove = {}, const QString& picturePrefix = {});

// Captions of the mode buttons, left to right.
QStringList modeButtons(RecordMode mode);

// ---- rows and labelled fields ---------------------------------------------------------

// The row of a label and of an entry field for text row `row`.
inline double SAY_R(double row) {
    return row + 0.45;
}
inline double GET_R(double row) {
    return row + row * 0.15 + 0.5;
}
// The row SAYGET puts its field on.
inline double sayGetFieldRow(double row) {
    return row + row * 0.15 + 0.6;
}

// A label and an entry field on one row, the field bound to var. Label width in pixels: zero
// or more puts the label right-aligned in a box of that width at column 0 and the field
// after it; negative w ends the field at column |w| with the label just before it. Field
// width in pixels. Returns the field's index in parent.form->fields.
int SAYGET(double row, const QString& label, int labelWidth, rt::Binding var, int fieldWidth,
           rt::FormParent parent, const QString& picture = {}, std::function<bool()> when = {},
           std::function<bool()> valid = {}, std::optional<rt::Rgb> color = {});

// The municipality picker validating the town field of GETCIT; it fills town, province and
// postcode. The municipality module installs it; until then the town is taken as typed.
using TownPicker = std::function<bool(rt::Form& form, const rt::Binding& town,
                                      const rt::Binding& province, const rt::Binding& postcode)>;
void setTownPicker(TownPicker picker);

// The row "COMUNE" town, "PROV." province, "C.A.P." postcode. Always true.
bool GETCIT(double row, rt::Binding town, rt::Binding province, rt::Binding postcode,
            int labelWidth, rt::FormParent parent, std::function<bool()> when = {});

// ---- small helpers --------------------------------------------------------------------

// "Nuovo", "Modifica", "Cancella", "Visualizza" for modes 1 to 4; empty otherwise.
QString GET_DES(RecordMode mode);

// Italian number text ("1.234,56") as a number: ',' is the decimal point, '.' are dropped;
// the leading number is taken and anything else gives 0, as a conversion of typed text.
rt::Decimal EUR(const QString& text);

// ---- progress box ---------------------------------------------------------------------

// Geometry of the progress box in text rows and columns: 80 columns, 4 rows and 1.8 more
// for each of lines 2 to 4 that is not empty; line 1 at row 0.35, each further non-empty line
// 1.8 rows lower.
struct BoxMsgGeometry {
    double columns = 80;
    double rows = 4;
    QStringList lines;  // the non-empty lines in order, line 1 always first
    std::vector<double> lineRows;
};
BoxMsgGeometry boxMsgGeometry(const QString& line1, const QString& line2 = {},
                              const QString& line3 = {}, const QString& line4 = {});

// The progress box: shown while the returned object lives.
std::unique_ptr<rt::ProgressBox> BOXMSG(const QString& title, const QString& line1,
                                        const QString& line2 = {}, const QString& line3 = {},
                                        const QString& line4 = {});

// ---- access code and search prompts -------------------------------------------------

// The access code prompt "PASSWORD": the typed code, trimmed and in capitals; nullopt when
// the user cancels.
std::optional<QString> askPassword();
// True when the user confirms a code equal to the expected one (compared trimmed, in
// capitals). With no expected code, or a blank one, the code is checked against the
// default access code of the installation.
bool PASSWORD(const std::optional<QString>& expected = std::nullopt);

// The search text prompt: true when the user confirms with "&CERCA"; value then holds the
// entry (in capitals, as long as value). "&ANNULLA" leaves value unchanged.
bool MSGCERCA(const QString& title, const QString& prompt, QString& value,
              const QString& picture = {}, const QString& icon = {});

// Registers the dialogs called by name ("PASSWORD").
void registerDialogs();

}  // namespace lists
