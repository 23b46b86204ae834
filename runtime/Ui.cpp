#include "runtime/Ui.h"

#include "runtime/Globals.h"

namespace rt {

namespace {

class QuietMeter : public MeterBox {
public:
    void setText(const QString&) override {}
    void setPercent(double) override {}
};

class QuietUi : public Ui {
public:
    void alert(const QString&, const QString&) override {}
    void stop(const QString&, const QString&) override {}
    void info(const QString&, const QString&) override {}
    bool yesNo(const QString&, const QString&, bool) override { return false; }
    bool retryCancel(const QString&, const QString&) override { return false; }
    std::unique_ptr<ProgressBox> boxMsg(const QString&, const QString&, const QString&,
                                        const QString&, const QString&) override {
        return std::make_unique<ProgressBox>();
    }
    std::unique_ptr<MeterBox> meterBox(const QString&) override {
        return std::make_unique<QuietMeter>();
    }
};

QuietUi quiet;
Ui* current = &quiet;

}  // namespace

Ui& ui() { return *current; }

void setUi(Ui* u) { current = u ? u : &quiet; }

QString boxTitle(const QString& title) { return title.isEmpty() ? PRG_TIT : title; }

}  // namespace rt
