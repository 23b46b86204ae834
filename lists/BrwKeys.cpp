#include "lists/Browse.h"
#include "lists/Brw.h"
#include "lists/Modules.h"
#include "lists/PickList.h"

namespace lists {

namespace {

// The record dialog mode of F1/Ins, F2, F3/Del and F4; None for any other key.
RecordMode keyMode(int key) {
    switch (key) {
        case Qt::Key_F1:
        case Qt::Key_Insert:
            return RecordMode::New;
        case Qt::Key_F2:
            return RecordMode::Modify;
        case Qt::Key_F3:
        case Qt::Key_Delete:
            return RecordMode::Delete;
        case Qt::Key_F4:
            return RecordMode::View;
        default:
            return RecordMode::None;
    }
}

// Digits and letters of the main keyboard; the keypad's carry its modifier and are none.
bool searchKey(int key) {
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
}

BrwKey openRecord(const BrwContext& context, RecordMode mode) {
    if (!hasGet(context->prefix)) return BrwKey::Ignored;
    GetRequest request;
    request.mode = mode;
    request.context = context;
    callGet(context->prefix, request);
    return BrwKey::Used;
}

BrwKey search(const BrwContext& context, std::optional<QChar> key) {
    return brwSearch(context, key) ? BrwKey::Used : BrwKey::Ignored;
}

// The keys both windows share; nullopt for the others.
std::optional<BrwKey> commonKey(const BrwContext& context, int key, const QString& text) {
    if (RecordMode mode = keyMode(key); mode != RecordMode::None)
        return openRecord(context, mode);
    if (key == Qt::Key_F8) return search(context, std::nullopt);
    if (key == Qt::Key_Space) {
        switchTag(context);
        return BrwKey::Used;
    }
    if (searchKey(key)) return search(context, typedKey(key, text));
    return std::nullopt;
}

// The menus' pictures are the list screen's.
MenuItem item(const char* text, const char* bitmap, std::function<void()> run,
              std::function<bool()> available = {}) {
    return {QString::fromUtf8(text), QString::fromLatin1(bitmap), std::move(run),
            std::move(available)};
}

std::vector<MenuItem> recordItems(const BrwContext& c) {
    const QString prefix = c->prefix;
    auto dialog = [prefix] { return hasGet(prefix); };
    return {
        item(
            "&Nuovo\tF1", "XBINS_MEN", [c] { openRecord(c, RecordMode::New); }, dialog),
        item(
            "&Modifica\tF2", "XBMOD_MEN", [c] { openRecord(c, RecordMode::Modify); }, dialog),
        item(
            "&Cancella\tF3", "XBCAN_MEN", [c] { openRecord(c, RecordMode::Delete); }, dialog),
        item(
            "M&ostra\tF4", "XBVIS_MEN", [c] { openRecord(c, RecordMode::View); }, dialog),
        {},
    };
}

MenuItem searchItem(const BrwContext& c) {
    return item(
        "&Ricerca\tF8", "XBSRC_MEN", [c] { brwSearch(c, std::nullopt); },
        [c] { return hasBrwSearch(c->searchFunction); });
}

}  // namespace

BrwKey BRW_KEY(const BrwContext& context, int key, const QString& text) {
    // Esc, and Ctrl+F4 as the popup's last item says, close the window.
    if (key == Qt::Key_Escape || key == (Qt::Key_F4 | int(Qt::ControlModifier))) {
        auto w = context->window.lock();
        if (!w) return BrwKey::Ignored;
        w->closeWindow();
        return BrwKey::Used;
    }
    if (std::optional<BrwKey> done = commonKey(context, key, text)) return *done;
    if (key == Qt::Key_F5 || key == Qt::Key_F6)
        return brwPrint(context, key == Qt::Key_F5) ? BrwKey::Used : BrwKey::Ignored;
    return BrwKey::Ignored;
}

BrwKey SEL_KEY(const BrwContext& context, int key, const QString& text) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return BrwKey::Chosen;
    if (std::optional<BrwKey> done = commonKey(context, key, text)) return *done;
    return BrwKey::Ignored;
}

std::vector<MenuItem> BRW_POP(const BrwContext& c) {
    std::vector<MenuItem> items = recordItems(c);
    auto printable = [c] { return c->printFunction.isEmpty() || hasBrwPrint(c->printFunction); };
    items.push_back(item(
        "&Anteprima\tF5", "XBANT_MEN", [c] { brwPrint(c, true); }, printable));
    items.push_back(item(
        "&Stampa\tF6", "XBSTA_MEN", [c] { brwPrint(c, false); }, printable));
    items.push_back({});
    if (!c->searchFunction.isEmpty()) {
        items.push_back(searchItem(c));
        items.push_back({});
    }
    // The window is looked up when the item runs: the menu is built before the window is
    // known to its context.
    items.push_back(item("Chi&udi\tCTRL+F4", "XBEND_MEN", [c] {
        if (auto w = c->window.lock()) w->closeWindow();
    }));
    return items;
}

std::vector<MenuItem> SEL_POP(const BrwContext& c) {
    std::vector<MenuItem> items = recordItems(c);
    items.push_back(searchItem(c));
    items.push_back({});
    items.push_back(item("&Seleziona\tINVIO", "XBSEL_MEN", [c] {
        if (auto w = c->window.lock())
            if (auto* pick = dynamic_cast<PickList*>(w.get())) pick->choose();
    }));
    return items;
}

QString TIPS(int number, const BRW_CTX& c) {
    switch (number) {
        case 1:
            return QStringLiteral("[F1] Nuovo ") + c.firstLabel();
        case 2:
            return QStringLiteral("[F2] Modifica ") + c.firstLabel();
        case 3:
            return QStringLiteral("[F3] Cancella ") + c.firstLabel();
        case 4:
            return QStringLiteral("[F4] Mostra ") + c.firstLabel();
        case 5:
            return QStringLiteral("[F5] Anteprima Stampa Elenco ") + c.secondLabel();
        case 6:
            return QStringLiteral("[F6] Stampa Elenco ") + c.secondLabel();
        case 7:
            return QStringLiteral("[F8] Ricerca ") + c.firstLabel();
        default:
            return {};
    }
}

bool BRW_REG(RecordMode mode, const Context& context, const RowWriter& writer) {
    return XBRW_REG(mode, context, writer);
}

}  // namespace lists
