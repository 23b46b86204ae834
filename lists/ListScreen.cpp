/*
 * Models a list window without a widget. The Setup constructor builds numbered buttons from the
 * context, then a popup whose items press those buttons by number. key maps keys onto the same
 * presses, so an absent or disabled button makes its key and popup item do nothing. Record buttons
 * open the module's dialog through callGet; print, search, filter and export call the XBRW
 * functions with the shared context. closed runs at most once and closes the table, whether it is
 * reached through closeWindow, by the view or by the destructor.
 */
#include "lists/ListScreen.h"

#include <QFileInfo>

#include "config/Settings.h"
#include "lists/Browse.h"
#include "lists/Modules.h"
#include "lists/TableModel.h"
#include "runtime/Globals.h"

namespace lists {

// Qt letter key codes equal their capital characters, so Key_A with text "a" gives 'A', and with
// no printable text it also gives 'A' from the key code.
QChar typedKey(int key, const QString& text) {
    if (text.size() == 1 && text[0].isPrint()) return text[0].toUpper();
    return QChar(key);
}

ListScreen::ListScreen(Context context, Setup setup, data::Table table)
    : context_(std::move(context)),
      table_(std::move(table)),
      title_(setup.title),
      titleSource_(setup.titleSource),
      printColumns_(setup.printColumns) {
    buildButtons(setup);
    buildPopup();
}

// Builds no buttons or popup and has no title source or print columns; the subclass supplies them.
ListScreen::ListScreen(Context context, QString title, data::Table table, Look look)
    : context_(std::move(context)),
      table_(std::move(table)),
      title_(std::move(title)),
      look_(look) {}

ListScreen::~ListScreen() {
    closed();
}

// Recomputed on every call while open, into the mutable title_, so the last computed title
// survives the close.
QString ListScreen::windowTitle() const {
    // A closed window's table is gone: it keeps the last title it showed.
    if (titleSource_ && !closed_) title_ = titleSource_();
    return title_;
}

// From here windowTitle returns this text until a subclass sets a new source; onTitle_ lets the
// view repaint at once.
void ListScreen::setWindowTitle(const QString& title) {
    // A title set by hand replaces the one computed from the rows.
    titleSource_ = {};
    title_ = title;
    if (onTitle_) onTitle_();
}

// Without a closer only the table closes; nothing here removes a view.
void ListScreen::closeWindow() {
    if (closer_)
        closer_();
    else
        closed();
}

void ListScreen::closed() {
    // Guards against a second close of the table, e.g. closeWindow followed by the destructor.
    if (closed_) return;
    closed_ = true;
    table_.close();
}

const ListButton* ListScreen::button(int number) const {
    // The first button with that number wins; the pointer points into buttons_ and is invalidated
    // if buttons_ grows.
    for (const ListButton& b : buttons_)
        if (b.number == number) return &b;
    return nullptr;
}

bool ListScreen::press(int number) {
    const ListButton* b = button(number);
    if (!b || !b->enabled()) return false;
    // The copy keeps the callable alive even if buttons_ changes during the call.
    auto run = b->run;  // the action may rebuild nothing, but keep it alive while it runs
    run();
    return true;
}

void ListScreen::openRecord(RecordMode mode, const QString& verb, const QString& kind) {
    GetRequest request;
    request.mode = mode;
    // An empty verb (the register's new movements) gives an empty title rather than the singular
    // alone.
    request.title = verb.isEmpty() ? QString() : verb + context_->singular;
    request.context = context_;
    request.fromButton = true;
    request.kind = kind;
    callGet(context_->prefix, request);
}

void ListScreen::buildButtons(const Setup& setup) {
    const Context& c = context_;
    const QString& one = c->singular;
    const QString& many = c->plural;
    // Bitmap names get "_BAR" and "_MEN" suffixes; a button without an availability check is
    // enabled whenever it has an action.
    auto add = [this](int n, const char* caption, const QString& tip, const char* bitmap,
                      std::function<void()> run, std::function<bool()> available = {}) {
        ListButton b;
        b.number = n;
        b.caption = QString::fromUtf8(caption);
        b.tooltip = tip;
        b.barBitmap = QString::fromUtf8(bitmap) + QStringLiteral("_BAR");
        b.menuBitmap = QString::fromUtf8(bitmap) + QStringLiteral("_MEN");
        b.run = std::move(run);
        b.available = std::move(available);
        buttons_.push_back(std::move(b));
    };
    // The record buttons need the module's dialog, the others the function they call.
    const QString prefix = c->prefix;
    // Checked each time enabled() is asked, so a module registered after the list opened enables
    // the record buttons.
    auto dialog = [prefix] { return hasGet(prefix); };
    auto contextFunction = [](const char* name) {
        return [n = QString::fromLatin1(name)] { return hasContextFunction(n); };
    };

    // Register lists: button 1 itself opens kind "S", and its drop-down offers "C", "S" and "G"
    // with a separator before "G".
    if (c->registerVariant()) {
        // A new movement is an unload unless the drop-down asks for another kind.
        add(
            1, "Nuovo", QStringLiteral("[F1] Nuovo ") + one, "XBINS",
            [this] { openRecord(RecordMode::New, {}, QStringLiteral("S")); }, dialog);
        buttons_.back().dropDown = {
            {QStringLiteral("Carico Contabile"), QStringLiteral("CAR_MEN"),
             [this] { openRecord(RecordMode::New, {}, QStringLiteral("C")); }, dialog},
            {QStringLiteral("Scarico Contabile"), QStringLiteral("SCA_MEN"),
             [this] { openRecord(RecordMode::New, {}, QStringLiteral("S")); }, dialog},
            {},
            {QStringLiteral("Giacenza Contabile Iniziale"), QStringLiteral("GIA_MEN"),
             [this] { openRecord(RecordMode::New, {}, QStringLiteral("G")); }, dialog},
        };
    } else {
        add(
            1, "Nuovo", QStringLiteral("[F1] Nuovo ") + one, "XBINS",
            [this] { openRecord(RecordMode::New, QStringLiteral("Nuovo ")); }, dialog);
    }
    add(
        2, "Modifica", QStringLiteral("[F2] Modifica ") + one, "XBMOD",
        [this] { openRecord(RecordMode::Modify, QStringLiteral("Modifica ")); }, dialog);
    add(
        3, "Cancella", QStringLiteral("[F3] Cancella ") + one, "XBCAN",
        [this] { openRecord(RecordMode::Delete, QStringLiteral("Cancella ")); }, dialog);
    add(
        4, "Mostra", QStringLiteral("[F4] Mostra ") + one, "XBVIS",
        [this] { openRecord(RecordMode::View, QStringLiteral("Mostra ")); }, dialog);
    // The print, search, filter and export buttons have no availability check, so they are always
    // enabled.
    add(5, "Anteprima", QStringLiteral("[F5] Anteprima Stampa Elenco ") + many, "XBANT",
        [this] { XBRW_REPORT(context_, true, printColumns_); });
    add(6, "Stampa", QStringLiteral("[F6] Stampa Elenco ") + many, "XBSTA",
        [this] { XBRW_REPORT(context_, false, printColumns_); });
    // Button numbers do not follow the keys from here on: button 7 is F8, 8 is F9 and 11 is F12.
    add(7, "Ricerca", QStringLiteral("[F8] Ricerca ") + one, "XBSRC",
        [this] { XBRW_SRC(context_); });
    add(8, "Filtro", QStringLiteral("[F9] Filtro ") + one, "XBFLT",
        [this] { XBRW_FILTRO(context_); });
    if (setup.showsModule)
        add(
            9, "Modulo", QStringLiteral("Modulo Assegnazione"), "XBANT",
            [this] { callContextFunction(QStringLiteral("BUO_MDL"), context_); },
            contextFunction("BUO_MDL"));
    if (setup.showsTrack) {
        add(
            10, "Track 818", QStringLiteral("Tracciato Telematico IE818"), "TRK",
            [this] { callContextFunction(QStringLiteral("TRK_818"), context_); },
            contextFunction("TRK_818"));
    }
    // Both drop-down entries call the same XBRW_EXPORT as the button.
    if (setup.exportWanted) {
        add(11, "Esporta dati", QStringLiteral("[F12] Esporta ") + many, "XBEXP",
            [this] { XBRW_EXPORT(context_); });
        // Both offers write the worksheet and open it with the desktop's spreadsheet program.
        buttons_.back().dropDown = {
            {QStringLiteral("Invia dati MS-EXCEL"), QStringLiteral("FW_BEXCEL"),
             [this] { XBRW_EXPORT(context_); }},
            {},
            {QStringLiteral("Invia dati OPEN OFFICE CALC"), QStringLiteral("FW_BOCALC"),
             [this] { XBRW_EXPORT(context_); }},
        };
    }
    // Buttons 12 and 13 are enabled only while the module has registered the matching report.
    if (c->registerVariant()) {
        add(
            12, "Movimenti", QStringLiteral("Movimenti Carico/Scarico ") + many, "RGS",
            [this] { callRgs(context_->prefix, context_->exciseCode, context_->protocol); },
            [prefix] { return module(prefix) && module(prefix)->rgs; });
        add(
            13, "Giacenze", QStringLiteral("Giacenze Carico/Scarico ") + many, "RES",
            [this] { callGia(context_->prefix, context_->exciseCode, context_->protocol); },
            [prefix] { return module(prefix) && module(prefix)->gia; });
    }
}

void ListScreen::buildPopup() {
    // Each item's enabled state mirrors its button's, so an item whose button the list lacks
    // (Export without exportWanted) still shows, but disabled.
    auto item = [this](const char* text, const char* bitmap, int number) {
        return MenuItem{QString::fromUtf8(text), QString::fromUtf8(bitmap),
                        [this, number] { press(number); },
                        [this, number] {
                            const ListButton* b = button(number);
                            return b && b->enabled();
                        }};
    };
    // Thirteen entries; "Chiudi finestra" has no button behind it and calls closeWindow directly.
    popup_ = {
        item("&Nuovo\tF1", "XBINS_MEN", 1),
        item("&Modifica\tF2", "XBMOD_MEN", 2),
        item("&Cancella\tF3", "XBCAN_MEN", 3),
        item("M&ostra\tF4", "XBVIS_MEN", 4),
        {},
        item("&Anteprima\tF5", "XBANT_MEN", 5),
        item("&Stampa\tF6", "XBSTA_MEN", 6),
        {},
        item("&Ricerca\tF8", "XBSRC_MEN", 7),
        item("&Filtro\tF9", "XBFLT_MEN", 8),
        item("&Export\tF12", "XBEXP_MEN", 11),
        {},
        {QStringLiteral("Chiudi &finestra\tESC"), QStringLiteral("XBEND_MEN"),
         [this] { closeWindow(); }},
    };
    // The buttons some lists add have no key of their own: the popup, which the keyboard
    // opens too, offers them.
    if (button(10))
        popup_.insert(popup_.end() - 2, item("&Tracciato Telematico IE818", "TRK_MEN", 10));
    // A register's kinds of new movement, which the new button offers only to the mouse in
    // its drop-down, are reached from the keyboard here, under "Nuovo".
    if (const ListButton* b = button(1); b && context_->registerVariant()) {
        // The drop-down's separators are dropped; the kinds go in at index 1, right after "Nuovo",
        // and keep their own dialog check.
        std::vector<MenuItem> kinds;
        for (const MenuItem& m : b->dropDown)
            if (!m.text.isEmpty()) kinds.push_back(m);
        popup_.insert(popup_.begin() + 1, kinds.begin(), kinds.end());
    }
}

bool ListScreen::disabledKey(int key) const {
    // Decided by the key alone, not by any button's state: every function key, Insert, Delete,
    // Return and Enter count.
    return (key >= Qt::Key_F1 && key <= Qt::Key_F12) || key == Qt::Key_Insert ||
           key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool ListScreen::key(int key, const QString& text) {
    // Ctrl+F4 keeps its ControlModifier bit, which is why it can match its own case below.
    key &= ~int(Qt::KeypadModifier);  // the keypad's digits search as the others do
    switch (key) {
        case Qt::Key_F1:
        case Qt::Key_Insert:
            return press(1);
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return press(2);
        case Qt::Key_F3:
        case Qt::Key_Delete:
            return press(3);
        case Qt::Key_F4:
            return press(4);
        case Qt::Key_F5:
            return press(5);
        case Qt::Key_F6:
            return press(6);
        case Qt::Key_F8:
            // Searches directly, not through button 7, so no enabled check applies.
            XBRW_SRC(context_);
            return true;
        case Qt::Key_F9:
            return press(8);
        case Qt::Key_F12:
            return press(11);  // nothing when the export is not offered
        case Qt::Key_Space:
            // Space toggles the row's tag and is always consumed.
            switchTag(context_);
            return true;
        case Qt::Key_Escape:  // as the popup's last item says
        case Qt::Key_F4 | int(Qt::ControlModifier):  // as every child window of the frame
            closeWindow();
            return true;
        default:
            break;
    }
    // Digits and letters open a search starting with the typed character; every other key is
    // reported unused.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        XBRW_SRC(context_, typedKey(key, text));
        return true;
    }
    return false;
}

}  // namespace lists
