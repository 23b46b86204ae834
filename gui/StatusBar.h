#pragma once
#include <QStatusBar>

class QLabel;
class QTimer;

namespace gui {

// The frame's status bar: the operator (or the product's credit line), the data folder, the
// keyboard state (Caps Lock, Num Lock, insert typing), the date and a clock. PRG_MSG builds it
// afresh whenever the operator or the folder changes.
class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);

    QString operatorText() const;
    QString archiveText() const;
    int operatorWidth() const;
    int archiveWidth() const;
    // The keyboard indicators that are lit, in the order shown.
    QStringList keyboardLit() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void tick();
    void showKeyboard();
    QLabel* operator_;
    QLabel* archive_;
    QLabel* caps_;
    QLabel* num_;
    QLabel* insert_;
    QLabel* date_;
    QLabel* clock_;
    QTimer* timer_;
};

// A key or a paste an entry refused: a beep, and why on the frame's status line for a few
// seconds.
void tellRefused(const QString& why);

}  // namespace gui
