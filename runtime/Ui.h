#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace rt {

// A non-modal progress box (BOXMSG): shown while it lives, closed when destroyed.
class ProgressBox {
public:
    virtual ~ProgressBox() = default;
};

// A box with one text line and a meter from 0 to 100 ("Verifica Archivi" and the rebuilds).
class MeterBox {
public:
    virtual ~MeterBox() = default;
    virtual void setText(const QString& text) = 0;
    virtual void setPercent(double percent) = 0;
};

// A font as the font dialog gives it back.
struct FontChoice {
    QString face;
    int pointSize = 0;
    int weight = 400;  // 400 normal, 700 bold; the steps between as the face has them
    bool italic = false;
    bool underline = false;
    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

// The message boxes and progress boxes of the system. Subsystems ask this contract and never
// a widget: gui/ implements it with Qt, tests with a scripted double that records every box
// and answers from a queue. An empty title means the program title PRG_TIT.
class Ui {
public:
    virtual ~Ui() = default;
    virtual void alert(const QString& text, const QString& title = {}) = 0;
    virtual void stop(const QString& text, const QString& title = {}) = 0;
    virtual void info(const QString& text, const QString& title = {}) = 0;
    // true for Yes. yesIsDefault says which button is preselected.
    virtual bool yesNo(const QString& text, const QString& title = {}, bool yesIsDefault = true) = 0;
    // true for Retry (preselected).
    virtual bool retryCancel(const QString& text, const QString& title = {}) = 0;
    virtual std::unique_ptr<ProgressBox> boxMsg(const QString& title, const QString& line1,
                                                const QString& line2 = {},
                                                const QString& line3 = {},
                                                const QString& line4 = {}) = 0;
    virtual std::unique_ptr<MeterBox> meterBox(const QString& title) = 0;
    // The file choice of an existing file: the chosen path, nullopt when the user cancels.
    // filters: "Name (*.ext)" entries, the first preselected; start: a file or folder to
    // start in (the current folder when empty). Without a display nothing is chosen.
    virtual std::optional<QString> chooseFile(const QString& title, const QStringList& filters,
                                              const QString& start = {}) {
        return std::nullopt;
    }
    // The font dialog, opened on a face and a height in points (negative: a character
    // height): the chosen font, nullopt when the user cancels. Without a display nothing is
    // chosen.
    virtual std::optional<FontChoice> chooseFont(const QString& face, int height) {
        return std::nullopt;
    }
    // A key or a paste an entry refused (a letter in a number, a character the tables cannot
    // hold): the user hears it and reads why on the status line; nothing is shown modal.
    virtual void refused(const QString& why) {}
    // Lets the display catch up during long work whose window takes the user's input (a
    // report's break button).
    virtual void processEvents() {}
    // Lets the display repaint during work the user must not interleave with (the retry
    // loops): keys and clicks wait until the work is over.
    virtual void repaint() {}
};

// The Ui in use. Until one is installed, a quiet one answers No/Cancel and shows nothing.
Ui& ui();
// Installs ui (not owned); nullptr restores the quiet one.
void setUi(Ui* ui);
// title, or PRG_TIT when title is empty.
QString boxTitle(const QString& title);

}  // namespace rt
