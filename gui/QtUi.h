#pragma once
#include "runtime/Ui.h"

namespace gui {

// The message boxes and progress boxes of the system on Qt: boxes titled boxTitle(title)
// with their icon and preselected button, the non-modal progress box of BOXMSG (80 columns,
// Arial 22, black on white) and the meter box.
class QtUi : public rt::Ui {
  public:
    void alert(const QString& text, const QString& title = {}) override;
    void stop(const QString& text, const QString& title = {}) override;
    void info(const QString& text, const QString& title = {}) override;
    bool yesNo(const QString& text, const QString& title = {}, bool yesIsDefault = true) override;
    bool retryCancel(const QString& text, const QString& title = {}) override;
    std::unique_ptr<rt::ProgressBox> boxMsg(const QString& title, const QString& line1,
                                            const QString& line2, const QString& line3,
                                            const QString& line4) override;
    std::unique_ptr<rt::MeterBox> meterBox(const QString& title) override;
    std::optional<QString> chooseFile(const QString& title, const QStringList& filters,
                                      const QString& start) override;
    std::optional<rt::FontChoice> chooseFont(const QString& face, int height) override;
    void refused(const QString& why) override;
    void processEvents() override;
    void repaint() override;
};

// Installs the Qt message boxes and the Qt form host for the running program.
void installQtDialogs();

}  // namespace gui
