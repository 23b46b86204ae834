#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "excise/movements/RegisterPrint.h"
#include "gui/PrinterCanvas.h"
#include "runtime/CanvasRecorder.h"

// The printed register draws its boxes with the box characters of its fixed-pitch font: the
// font drawn in its place must have them, as wide as its letters, tall enough to join from one
// line of the sheet to the next, and a line of the register must fit the landscape sheet.
namespace {

rt::Font registerFont(int dpi) {
    rt::Font f;
    f.face = QStringLiteral("Lucida Console");
    f.height = -8 * dpi / 72;
    f.charSet = 255;
    return f;
}

bool dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

TEST(RegisterFont, StandInHasTheBoxCharactersAsWideAsItsLetters) {
    const QFont q = gui::qtFont(registerFont(600));
    EXPECT_TRUE(QFontInfo(q).fixedPitch());
    const QFontMetricsF m(q);
    const double letter = m.horizontalAdvance(QLatin1Char('A'));
    for (QChar c : QStringLiteral("─│┌┐└┘├┤┬┴┼°")) {
        EXPECT_TRUE(m.inFont(c)) << int(c.unicode());
        EXPECT_DOUBLE_EQ(m.horizontalAdvance(c), letter) << int(c.unicode());
    }
}

TEST(RegisterFont, BoxesJoinFromOneLineOfTheSheetToTheNext) {
    // Three lines of the 100-line landscape grid at 600 units per inch.
    const int pitch = rt::a4Metrics(600, 2).vertRes / 100;
    QImage image(300, 4 * pitch + 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    gui::PainterCanvas canvas(&painter, rt::a4Metrics(600, 2));
    const QString lines[] = {QStringLiteral("┌──┐"), QStringLiteral("│  │"), QStringLiteral("│  │"),
                             QStringLiteral("└──┘")};
    for (int i = 0; i < 4; ++i) {
        rt::TextCall c;
        c.row = i * pitch;
        c.col = 10;
        c.text = lines[i];
        c.font = registerFont(600);
        canvas.text(c);
    }
    painter.end();

    const double advance = QFontMetricsF(gui::qtFont(registerFont(600))).horizontalAdvance('A');
    // The top and bottom strokes, in the middle of the second character.
    const int mid = 10 + int(1.5 * advance);
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if (dark(image, mid, y)) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    ASSERT_GT(bottom, top + 2 * pitch);
    // Both sides run unbroken from the top stroke to the bottom one.
    for (int x : {10 + int(0.5 * advance), 10 + int(3.5 * advance)}) {
        int found = -1;
        for (int dx = -3; dx <= 3 && found < 0; ++dx)
            if (dark(image, x + dx, (top + bottom) / 2)) found = x + dx;
        ASSERT_GE(found, 0);
        for (int y = top + 2; y < bottom - 2; ++y) EXPECT_TRUE(dark(image, found, y)) << y;
    }
}

TEST(RegisterFont, ALineOfTheRegisterFitsTheLandscapeSheet) {
    const rt::DeviceMetrics m = rt::a4Metrics(600, 2);
    gui::PainterCanvas canvas(nullptr, m);
    excise::RegisterPrint s;
    const QString row = excise::registerRowText(s, excise::RegisterLine{});
    ASSERT_EQ(row.size(), 167);
    EXPECT_LT(3 * m.horzRes / 220 + canvas.textWidth(row, registerFont(600)), m.horzRes);
}

}  // namespace
