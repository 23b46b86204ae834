#include <QMainWindow>
#include <QResizeEvent>
#include <QStatusBar>

#include "gui/TBar.h"

namespace gui {

namespace {
int sideIndex(BarSide side) {
    return static_cast<int>(side) - 1;
}
}  // namespace

BarHost::BarHost(QWidget* parent) : QWidget(parent) {}

BarHost::~BarHost() {
    // The bars are deleted with the other children after this host is gone: they must not
    // come back to release their side.
    for (TBar* bar : findChildren<TBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->host_ = nullptr;
}

BarHost* BarHost::of(QWidget* window) {
    if (!window) return nullptr;
    if (auto* host = qobject_cast<BarHost*>(window)) return host;
    auto* main = qobject_cast<QMainWindow*>(window);
    if (!main) return nullptr;
    if (auto* host = qobject_cast<BarHost*>(main->centralWidget())) return host;
    auto* host = new BarHost(main);
    QWidget* old = main->takeCentralWidget();
    main->setCentralWidget(host);
    if (old) host->setClient(old);
    return host;
}

void BarHost::setClient(QWidget* client) {
    client_ = client;
    if (client) {
        client->setParent(this);
        client->show();
    }
    relayout();
}

TBar* BarHost::bar(BarSide side) const {
    if (side == BarSide::Float) return nullptr;
    return sides_[sideIndex(side)];
}

bool BarHost::hasStatusBar() const {
    auto* main = qobject_cast<QMainWindow*>(parentWidget());
    if (!main) return false;
    const auto bars = main->findChildren<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto* sb : bars)
        if (!(sb->isHidden() && sb->testAttribute(Qt::WA_WState_ExplicitShowHide))) return true;
    return false;
}

void BarHost::take(BarSide side, TBar* bar) {
    if (side == BarSide::Float) return;
    sides_[sideIndex(side)] = bar;
}

void BarHost::release(TBar* bar) {
    for (auto& s : sides_)
        if (s == bar) s = nullptr;
}

void BarHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void BarHost::relayout() {
    QRect free = rect();
    if (TBar* b = sides_[sideIndex(BarSide::Top)]) {
        b->setGeometry(0, 0, width(), b->thickness_);
        free.setTop(b->thickness_);
    }
    if (TBar* b = sides_[sideIndex(BarSide::Bottom)]) {
        b->setGeometry(0, height() - b->thickness_, width(), b->thickness_);
        free.setBottom(height() - b->thickness_ - 1);
    }
    if (TBar* b = sides_[sideIndex(BarSide::Left)]) {
        b->setGeometry(0, free.top(), b->thickness_, free.height());
        free.setLeft(b->thickness_);
    }
    if (TBar* b = sides_[sideIndex(BarSide::Right)]) {
        b->setGeometry(width() - b->thickness_, free.top(), b->thickness_, free.height());
        free.setRight(width() - b->thickness_ - 1);
    }
    if (client_) client_->setGeometry(free);
}

}  // namespace gui
