#include <gtest/gtest.h>

#include "print/PreviewModel.h"

namespace {

using print::PreviewModel;

TEST(PreviewModel, NavigationBeepsAtTheEnds) {
    PreviewModel m(3, false);
    EXPECT_EQ(m.indicator(), "PAGINA  1 / 3");
    EXPECT_FALSE(m.previous());
    EXPECT_FALSE(m.first());
    EXPECT_TRUE(m.next());
    EXPECT_TRUE(m.next());
    EXPECT_FALSE(m.next());
    EXPECT_FALSE(m.last());
    EXPECT_EQ(m.indicator(), "PAGINA  3 / 3");
    EXPECT_TRUE(m.first());
    EXPECT_EQ(m.nPage, 1);
    EXPECT_EQ(PreviewModel(1, false).indicator(), "PAGINA  1");
}

TEST(PreviewModel, TwoPagesStepBackFromTheLastAndAreRefusedForLandscape) {
    PreviewModel m(5, false);
    m.last();
    EXPECT_TRUE(m.toggleTwoPages());
    EXPECT_EQ(m.nPage, 4);
    EXPECT_EQ(m.secondPage(), 5);
    EXPECT_FALSE(m.next());  // the page after the current one is the last
    EXPECT_TRUE(m.first());
    EXPECT_TRUE(m.last());
    EXPECT_EQ(m.nPage, 4);
    EXPECT_TRUE(m.toggleTwoPages());
    EXPECT_FALSE(m.lTwoPages);

    EXPECT_FALSE(PreviewModel(5, true).toggleTwoPages());
    EXPECT_FALSE(PreviewModel(1, false).toggleTwoPages());
}

TEST(PreviewModel, ZoomLeavesTwoPagesAndResetsTheFactor) {
    PreviewModel m(4, false);
    m.toggleTwoPages();
    m.setFactor(4);
    EXPECT_TRUE(m.lZoom);
    EXPECT_FALSE(m.lTwoPages);
    EXPECT_EQ(m.nZFactor, 4);
    m.setZoom(false);
    EXPECT_EQ(m.nZFactor, 1);
    m.setZoom(true);
    EXPECT_TRUE(m.toggleTwoPages());
    EXPECT_FALSE(m.lZoom);
}

TEST(PreviewModel, PageChoicesAndRangeRules) {
    using print::PageChoice;
    EXPECT_EQ(print::choosePages(PageChoice::All, 2, 1, 1, 3), (QList<int>{0, 1, 2}));
    EXPECT_EQ(print::choosePages(PageChoice::Current, 2, 1, 3, 3), (QList<int>{1}));
    EXPECT_EQ(print::choosePages(PageChoice::Range, 1, 2, 3, 3), (QList<int>{1, 2}));
    EXPECT_TRUE(print::validFrom(1, 3));
    EXPECT_FALSE(print::validFrom(0, 3));
    EXPECT_FALSE(print::validFrom(4, 3));
    EXPECT_TRUE(print::validTo(2, 3, 3));
    EXPECT_FALSE(print::validTo(2, 1, 3));
    EXPECT_FALSE(print::validTo(1, 4, 3));
}

}  // namespace
