#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "runtime/Ui.h"

namespace test {

// The Ui test double: records every box it is asked to show and answers the questions
// (yes/no, retry/cancel) from a queue. When the queue is empty a question gets its
// preselected answer for yes/no and Cancel for retry/cancel.
class ScriptedUi : public rt::Ui {
public:
    struct Box {
        QString kind;   // "alert", "stop", "info", "yesno", "retry", "boxmsg", "meter"
        QString title;  // as shown: PRG_TIT when the caller gave none
        QString text;   // for boxmsg: the non-empty lines joined by '\n'
        bool answer = false;
    };

    ScriptedUi();   // installs itself
    ~ScriptedUi() override;  // restores the quiet Ui

    // Queue answers for the next questions, in order.
    void answer(bool a) { answers_.push_back(a); }
    void answers(std::initializer_list<bool> list) { answers_.insert(answers_.end(), list); }
    // Queue the path the next file choice returns; nullopt cancels it. A file choice with
    // nothing queued is cancelled. Each choice is recorded as a box of kind "file" whose
    // text is its filters joined by '\n'.
    void chooseNext(std::optional<QString> path) { files_.push_back(std::move(path)); }

    // Queue the font the next font dialog returns; nullopt cancels it. A font dialog with
    // nothing queued is cancelled. Each is recorded as a box of kind "font" whose text is the
    // face and the height it opened with ("Arial,-12").
    void chooseFontNext(std::optional<rt::FontChoice> font) { fonts_.push_back(std::move(font)); }

    const std::vector<Box>& boxes() const { return boxes_; }
    // Texts of the boxes of one kind, or of all when kind is empty.
    QStringList texts(const QString& kind = {}) const;
    bool shown(const QString& text) const;
    int openProgressBoxes() const { return openBoxes_; }
    const std::vector<double>& meterPercents() const { return meter_; }
    QStringList meterTexts() const { return meterTexts_; }
    // The reasons of the keys an entry refused (not boxes: nothing modal is shown).
    const QStringList& refusals() const { return refusals_; }
    void clear();

    void alert(const QString& text, const QString& title) override;
    void stop(const QString& text, const QString& title) override;
    void info(const QString& text, const QString& title) override;
    bool yesNo(const QString& text, const QString& title, bool yesIsDefault) override;
    bool retryCancel(const QString& text, const QString& title) override;
    std::unique_ptr<rt::ProgressBox> boxMsg(const QString& title, const QString& l1,
                                            const QString& l2, const QString& l3,
                                            const QString& l4) override;
    std::unique_ptr<rt::MeterBox> meterBox(const QString& title) override;
    std::optional<QString> chooseFile(const QString& title, const QStringList& filters,
                                      const QString& start) override;
    std::optional<rt::FontChoice> chooseFont(const QString& face, int height) override;
    void refused(const QString& why) override { refusals_ << why; }

  private:
    friend class ScriptedProgress;
    friend class ScriptedMeter;
    bool next(bool fallback);
    void record(const QString& kind, const QString& title, const QString& text, bool answer = false);

    std::deque<bool> answers_;
    std::deque<std::optional<QString>> files_;
    std::deque<std::optional<rt::FontChoice>> fonts_;
    std::vector<Box> boxes_;
    int openBoxes_ = 0;
    std::vector<double> meter_;
    QStringList meterTexts_;
    QStringList refusals_;
};

}  // namespace test
