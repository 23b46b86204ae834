#include "support/ScriptedUi.h"

namespace test {

class ScriptedProgress : public rt::ProgressBox {
public:
    explicit ScriptedProgress(ScriptedUi& ui) : ui_(ui) { ++ui_.openBoxes_; }
    ~ScriptedProgress() override { --ui_.openBoxes_; }

private:
    ScriptedUi& ui_;
};

class ScriptedMeter : public rt::MeterBox {
public:
    explicit ScriptedMeter(ScriptedUi& ui) : ui_(ui) { ++ui_.openBoxes_; }
    ~ScriptedMeter() override { --ui_.openBoxes_; }
    void setText(const QString& t) override { ui_.meterTexts_ << t; }
    void setPercent(double p) override { ui_.meter_.push_back(p); }

private:
    ScriptedUi& ui_;
};

ScriptedUi::ScriptedUi() { rt::setUi(this); }
ScriptedUi::~ScriptedUi() { rt::setUi(nullptr); }

QStringList ScriptedUi::texts(const QString& kind) const {
    QStringList out;
    for (const Box& b : boxes_)
        if (kind.isEmpty() || b.kind == kind) out << b.text;
    return out;
}

bool ScriptedUi::shown(const QString& text) const {
    for (const Box& b : boxes_)
        if (b.text == text) return true;
    return false;
}

void ScriptedUi::clear() {
    boxes_.clear();
    answers_.clear();
    files_.clear();
    meter_.clear();
    meterTexts_.clear();
    refusals_.clear();
}

bool ScriptedUi::next(bool fallback) {
    if (answers_.empty()) return fallback;
    bool a = answers_.front();
    answers_.pop_front();
    return a;
}

void ScriptedUi::record(const QString& kind, const QString& title, const QString& text, bool a) {
    boxes_.push_back(Box{kind, rt::boxTitle(title), text, a});
}

std::optional<QString> ScriptedUi::chooseFile(const QString& title, const QStringList& filters,
                                              const QString&) {
    std::optional<QString> path;
    if (!files_.empty()) {
        path = files_.front();
        files_.pop_front();
    }
    record("file", title, filters.join(QLatin1Char('\n')), path.has_value());
    return path;
}

std::optional<rt::FontChoice> ScriptedUi::chooseFont(const QString& face, int height) {
    std::optional<rt::FontChoice> font;
    if (!fonts_.empty()) {
        font = fonts_.front();
        fonts_.pop_front();
    }
    record("font", QString(), face + QLatin1Char(',') + QString::number(height), font.has_value());
    return font;
}

void ScriptedUi::alert(const QString& t, const QString& title) { record("alert", title, t); }
void ScriptedUi::stop(const QString& t, const QString& title) { record("stop", title, t); }
void ScriptedUi::info(const QString& t, const QString& title) { record("info", title, t); }

bool ScriptedUi::yesNo(const QString& t, const QString& title, bool yesIsDefault) {
    bool a = next(yesIsDefault);
    record("yesno", title, t, a);
    return a;
}

bool ScriptedUi::retryCancel(const QString& t, const QString& title) {
    bool a = next(false);
    record("retry", title, t, a);
    return a;
}

std::unique_ptr<rt::ProgressBox> ScriptedUi::boxMsg(const QString& title, const QString& l1,
                                                    const QString& l2, const QString& l3,
                                                    const QString& l4) {
    QStringList lines;
    for (const QString& l : {l1, l2, l3, l4})
        if (!l.isEmpty()) lines << l;
    record("boxmsg", title, lines.join('\n'));
    return std::make_unique<ScriptedProgress>(*this);
}

std::unique_ptr<rt::MeterBox> ScriptedUi::meterBox(const QString& title) {
    record("meter", title, QString());
    return std::make_unique<ScriptedMeter>(*this);
}

}  // namespace test
