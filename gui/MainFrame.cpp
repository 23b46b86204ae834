#include "gui/MainFrame.h"
#include "gui/Guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <vector>

#include "config/Settings.h"
#include "gui/About.h"
#include "gui/DesktopOpen.h"
#include "gui/MenuView.h"
#include "gui/Pictures.h"
#include "gui/StatusBar.h"
#include "gui/TBar.h"
#include "gui/TBarButton.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "shell/ErrorSys.h"
#include "shell/Fonts.h"
#include "shell/MainMenu.h"
#include "shell/Start.h"

namespace gui {

namespace {

std::vector<ChildRenderer>& renderers() {
    static std::vector<ChildRenderer> list;
    return list;
}

struct MainButton {
    const char* bitmap;
    const char* caption;
    const char* tooltip;
    const char* action;
    int arg;  // 0: none
    bool groupStart;
};

constexpr MainButton kMainButtons[] = {
    {"FOR_BAR", "Fornitori", "Archivio Fornitori", "FOR_BRW", 0, true},
    {"CLI_BAR", "Clienti", "Archivio Clienti", "CLI_BRW", 0, false},
    {"ART_BAR", "Articoli", "Anagrafica Articoli", "ART_BRW", 0, true},
    {"SIT_BAR", "Situazione", "Situazione Giacenze Registri Accise", "SITUAZ", 0, false},
    {"CAR_BAR", "Carico", "Carico Magazzino", "MCAR_MAG", 0, true},
    {"MBUO_BAR", "Buono", "Buono Prelievo Cliente", "MBUO_SCA", 0, true},
    {"SFAT_BAR", "Fattura", "Fatturazione", "FAT_GET", 1, false},
    {"RAC_BAR", "Registro", "Stampa Registro Carico Scarico Accise", "REG_MCS", 0, true},
    {"RUB_BAR", "Rubrica", "Rubrica Telefonica", "RUB_TEL", 0, true},
};

// Keeps a module's content alive exactly as long as the child window showing it.
class ContentHolder : public QObject {
  public:
    ContentHolder(std::shared_ptr<rt::ChildContent> content, QObject* window)
        : QObject(window), content_(std::move(content)) {}

  private:
    std::shared_ptr<rt::ChildContent> content_;
};

QFont mainFont() {
    QFont font(shell::OMAINFNT.face);
    font.setPixelSize(shell::OMAINFNT.height);
    font.setBold(shell::OMAINFNT.bold);
    return font;
}

}  // namespace

void registerChildRenderer(ChildRenderer renderer) {
    renderers().push_back(std::move(renderer));
}

MainArea::MainArea(QWidget* parent) : QMdiArea(parent) {}

void MainArea::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    QPainter painter(viewport());
    if (!rt::PRG_GES.isEmpty()) {
        painter.setFont(mainFont());
        painter.setPen(QColor(0, 0, 128));
        QFontMetrics metrics(painter.font());
        painter.drawText(50, 50 + metrics.ascent(), rt::PRG_GES);
    } else if (!background_.isNull()) {
        painter.drawPixmap(viewport()->rect(), background_);
    }
}

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent) {
    rt::setFrame(this);
    setWindowTitle(rt::PRG_TIT);
    setWindowIcon(icon(QStringLiteral("AAAICONA")));
    setGeometry(0, 0, rt::PRG_WDT * 9 / 10, rt::PRG_HGH * 9 / 10);

    area_ = new MainArea(this);
    // Closing a child window brings back the one that was active before it.
    area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    MenuView::setChildArea(area_);
    QString background = config::findFile(rt::PRG_DIR, QStringLiteral("SFONDO.BMP"));
    if (QFileInfo(background).isFile()) area_->setBackgroundPicture(QPixmap(background));
    setCentralWidget(area_);

    menu_ = new MenuView(menuBar());
    rebuildMenu();

    bar_ = TBar::New(this, 65, 60, false, BarSide::Top, true);
    bar_->setMessageHandler([this](const QString& message) {
        if (message.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(message);
    });

    auto* next = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F6")), this);
    connect(next, &QShortcut::activated, this, gui::guard([this] { activateNextChild(); }));
    // Alt+F4 asks "Fine Lavoro ?" also on a display without a window manager, where nobody
    // turns the key into a close request.
    auto* end = new QShortcut(QKeySequence(QStringLiteral("Alt+F4")), this);
    connect(end, &QShortcut::activated, this, gui::guard([this] { close(); }));

    rt::registerFunction(QStringLiteral("PRG_INFO"), [this](const rt::Args&) {
        PRG_INFO(this);
        return rt::Value();
    });
    // The folder choice of the copies to a removable disk: title and starting folder; an
    // empty text when the user cancels.
    rt::registerFunction(QStringLiteral("SEL_CARTELLA"), [this](const rt::Args& a) {
        const QString title = a.size() > 0 ? a[0].text() : QString();
        const QString start = a.size() > 1 ? a[1].text() : QString();
        return rt::Value(QFileDialog::getExistingDirectory(this, title, start));
    });
}

MainFrame::~MainFrame() {
    rt::unregisterFunction(QStringLiteral("PRG_INFO"));
    rt::unregisterFunction(QStringLiteral("SEL_CARTELLA"));
    if (&rt::frame() == this) rt::setFrame(nullptr);
}

void MainFrame::addMainButtons() {
    for (const MainButton& button : kMainButtons) {
        QString action = QString::fromLatin1(button.action);
        rt::Args args;
        if (button.arg) args.push_back(rt::Value(button.arg));
        TBarButton* added = bar_->addButton(
            QString::fromLatin1(button.bitmap), QString::fromUtf8(button.caption),
            QString::fromUtf8(button.tooltip), [action, args] { rt::callFunction(action, args); },
            button.groupStart);
        // A button whose module is not part of this build does nothing: show it so.
        if (added) added->setEnabled(rt::hasFunction(action));
    }
}

void MainFrame::run() {
    refreshStatusBar();
    showMaximized();
    // The frame takes the keys as it comes up, also where no window manager gives a new
    // window the focus (the keys would go wherever the mouse pointer happens to be).
    activateWindow();
}

StatusBar* MainFrame::status() const {
    return qobject_cast<StatusBar*>(statusBar());
}

void MainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (started_) return;
    started_ = true;
    // Queued, so the frame is on screen and maximised when the chain asks its questions.
    QTimer::singleShot(0, this, &MainFrame::runStartChain);
}

void MainFrame::runStartChain() {
    if (shell::PRG_START()) {
        // From now on an error leaves the choice to the user instead of ending the run.
        shell::setStartupFinished(true);
        return;
    }
    ending_ = true;
    close();
}

void MainFrame::closeEvent(QCloseEvent* event) {
    if (!ending_ && !shell::PRG_END()) {
        event->ignore();
        return;
    }
    ending_ = true;
    area_->closeAllSubWindows();
    event->accept();
}

void MainFrame::closeAllChildren() {
    area_->closeAllSubWindows();
}

int MainFrame::childCount() const {
    return area_->subWindowList().size();
}

bool MainFrame::addChild(std::shared_ptr<rt::ChildContent> content) {
    if (!content) return false;
    for (const ChildRenderer& render : renderers()) {
        QWidget* widget = render(*content);
        if (!widget) continue;
        QMdiSubWindow* window = area_->addSubWindow(widget);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(content->windowTitle());
        new ContentHolder(content, window);
        window->show();
        return true;
    }
    return false;
}

void MainFrame::tileHorizontally() {
    // One above the other, each as wide as the area.
    const auto windows = area_->subWindowList();
    if (windows.isEmpty()) return;
    int height = area_->viewport()->height() / windows.size();
    int top = 0;
    for (QMdiSubWindow* window : windows) {
        window->showNormal();
        window->setGeometry(0, top, area_->viewport()->width(), height);
        top += height;
    }
}

void MainFrame::tileVertically() {
    // Side by side, each as high as the area.
    const auto windows = area_->subWindowList();
    if (windows.isEmpty()) return;
    int width = area_->viewport()->width() / windows.size();
    int left = 0;
    for (QMdiSubWindow* window : windows) {
        window->showNormal();
        window->setGeometry(left, 0, width, area_->viewport()->height());
        left += width;
    }
}

void MainFrame::cascade() {
    area_->cascadeSubWindows();
}

void MainFrame::activateNextChild() {
    area_->activateNextSubWindow();
}

void MainFrame::arrangeIcons() {
    // The minimised windows in a row along the bottom edge.
    int left = 0;
    for (QMdiSubWindow* window : area_->subWindowList()) {
        if (!window->isMinimized()) continue;
        QSize size = window->size();
        window->move(left, area_->viewport()->height() - size.height());
        left += size.width();
    }
}

void MainFrame::minimiseAllChildren() {
    for (QMdiSubWindow* window : area_->subWindowList()) window->showMinimized();
    arrangeIcons();
}

int MainFrame::clientWidth() const {
    return area_->viewport()->width();
}

int MainFrame::clientHeight() const {
    return area_->viewport()->height();
}

void MainFrame::setTitle(const QString& title) {
    rt::Frame::setTitle(title);
    setWindowTitle(title);
}

QString MainFrame::title() const {
    return windowTitle();
}

void MainFrame::rebuildMenu() {
    menu_->install(shell::PRG_MENU());
}

void MainFrame::refreshStatusBar() {
    setStatusBar(new StatusBar(this));
    if (bar_) bar_->update();
}

void MainFrame::repaint() {
    area_->viewport()->update();
}

bool MainFrame::openDocument(const QString& pathOrUrl) {
    if (QFileInfo::exists(pathOrUrl)) return openWithDesktop(pathOrUrl);
    const QUrl url(pathOrUrl);
    return url.isValid() && QDesktopServices::openUrl(url);
}

int MAIN() {
    QScreen* screen = QGuiApplication::primaryScreen();
    shell::PRG_INIT(screen ? screen->geometry().size() : QSize(1024, 768));
    MainFrame frame;
    shell::loadRegisterList();
    frame.addMainButtons();
    frame.run();
    return QApplication::exec();
}

}  // namespace gui
