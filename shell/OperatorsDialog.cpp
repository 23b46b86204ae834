#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace shell {

using lists::RecordMode;

namespace {

using Buffer = OperatorBuffer;

constexpr rt::Rgb kDarkBlue{0, 0, 128};
constexpr rt::Rgb kGreen{0, 128, 0};
constexpr int kLabelWidth = 170;
// Text rows between two fields of the page.
constexpr double kStep = 1.4;

const char* const kLevelLines[] = {
    "0 - Visualizzatore",         "1 - Inserimento",
    "2 - Inserimento + Modifica", "3 - Inserimento + Modifica + Cancella",
    "4 - Solo Contabilita'",      "5 - Tutte le Operazioni",
    "9 - Operatore SUPER",
};

int passwordField(lists::DialogFrame& frame, double row, const QString& label, QString& var,
                  std::function<bool()> when = {}, std::optional<rt::Rgb> color = {}) {
    int i = lists::SAYGET(row, label, kLabelWidth, rt::bind(var), 100, frame.parent(0),
                          QStringLiteral("@!"), std::move(when), {}, color);
    frame.form().fields[static_cast<std::size_t>(i)].password = true;
    frame.form().fields[static_cast<std::size_t>(i)].length = kPasswordLength;
    return i;
}

void newOperatorPage(lists::DialogFrame& frame, Buffer& b) {
    lists::SAYGET(1, QStringLiteral("CODICE"), kLabelWidth, rt::bind(b.code), 40, frame.parent(0),
                  QStringLiteral("@E 999"), {}, [&b] { return OPE_CHK(b.code); });
    lists::SAYGET(1 + kStep, QStringLiteral("LIVELLO"), kLabelWidth, rt::bind(b.level), 16,
                  frame.parent(0), QStringLiteral("9"));
    lists::SAYGET(1 + 2 * kStep, QStringLiteral("OPERATORE"), kLabelWidth, rt::bind(b.name), 250,
                  frame.parent(0), QStringLiteral("@!"));
    passwordField(frame, 1 + 3 * kStep, QStringLiteral("PASSWORD"), b.password);
}

void storedOperatorPage(lists::DialogFrame& frame, Buffer& b, RecordMode mode) {
    int code = lists::SAYGET(1, QStringLiteral("CODICE"), kLabelWidth, rt::bind(b.code), 40,
                             frame.parent(0), QStringLiteral("@E 999"));
    frame.form().fields[static_cast<std::size_t>(code)].readOnly = true;
    // The old password opens the record: name, password and level change only after it.
    auto unlocked = [&b, mode] {
        return lists::edits(mode) && rt::alltrim(b.typedOld) == rt::alltrim(b.stored);
    };
    double row = 1 + kStep;
    if (mode == RecordMode::Modify || mode == RecordMode::Delete) {
        int old = passwordField(frame, row, QStringLiteral("VECCHIA PASSWORD"), b.typedOld);
        row += kStep;
        frame.form().fields[static_cast<std::size_t>(old)].valid = [&b] {
            return !rt::isBlank(b.typedOld);
        };
    }
    lists::SAYGET(row, QStringLiteral("OPERATORE"), kLabelWidth, rt::bind(b.name), 250,
                  frame.parent(0), QStringLiteral("@!"), unlocked);
    row += kStep;
    passwordField(frame, row, QStringLiteral("NUOVA PASSWORD"), b.password, unlocked, kDarkBlue);
    row += kStep;
    lists::SAYGET(row, QStringLiteral("LIVELLO"), kLabelWidth, rt::bind(b.level), 16,
                  frame.parent(0), QStringLiteral("9"),
                  [unlocked] { return unlocked() && rt::PRG_LVOP == 9; });
    for (int i = 0; i < 2; ++i) {
        rt::FormLabel note;
        note.page = 0;
        note.text = i == 0 ? QStringLiteral("solo l'operatore SUPER")
                           : QString::fromUtf8("può cambiare il livello");
        note.row = lists::SAY_R(row) + i * 0.9;
        note.col = 28;
        note.color = kGreen;
        frame.form().addLabel(note);
    }
}

void levelPage(lists::DialogFrame& frame) {
    double row = 0.8;
    for (const char* line : kLevelLines) {
        rt::FormLabel l;
        l.page = 1;
        l.text = QString::fromUtf8(line);
        l.row = row;
        l.col = 2;
        frame.form().addLabel(l);
        row += 1.2;
    }
}

}  // namespace

bool OPE_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    RecordMode mode = request.mode;

    // Blank as declared: a blank password is not enciphered (that would make a cipher key).
    Buffer b;
    if (mode > RecordMode::New) {
        if (area->eof()) return false;
        operatorsModule().load(b, *area);
    }
    // Everyone edits his own record (a new one too while nobody is logged in); the
    // others' records only the SUPER operator.
    if (b.code == rt::PRG_CDOP) {
        if (mode == RecordMode::Delete) mode = RecordMode::View;
    } else {
        mode = OPE_LIVE(mode, std::nullopt, true);
    }

    lists::DialogFrame frame = lists::DIALOG(
        60, 16, request.title, context->icon, QStringLiteral("OPE"),
        {QStringLiteral(" Operatore "), QStringLiteral(" Info Livello ")}, mode, context);
    frame.writeWith(operatorsModule().writer(b));
    if (mode == RecordMode::New)
        newOperatorPage(frame, b);
    else
        storedOperatorPage(frame, b, mode);
    levelPage(frame);

    rt::showForm(frame.form());
    return true;
}

}  // namespace shell
