#pragma once
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <functional>

#include "runtime/Frame.h"

namespace gui {

class MenuView;
class StatusBar;
class TBar;

// The frame's child area. Behind the child windows it shows the selected past archive's
// name, or else the background picture stretched over the whole area.
class MainArea : public QMdiArea {
    Q_OBJECT
  public:
    explicit MainArea(QWidget* parent = nullptr);
    void setBackgroundPicture(const QPixmap& picture) { background_ = picture; }
    const QPixmap& backgroundPicture() const { return background_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap background_;
};

// Turns the content a module hands to the frame into a widget; nullptr when it is not of
// the kind the renderer knows. List screens and previews register theirs.
using ChildRenderer = std::function<QWidget*(rt::ChildContent&)>;
void registerChildRenderer(ChildRenderer renderer);

// The main window: menu, button bar, child area and status bar. It is the rt::frame() of
// the modules while it lives.
class MainFrame : public QMainWindow, public rt::Frame {
    Q_OBJECT
  public:
    // The frame as the start sequence creates it: title, 90 % of the desktop, menu,
    // background picture and the button bar.
    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    // The nine main buttons of the bar.
    void addMainButtons();
    // Builds the status bar and shows the frame maximised; the first show runs the start
    // chain.
    void run();

    MainArea* area() const { return area_; }
    TBar* bar() const { return bar_; }
    StatusBar* status() const;
    MenuView* menuView() const { return menu_; }
    // Whether the start chain ran (on the first show).
    bool started() const { return started_; }

    // rt::Frame
    void closeAllChildren() override;
    int childCount() const override;
    bool addChild(std::shared_ptr<rt::ChildContent> content) override;
    void tileHorizontally() override;
    void tileVertically() override;
    void cascade() override;
    void activateNextChild() override;
    void arrangeIcons() override;
    void minimiseAllChildren() override;
    int clientWidth() const override;
    int clientHeight() const override;
    void setTitle(const QString& title) override;
    QString title() const override;
    void rebuildMenu() override;
    void refreshStatusBar() override;
    void repaint() override;
    bool openDocument(const QString& pathOrUrl) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void runStartChain();
    MainArea* area_ = nullptr;
    TBar* bar_ = nullptr;
    MenuView* menu_ = nullptr;
    bool started_ = false;
    bool ending_ = false;
};

// The program: start sequence, frame, message loop. Returns the exit code.
int MAIN();

}  // namespace gui
