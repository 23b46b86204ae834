#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "runtime/Registry.h"

namespace shell {

// One entry of a menu: an item, a separator (no prompt) or a pop-up (it holds items).
// The prompt marks its mnemonic with '&'; a tab separates the shortcut hint shown at the
// right. gui/ renders the model; the model alone decides what an item does and when it is
// enabled, so menus are tested without a window.
struct MenuItem {
    QString prompt;
    QString bitmap;  // bitmap resource shown beside the prompt
    // The function the item calls by name, with its arguments. While nobody registered it
    // the item is disabled.
    QString action;
    rt::Args args;
    // Replaces the call by name (window operations, actions of several steps). An item with
    // its own run and an action still needs that action registered.
    std::function<void()> run;
    // Further enabling condition, evaluated each time the pop-up opens.
    std::function<bool()> when;
    std::vector<MenuItem> items;
    bool popup = false;
    // A pop-up that lists the frame's open child windows after its items, to activate one,
    // as the window menu of a multi-document program does; gui/ fills it as it opens.
    bool windowList = false;

    static MenuItem makePopup(const QString& prompt);
    static MenuItem make(const QString& prompt, const QString& action, const QString& bitmap,
                         rt::Args args = {});

    bool isSeparator() const { return !popup && prompt.isEmpty(); }
    bool enabled() const;
    // Does what the item stands for; nothing when it is disabled.
    void trigger() const;
    // The item of a pop-up whose prompt (without '&' and the hint) is text, or nullptr.
    const MenuItem* find(const QString& text) const;
};

// Building blocks of a menu, in the order the menu reads.
class MenuBuilder {
  public:
    // Begins a pop-up; items go into it until endPopup.
    MenuBuilder& popup(const QString& prompt);
    MenuBuilder& endPopup();
    MenuBuilder& item(const QString& prompt, const QString& action, const QString& bitmap,
                      rt::Args args = {});
    MenuBuilder& item(MenuItem entry);
    MenuBuilder& separator();
    // The last item added: to attach a condition or a run of its own.
    MenuItem& last();
    MenuItem take();

  private:
    MenuItem& current();
    MenuItem bar_ = MenuItem::makePopup({});
    std::vector<size_t> open_;  // path of indices to the pop-up being filled
};

// The prompt as shown, without the '&' of the mnemonic and without the shortcut hint.
QString plainPrompt(const QString& prompt);

}  // namespace shell
