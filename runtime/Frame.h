#pragma once
#include <QString>
#include <memory>

namespace rt {

// Something a module hands to the frame to show as a non-modal child window (a list screen,
// a preview). The frame keeps it alive while the window is open; gui/ knows how to render
// each concrete kind.
class ChildContent {
  public:
    virtual ~ChildContent() = default;
    virtual QString windowTitle() const { return {}; }
};

// The main window as the modules see it, without a widget: its child windows, its client
// size, its title, the menu and status bar it rebuilds, and the desktop it opens documents
// with. gui/ installs the real one; until then (and in tests) a quiet frame answers.
class Frame {
  public:
    virtual ~Frame() = default;

    // Child windows of the multi-document area.
    virtual void closeAllChildren() {}
    virtual int childCount() const { return 0; }
    // Shows content in a new child window; false when there is no window to show it in.
    virtual bool addChild(std::shared_ptr<ChildContent> content) { return false; }
    virtual void tileHorizontally() {}
    virtual void tileVertically() {}
    virtual void cascade() {}
    virtual void activateNextChild() {}
    virtual void arrangeIcons() {}
    virtual void minimiseAllChildren() {}

    // Client area of the frame in pixels (list columns are sized on its width).
    virtual int clientWidth() const { return 0; }
    virtual int clientHeight() const { return 0; }

    virtual void setTitle(const QString& title) { title_ = title; }
    virtual QString title() const { return title_; }

    // Builds the main menu afresh (register list or configuration changed) and installs it;
    // open child windows are not touched.
    virtual void rebuildMenu() {}
    // Builds the status bar afresh (operator logged in, data folder changed).
    virtual void refreshStatusBar() {}
    // Repaints the background (the past archive's name or the background picture).
    virtual void repaint() {}

    // Opens a file or address with the program the desktop associates with it; false when
    // nothing could open it.
    virtual bool openDocument(const QString& pathOrUrl) { return false; }

  private:
    QString title_;
};

// The frame in use: the installed one, otherwise a quiet frame with no window.
Frame& frame();
// Installs f (not owned); nullptr restores the quiet frame.
void setFrame(Frame* f);

}  // namespace rt
