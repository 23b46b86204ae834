#pragma once
#include <QStringList>
#include <memory>
#include <vector>

#include "lists/ListScreen.h"
#include "runtime/Frame.h"

namespace test {

// A frame without a window, installed while it lives: it keeps what the modules open as
// child windows, has a client size of its own and records what it was asked.
class RecordingFrame : public rt::Frame {
  public:
    RecordingFrame() { rt::setFrame(this); }
    ~RecordingFrame() override { rt::setFrame(nullptr); }
    bool addChild(std::shared_ptr<rt::ChildContent> content) override {
        children.push_back(std::move(content));
        return true;
    }
    int childCount() const override { return static_cast<int>(children.size()); }
    int clientWidth() const override { return width; }
    int clientHeight() const override { return height; }
    void rebuildMenu() override { ++menuRebuilds; }
    // Counted only: the children stay for the tests that look at them afterwards.
    void closeAllChildren() override { ++closeAllCalls; }
    void refreshStatusBar() override { ++statusRefreshes; }
    bool openDocument(const QString& path) override {
        opened << path;
        return openSucceeds;
    }
    // The list screen opened last; nullptr when the last child window is something else.
    std::shared_ptr<lists::ListScreen> lastList() const {
        return children.empty() ? nullptr
                                : std::dynamic_pointer_cast<lists::ListScreen>(children.back());
    }

    std::vector<std::shared_ptr<rt::ChildContent>> children;
    QStringList opened;
    int width = 1000, height = 700, menuRebuilds = 0, statusRefreshes = 0, closeAllCalls = 0;
    bool openSucceeds = true;
};

}  // namespace test
