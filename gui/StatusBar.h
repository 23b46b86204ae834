#pragma once
#include <QStatusBar>

class QLabel;
class QTimer;

namespace gui {

// The frame's status bar: the operator (or the product's credit line), the data folder, the
// date and a clock. PRG_MSG builds it afresh whenever the operator or the folder changes.
class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);

    QString operatorText() const;
    QString archiveText() const;
    int operatorWidth() const;
    int archiveWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void tick();
    QLabel* operator_;
    QLabel* archive_;
    QLabel* date_;
    QLabel* clock_;
    QTimer* timer_;
};

}  // namespace gui
