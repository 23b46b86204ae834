#include "lists/PickList.h"

#include "lists/Browse.h"
#include "lists/Modules.h"

namespace lists {

namespace {

PickHost* host = nullptr;

}  // namespace

void setPickHost(PickHost* h) {
    host = h;
}
PickHost* pickHost() {
    return host;
}

bool showPickList(PickList& list) {
    if (!host) return false;
    host->exec(list);
    return list.chosen();
}

PickList::PickList(Context context, Setup setup)
    : context_(std::move(context)), setup_(std::move(setup)) {}

void PickList::choose() {
    if (!context_->grid || context_->grid->model().atEnd()) return;
    chosen_ = true;
    if (closer_) closer_();
}

void PickList::closeWindow() {
    chosen_ = false;
    if (closer_) closer_();
}

void PickList::openRecord(RecordMode mode, const QString& verb) {
    GetRequest request;
    request.mode = mode;
    request.title = verb + context_->singular;
    request.context = context_;
    callGet(context_->prefix, request);
}

bool PickList::key(int key, const QString& text) {
    key &= ~int(Qt::KeypadModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        doubleClick();
        return true;
    }
    if (!setup_.recordKeys) return false;
    static const struct {
        int key;
        RecordMode mode;
        const char* verb;
    } kRecordKeys[] = {{Qt::Key_F1, RecordMode::New, "Nuovo "},
                       {Qt::Key_Insert, RecordMode::New, "Nuovo "},
                       {Qt::Key_F2, RecordMode::Modify, "Modifica "},
                       {Qt::Key_F3, RecordMode::Delete, "Cancella "},
                       {Qt::Key_Delete, RecordMode::Delete, "Cancella "},
                       {Qt::Key_F4, RecordMode::View, "Mostra "}};
    for (const auto& k : kRecordKeys) {
        if (k.key != key) continue;
        if (!hasGet(context_->prefix)) return false;  // no dialog: nothing to open
        openRecord(k.mode, QString::fromUtf8(k.verb));
        return true;
    }
    switch (key) {
        case Qt::Key_F8:
            XBRW_SRC(context_);
            return true;
        case Qt::Key_F9:
            XBRW_FILTRO(context_);
            return true;
        case Qt::Key_Space:
            switchTag(context_);
            return true;
        default:
            break;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        XBRW_SRC(context_, typedKey(key, text));
        return true;
    }
    return false;
}

std::vector<MenuItem> PickList::popup() {
    if (!setup_.recordKeys) return {};
    PickList* self = this;
    auto record = [self](const char* text, const char* bitmap, RecordMode mode, const char* verb) {
        return MenuItem{QString::fromUtf8(text), QString::fromUtf8(bitmap),
                        [self, mode, verb] { self->openRecord(mode, QString::fromUtf8(verb)); },
                        [self] { return hasGet(self->context_->prefix); }};
    };
    return {
        record("&Nuovo\tF1", "XBINS_MEN", RecordMode::New, "Nuovo "),
        record("&Modifica\tF2", "XBMOD_MEN", RecordMode::Modify, "Modifica "),
        record("&Cancella\tF3", "XBCAN_MEN", RecordMode::Delete, "Cancella "),
        record("M&ostra\tF4", "XBVIS_MEN", RecordMode::View, "Mostra "),
        {},
        {QStringLiteral("&Ricerca\tF8"), QStringLiteral("XBSRC_MEN"),
         [self] { XBRW_SRC(self->context_); }},
        {},
        {QStringLiteral("&Seleziona\tINVIO"), QStringLiteral("XBSEL_MEN"),
         [self] { self->choose(); }},
    };
}

}  // namespace lists
