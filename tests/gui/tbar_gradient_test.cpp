#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "gui/Gradient.h"

using gui::GradientBands;
using gui::gradientRuns;

namespace {

struct RunsCase {
    const char* name;
    int top, bottom;
    GradientBands bands;
    std::vector<std::pair<int, int>> expected;
};

const QColor A(10, 20, 30), B(200, 100, 0);

}  // namespace

TEST(Gradient, BandsSplitTheRowsInOrder) {
    const std::vector<RunsCase> cases = {
        {"bar bands over rows 0-60", 0, 60, gui::barBands(false), {{0, 14}, {15, 60}}},
        {"empty band list paints nothing", 0, 60, {}, {}},
        {"one band covers everything", 5, 9, {{0.3, A, B}}, {{5, 9}}},
        {"last band always reaches bottom", 0, 99, {{0.5, A, B}, {0.1, A, B}}, {{0, 49}, {50, 99}}},
        {"fractions above one stop at bottom",
         0,
         9,
         {{0.8, A, B}, {0.8, A, B}, {0.5, A, B}},
         {{0, 7}, {8, 9}}},
        {"a band past bottom is dropped", 0, 9, {{1.0, A, B}, {0.5, A, B}}, {{0, 9}}},
        {"offset top", 100, 160, gui::barBands(true), {{100, 114}, {115, 160}}},
    };
    for (const auto& c : cases) {
        const auto runs = gradientRuns(c.top, c.bottom, c.bands);
        std::vector<std::pair<int, int>> got;
        for (const auto& r : runs) got.emplace_back(r.from, r.to);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(Gradient, PaintsEachBandFromItsFirstToItsLastColour) {
    const GradientBands bands = gui::barBands(false);
    QImage img(20, 61, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        gui::GRADIENTFILL(p, 0, 0, 60, 19, bands);
    }
    auto at = [&img](int row) { return QColor(img.pixel(7, row)); };
    EXPECT_EQ(at(0), bands[0].first);
    EXPECT_EQ(at(14), bands[0].last);
    EXPECT_EQ(at(15), bands[1].first);
    EXPECT_EQ(at(60), bands[1].last);
    // A middle row lies between the band's colours.
    const QColor mid = at(37);
    EXPECT_GT(mid.blue(), bands[1].first.blue());
    EXPECT_LT(mid.blue(), bands[1].last.blue());
}

TEST(Gradient, HorizontalRunsOverColumnsAndEmptyBandsLeaveTheImage) {
    QImage img(41, 5, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        gui::GRADIENTFILL(p, 0, 0, 4, 40, {{0.5, A, A}, {0.5, B, B}}, false);
    }
    // 41 × 0.5 − 1 = 19.5: the first band ends at column 19.
    EXPECT_EQ(QColor(img.pixel(19, 2)), A);
    EXPECT_EQ(QColor(img.pixel(20, 2)), B);
    EXPECT_EQ(QColor(img.pixel(40, 2)), B);

    QImage untouched(10, 10, QImage::Format_ARGB32);
    untouched.fill(Qt::transparent);
    {
        QPainter p(&untouched);
        gui::GRADIENTFILL(p, 0, 0, 9, 9, {});
    }
    EXPECT_EQ(untouched.pixel(5, 5), qRgba(0, 0, 0, 0));
}
