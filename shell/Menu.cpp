#include "shell/Menu.h"

#include <QtGlobal>

namespace shell {

MenuItem MenuItem::makePopup(const QString& prompt) {
    MenuItem entry;
    entry.prompt = prompt;
    entry.popup = true;
    return entry;
}

MenuItem MenuItem::make(const QString& prompt, const QString& action, const QString& bitmap,
                        rt::Args args) {
    MenuItem entry;
    entry.prompt = prompt;
    entry.action = action;
    entry.bitmap = bitmap;
    entry.args = std::move(args);
    return entry;
}

bool MenuItem::enabled() const {
    if (isSeparator()) return false;
    if (!action.isEmpty() && !rt::hasFunction(action)) return false;
    return !when || when();
}

void MenuItem::trigger() const {
    if (popup || !enabled()) return;
    if (run)
        run();
    else
        rt::callFunction(action, args);
}

const MenuItem* MenuItem::find(const QString& text) const {
    for (const MenuItem& entry : items)
        if (!entry.isSeparator() && plainPrompt(entry.prompt) == text) return &entry;
    return nullptr;
}

QString plainPrompt(const QString& prompt) {
    QString shown = prompt.section(QLatin1Char('\t'), 0, 0);
    QString out;
    for (int i = 0; i < shown.size(); ++i) {
        // "&&" stands for a literal ampersand.
        if (shown[i] == QLatin1Char('&') && i + 1 < shown.size()) ++i;
        out += shown[i];
    }
    return out;
}

MenuItem& MenuBuilder::current() {
    MenuItem* node = &bar_;
    for (size_t index : open_) node = &node->items[index];
    return *node;
}

MenuBuilder& MenuBuilder::popup(const QString& prompt) {
    MenuItem& parent = current();
    parent.items.push_back(MenuItem::makePopup(prompt));
    open_.push_back(parent.items.size() - 1);
    return *this;
}

MenuBuilder& MenuBuilder::endPopup() {
    if (!open_.empty()) open_.pop_back();
    return *this;
}

MenuBuilder& MenuBuilder::item(const QString& prompt, const QString& action, const QString& bitmap,
                               rt::Args args) {
    return item(MenuItem::make(prompt, action, bitmap, std::move(args)));
}

MenuBuilder& MenuBuilder::item(MenuItem entry) {
    current().items.push_back(std::move(entry));
    return *this;
}

MenuBuilder& MenuBuilder::separator() {
    return item(MenuItem{});
}

MenuItem& MenuBuilder::last() {
    MenuItem& parent = current();
    Q_ASSERT(!parent.items.empty());
    return parent.items.back();
}

MenuItem MenuBuilder::take() {
    open_.clear();
    MenuItem out = std::move(bar_);
    bar_ = MenuItem::makePopup({});
    return out;
}

}  // namespace shell
