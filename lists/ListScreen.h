#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "data/Table.h"
#include "lists/Context.h"
#include "lists/RecordMode.h"
#include "runtime/Frame.h"

namespace lists {

// An item of a popup or drop-down menu; an item without text is a separator.
struct MenuItem {
    QString text;
    QString bitmap;
    std::function<void()> run;
    // false while what the item runs is not part of this build: it shows disabled.
    std::function<bool()> available;
    bool separator() const { return text.isEmpty(); }
    bool enabled() const { return run && (!available || available()); }
};

// A button of a list screen's bar, numbered as the list screen numbers them (1 "Nuovo" to
// 13 "Giacenze").
struct ListButton {
    int number = 0;
    QString caption;
    QString tooltip;
    QString barBitmap;
    QString menuBitmap;
    std::function<void()> run;
    // false while the function the button calls is not part of this build (a module not
    // registered): the button shows disabled and its key and popup item do nothing.
    std::function<bool()> available;
    std::vector<MenuItem> dropDown;  // the button's drop-down menu, if it has one
    bool enabled() const { return run && (!available || available()); }
};

// The character a digit or letter key (Qt::Key_0 to Key_9, Key_A to Key_Z) starts a search
// with: what the key typed, in capitals, or the key's own character when it typed nothing
// printable (Ctrl held down).
QChar typedKey(int key, const QString& text);

// What XBRW_DB opens: the list window as the modules see it, without a widget. It holds
// the context, the grid, the bar's buttons, the keys, the double click and the popup; gui/
// renders it as a child window of the frame. Closing it closes the table.
class ListScreen : public rt::ChildContent,
                   public ListWindow,
                   public std::enable_shared_from_this<ListScreen> {
  public:
    struct Setup {
        QString title;
        // A title that changes with the table (its row count): asked again whenever the view
        // repaints the title, so it follows every save; empty: the title stays.
        std::function<QString()> titleSource;
        std::vector<int> printColumns;
        bool exportWanted = true;
        bool showsModule = false;  // "Modulo" (vouchers with their assignment picture)
        bool showsTrack = false;   // "Track 818" (reports of receipt)
    };
    // How the view draws the window: the bar's buttons (70 × 60 with the caption under the
    // picture on a list screen) and the grid's font.
    struct Look {
        int buttonWidth = 70;
        int buttonHeight = 60;
        bool captionLeft = false;  // the caption at the left of the button, the picture after it
        int fontPixels = 19;
    };
    // table: the open table the list shows, closed with the window.
    ListScreen(Context context, Setup setup, data::Table table = {});
    ~ListScreen() override;

    // The title as it is now: the title source's while the window is open.
    QString windowTitle() const override;
    // A title that changes while the window is open (a card's balance, a schedule's filter);
    // the view shows it at once.
    void setWindowTitle(const QString& title);
    void setOnTitleChange(std::function<void()> onChange) { onTitle_ = std::move(onChange); }
    void closeWindow() override;

    const Context& context() const { return context_; }
    rt::Grid& grid() { return *context_->grid; }
    const std::vector<ListButton>& buttons() const { return buttons_; }
    // The button with this number, nullptr when the list has none.
    const ListButton* button(int number) const;
    // Runs button `number` as a click does; false when the list has no such button or it is
    // disabled.
    bool press(int number);
    // A key on the grid (Qt key codes; a key of the numeric keypad carries
    // Qt::KeypadModifier, Enter excepted; text is what the key typed). true when it was used;
    // false also for the key of a disabled button.
    virtual bool key(int key, const QString& text = {});
    // Whether a key the list did not use stands for a button that is disabled now: the view
    // lets it be heard instead of losing it silently.
    virtual bool disabledKey(int key) const;
    const Look& look() const { return look_; }
    // A double click on a row runs button 2.
    void doubleClick() { press(2); }
    std::vector<MenuItem> popup() const { return popup_; }
    const std::vector<int>& printColumns() const { return printColumns_; }

    // The view closes the window with this; without a view closing only closes the table.
    void setCloser(std::function<void()> closer) { closer_ = std::move(closer); }
    // The window is gone: the table closes.
    void closed();
    bool isClosed() const { return closed_; }

  protected:
    // A list window that lays out its own bar, keys and popup (the older table lists): the
    // subclass fills buttons_ and popup_.
    ListScreen(Context context, QString title, data::Table table, Look look);
    std::vector<ListButton> buttons_;
    std::vector<MenuItem> popup_;
    void setTitleSource(std::function<QString()> source) { titleSource_ = std::move(source); }

  private:
    void buildButtons(const Setup& setup);
    void buildPopup();
    void openRecord(RecordMode mode, const QString& verb, const QString& kind = {});

    Context context_;
    data::Table table_;
    mutable QString title_;
    std::function<QString()> titleSource_;
    Look look_;
    std::vector<int> printColumns_;
    std::function<void()> closer_;
    std::function<void()> onTitle_;
    bool closed_ = false;
};

}  // namespace lists
