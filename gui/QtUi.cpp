#include "gui/QtUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "gui/FormDialog.h"
#include "gui/FormFonts.h"
#include "gui/FormLayout.h"
#include "gui/Modal.h"
#include "gui/StatusBar.h"
#include "lists/Dialogs.h"

namespace gui {

namespace {

// The progress boxes and retry loops repaint the display but keep the user's keys and clicks
// for after the work: a menu item started in the middle would meet tables being rebuilt or
// waited for.
void repaintOnly() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QWidget* owner() {
    return modalOwner();
}

// The main frame while it is on screen.
QWidget* mainFrame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return nullptr;
}

// A box of the program sits in the middle of the frame (of the screen before the frame is
// up), whichever window happens to be active.
void centreOnFrame(QWidget* window) {
    QRect area;
    if (QWidget* frame = mainFrame())
        area = frame->geometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) window->move(area.center() - window->rect().center());
}

// Room in a message box for its whole title: the window's title bar is only as wide as the
// box, and a short text would cut the title ("Magazzino Accise Prodotti...").
int titleRoom(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    // The title bar's icon and its three buttons beside the text.
    constexpr int kTitleBarExtras = 160;
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarExtras;
}

void fitTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(
        new QSpacerItem(titleRoom(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

// Texts of the system separate their lines with carriage returns.
QString lines(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& text, const QString& title,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton preselected) {
    const Modal modal;
    // On the heap: a box whose window is closed under it (a dialog that ends while its
    // message is up) goes with it, and the question counts as its escape answer.
    QPointer<QMessageBox> box =
        new QMessageBox(icon, rt::boxTitle(title), lines(text), buttons, modal.owner());
    static const struct {
        QMessageBox::StandardButton button;
        const char* caption;
    } kCaptions[] = {{QMessageBox::Ok, "OK"},
                     {QMessageBox::Yes, "&Sì"},
                     {QMessageBox::No, "&No"},
                     {QMessageBox::Retry, "&Riprova"},
                     {QMessageBox::Cancel, "&Annulla"}};
    for (const auto& c : kCaptions)
        if (QAbstractButton* b = box->button(c.button)) b->setText(QString::fromUtf8(c.caption));
    box->setDefaultButton(preselected);
    const QMessageBox::StandardButton escape =
        buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
        : buttons.testFlag(QMessageBox::No)   ? QMessageBox::No
                                              : QMessageBox::Ok;
    box->setEscapeButton(escape);
    fitTitle(*box);
    const int answer = box->exec();
    if (!box) return escape;
    delete box;
    return static_cast<QMessageBox::StandardButton>(answer);
}

class BoxMsgWindow : public rt::ProgressBox {
  public:
    BoxMsgWindow(const QString& title, const lists::BoxMsgGeometry& g) {
        // A tool window over the frame: it stays in front and does not hold up the user.
        window_ = new QWidget(owner(), Qt::Tool | Qt::WindowTitleHint);
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->setWindowTitle(rt::boxTitle(title));
        const QFont font = qtFont({QStringLiteral("Arial"), 22, false});
        const FormMetrics m = formMetrics(font);
        QPalette pal = window_->palette();
        pal.setColor(QPalette::Window, QColor(255, 255, 255));
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
        window_->setPalette(pal);
        window_->setAutoFillBackground(true);
        window_->setFixedSize(m.x(g.columns), m.y(g.rows));
        for (int i = 0; i < g.lines.size(); ++i) {
            auto* l = new QLabel(g.lines[i], window_);
            l->setTextFormat(Qt::PlainText);
            l->setFont(font);
            l->setGeometry(m.x(1), m.y(g.lineRows[i]), m.x(g.columns - 2), m.y(1.2));
        }
        centreOnFrame(window_);
        window_->show();
        repaintOnly();
    }
    ~BoxMsgWindow() override { delete window_; }

  private:
    QWidget* window_ = nullptr;
};

class MeterWindow : public rt::MeterBox {
  public:
    explicit MeterWindow(const QString& title) {
        window_ = new QWidget(owner(), Qt::Tool | Qt::WindowTitleHint);
        window_->setWindowTitle(rt::boxTitle(title));
        auto* layout = new QVBoxLayout(window_);
        text_ = new QLabel(window_);
        bar_ = new QProgressBar(window_);
        bar_->setRange(0, 100);
        layout->addWidget(text_);
        layout->addWidget(bar_);
        window_->setMinimumWidth(420);
        window_->adjustSize();
        centreOnFrame(window_);
        window_->show();
        repaintOnly();
    }
    ~MeterWindow() override { delete window_; }
    void setText(const QString& text) override {
        text_->setText(text);
        repaintOnly();
    }
    void setPercent(double percent) override {
        bar_->setValue(qBound(0, qRound(percent), 100));
        repaintOnly();
    }

  private:
    QWidget* window_ = nullptr;
    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

}  // namespace

void QtUi::alert(const QString& text, const QString& title) {
    ask(QMessageBox::Warning, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUi::stop(const QString& text, const QString& title) {
    ask(QMessageBox::Critical, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUi::info(const QString& text, const QString& title) {
    ask(QMessageBox::Information, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtUi::yesNo(const QString& text, const QString& title, bool yesIsDefault) {
    return ask(QMessageBox::Question, text, title, QMessageBox::Yes | QMessageBox::No,
               yesIsDefault ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

bool QtUi::retryCancel(const QString& text, const QString& title) {
    return ask(QMessageBox::Question, text, title, QMessageBox::Retry | QMessageBox::Cancel,
               QMessageBox::Retry) == QMessageBox::Retry;
}

std::unique_ptr<rt::ProgressBox> QtUi::boxMsg(const QString& title, const QString& line1,
                                              const QString& line2, const QString& line3,
                                              const QString& line4) {
    return std::make_unique<BoxMsgWindow>(title, lists::boxMsgGeometry(line1, line2, line3, line4));
}

std::unique_ptr<rt::MeterBox> QtUi::meterBox(const QString& title) {
    return std::make_unique<MeterWindow>(title);
}

std::optional<QString> QtUi::chooseFile(const QString& title, const QStringList& filters,
                                        const QString& start) {
    const Modal modal;
    const QString path = QFileDialog::getOpenFileName(modal.owner(), title, start,
                                                      filters.join(QStringLiteral(";;")));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<rt::FontChoice> QtUi::chooseFont(const QString& face, int height) {
    QFont initial = QApplication::font();
    if (!face.trimmed().isEmpty()) initial.setFamily(face.trimmed());
    // The height as the layouts keep it, in points either way.
    if (height != 0) initial.setPointSize(std::abs(height));
    bool ok = false;
    const Modal modal;
    const QFont f = QFontDialog::getFont(&ok, initial, modal.owner());
    if (!ok) return std::nullopt;
    rt::FontChoice c;
    c.face = f.family();
    c.pointSize = f.pointSize() > 0 ? f.pointSize() : int(std::lround(f.pointSizeF()));
    c.weight = f.weight();
    c.italic = f.italic();
    c.underline = f.underline();
    return c;
}

void QtUi::refused(const QString& why) {
    tellRefused(why);
}

void QtUi::processEvents() {
    QCoreApplication::processEvents();
}

void QtUi::repaint() {
    repaintOnly();
}

void installQtDialogs() {
    static QtUi ui;
    static QtFormHost host;
    rt::setUi(&ui);
    rt::setFormHost(&host);
}

}  // namespace gui
