#pragma once
#include <QAbstractButton>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <functional>

class QMenu;

namespace gui {

class TBar;

// A bitmap button of a bar: picture above the caption, tooltip, highlight while the mouse is
// over it or it is pressed. The bar places it; a drop-down menu widens it by its arrow.
class TBarButton : public QAbstractButton {
    Q_OBJECT
  public:
    TBarButton(const QString& bitmap, const QString& caption, const QString& tooltip,
               std::function<void()> action, QWidget* parent = nullptr);

    QString bitmap() const { return bitmap_; }
    QString caption() const { return text(); }
    // Shown in the window's status bar while the mouse is over the button: the tooltip unless
    // set otherwise.
    QString message() const { return message_; }
    void setMessage(const QString& message) { message_ = message; }
    // Changes picture, tooltip and caption together (the toggles of the preview's bar).
    void setLook(const QString& bitmap, const QString& tooltip, const QString& caption);

    bool groupStart() const { return groupStart_; }
    void setGroupStart(bool on) { groupStart_ = on; }
    // The caption at the left of the button and the picture after it, instead of the
    // caption under the picture.
    void setCaptionLeft(bool on);
    bool captionLeft() const { return captionLeft_; }
    QMenu* dropMenu() const;
    void setDropMenu(QMenu* menu);

    // The bar the button belongs to (set by the bar when it is added).
    TBar* bar() const;
    void setBar(TBar* bar);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void paintBackground(QPainter& p, bool highlight);
    void paintCaptionBelow(QPainter& p, const QRect& face, QIcon::Mode mode, const QColor& ink);
    void paintCaptionLeft(QPainter& p, const QRect& face, QIcon::Mode mode, const QColor& ink);
    QString bitmap_;
    QString message_;
    std::function<void()> action_;
    QPointer<QObject> menu_;  // a QMenu
    QPointer<QObject> bar_;   // a TBar
    bool groupStart_ = false;
    bool hover_ = false;
    bool captionLeft_ = false;
};

}  // namespace gui
