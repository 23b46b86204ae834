#include "gui/StatusBar.h"
#include "gui/Guard.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>

#include "gui/Gradient.h"
#include "gui/KeyboardState.h"
#include "shell/StatusLine.h"

namespace gui {

namespace {

// Long enough to be read after the beep; the next refusal replaces it at once.
constexpr int kRefusalMillis = 8000;

QLabel* item(QWidget* parent, const QString& text, int width) {
    auto* label = new QLabel(text, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMargin(2);
    if (width > 0) label->setFixedWidth(width);
    return label;
}

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    shell::StatusItems items = shell::statusItems();
    // The operator item takes its width when the bar has room for it; on a narrower bar it
    // gives way, so the date and the clock stay whole.
    operator_ = item(this, items.operatorText, 0);
    operator_->setMinimumWidth(1);
    operator_->setMaximumWidth(items.operatorWidth);
    archive_ = item(this, items.archive, items.archiveWidth);
    caps_ = item(this, QStringLiteral("MAIUSC"), 0);
    num_ = item(this, QStringLiteral("NUM"), 0);
    insert_ = item(this, QStringLiteral("INS"), 0);
    date_ = item(this, {}, 0);
    clock_ = item(this, {}, 0);
    // The operator item gives way to the message of the bar button under the mouse.
    addWidget(operator_, 1);
    addPermanentWidget(archive_);
    addPermanentWidget(caps_);
    addPermanentWidget(num_);
    addPermanentWidget(insert_);
    addPermanentWidget(date_);
    addPermanentWidget(clock_);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, gui::guard([this] { tick(); }));
    timer_->start(1000);
    tick();
    connect(&KeyboardState::instance(), &KeyboardState::changed, this,
            gui::guard([this] { showKeyboard(); }));
    showKeyboard();
}

// An indicator that is off is greyed, so the bar keeps its layout.
void StatusBar::showKeyboard() {
    const KeyboardState& keys = KeyboardState::instance();
    caps_->setEnabled(keys.capsLock());
    num_->setEnabled(keys.numLock());
    insert_->setEnabled(keys.insert());
}

QStringList StatusBar::keyboardLit() const {
    QStringList lit;
    for (const QLabel* label : {caps_, num_, insert_})
        if (label->isEnabled()) lit << label->text();
    return lit;
}

void StatusBar::tick() {
    QDateTime now = QDateTime::currentDateTime();
    date_->setText(now.toString(QStringLiteral("dd-MM-yyyy")));
    clock_->setText(now.toString(QStringLiteral("HH:mm:ss")));
}

QString StatusBar::operatorText() const {
    return operator_->text();
}
QString StatusBar::archiveText() const {
    return archive_->text();
}
int StatusBar::operatorWidth() const {
    return operator_->maximumWidth();
}
int StatusBar::archiveWidth() const {
    return archive_->minimumWidth();
}

void StatusBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    GRADIENTFILL(painter, 0, 0, height() - 1, width() - 1, barBands(false));
    painter.end();
    QStatusBar::paintEvent(event);
}

void tellRefused(const QString& why) {
    QApplication::beep();
    if (why.isEmpty()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* bar = w->isVisible() && qobject_cast<QMainWindow*>(w)
                        ? w->findChild<StatusBar*>(QString(), Qt::FindDirectChildrenOnly)
                        : nullptr;
        if (!bar) continue;
        bar->showMessage(why, kRefusalMillis);
        return;
    }
}

}  // namespace gui
