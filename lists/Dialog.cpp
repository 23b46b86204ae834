#include "lists/Dialogs.h"

namespace lists {

namespace {

// The list context's save (XBRW_REG) unless another is set.
SaveProtocol& protocol() {
    static SaveProtocol p = listSaveProtocol();
    return p;
}

// Height of the bottom band that holds the mode buttons and the module picture.
constexpr double kBandRows = 2.4;

struct ModeButton {
    RecordMode mode;
    const char* caption;
};
const ModeButton kSaveButtons[] = {{RecordMode::New, "&SALVA"},
                                   {RecordMode::Modify, "&AGGIORNA"},
                                   {RecordMode::Delete, "&CANCELLA"}};
const char* const kExit = "&ESCI";

bool runDefaultSave(RecordMode mode, const std::any& context, const RowWriter& writer) {
    // Without a save protocol, or when it wrote nothing (a row locked by another
    // workstation), the dialog stays open with the user's entries rather than closing as if
    // it had saved.
    return protocol() && protocol()(mode, context, writer);
}

}  // namespace

void setSaveProtocol(SaveProtocol p) {
    protocol() = std::move(p);
}

rt::FormParent DialogFrame::parent(int i) {
    if (i >= 0 && i < static_cast<int>(folder.size())) return folder[i];
    return dialog->root();
}

QStringList modeButtons(RecordMode mode) {
    for (const auto& b : kSaveButtons)
        if (b.mode == mode) return {QString::fromUtf8(b.caption), QString::fromUtf8(kExit)};
    if (mode == RecordMode::View) return {QString::fromUtf8(kExit)};
    return {};
}

DialogFrame DIALOG(double width, double height, const QString& title, const QString& icon,
                   const QString& prefix, const QStringList& pages, RecordMode mode,
                   std::any context, SaveAction saveNew, SaveAction saveModify, SaveAction remove,
                   const QString& picturePrefix) {
    DialogFrame frame;
    frame.dialog = std::make_unique<rt::Form>();
    frame.font = rt::getFont();
    rt::Form& form = *frame.dialog;
    form.title = title;
    form.icon = icon;
    form.width = width;
    form.height = height;
    form.font = rt::sayFont();
    form.pages = pages;
    // A stored record's values stand until the user changes them: leaving a field unchanged
    // or saving runs no picker again. In delete and view mode Enter confirms or leaves at
    // once, as the button under the first focus says.
    form.openValuesAccepted = mode != RecordMode::New;
    if (mode == RecordMode::Delete || mode == RecordMode::View) form.firstFocusButton = 0;
    if (!pages.isEmpty()) {
        form.folder = {0.2, 0.5, height - kBandRows, width - 0.5};
        for (int i = 0; i < pages.size(); ++i) frame.folder.push_back(form.page(i));
    }

    const double buttonRow = height - kBandRows + 0.6;
    // Room for the widest caption ("&AGGIORNA") in the button font.
    const double buttonStep = 10;
    double col = 1;
    SaveAction actions[] = {std::move(saveNew), std::move(saveModify), std::move(remove)};
    for (const QString& caption : modeButtons(mode)) {
        rt::FormButton b;
        b.caption = caption;
        b.row = buttonRow;
        b.col = col;
        col += buttonStep;
        if (caption == QString::fromUtf8(kExit)) {
            b.cancel = true;
            b.action = [&form] { form.close(0); };
        } else {
            // A new or changed record is checked whole before it is written; a delete is
            // not held up by what the stored record holds.
            b.validatesFields = mode != RecordMode::Delete;
            SaveAction own = actions[modeNumber(mode) - 1];
            b.action = [&form, own, mode, context, writer = frame.writer_] {
                if (own ? own() : runDefaultSave(mode, context, *writer)) form.close(1);
            };
        }
        form.addButton(std::move(b));
    }

    rt::FormImage picture;
    picture.resource = (picturePrefix.isEmpty() ? prefix : picturePrefix) + QStringLiteral("_GET");
    picture.width = picture.height = 28;
    picture.row = height - kBandRows + 0.3;
    picture.col = width - 1 - 28 / rt::kFormColumnPixels;
    form.addImage(picture);
    return frame;
}

}  // namespace lists
