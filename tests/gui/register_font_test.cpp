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
    return excise::registerFont(rt::a4Metrics(dpi, 2));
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

// The row labels of the heading box stand on three lines one under the other ("RI", "GO",
// "N."): every line's letters keep clear of the next line's.
TEST(RegisterFont, LettersOfOneLineKeepClearOfTheNext) {
    for (int dpi : {300, 600}) {
        SCOPED_TRACE(dpi);
        const rt::DeviceMetrics m = rt::a4Metrics(dpi, 2);
        const int pitch = m.vertRes / 100;
        QImage image(20 * pitch, 5 * pitch, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        gui::PainterCanvas canvas(&painter, m);
        const QString lines[] = {QStringLiteral("RI│GO"), QStringLiteral("GO│PR"),
                                 QStringLiteral("N.│OV")};
        for (int i = 0; i < 3; ++i) {
            rt::TextCall c;
            c.row = (i + 1) * pitch;
            c.col = 0;
            c.text = lines[i];
            c.font = registerFont(dpi);
            canvas.text(c);
        }
        painter.end();
        // Between the letters of two lines (left of the bar) a blank pixel row is left.
        const int letters = canvas.textWidth(QStringLiteral("RI"), registerFont(dpi));
        auto blankRow = [&](int y) {
            for (int x = 0; x < letters; ++x)
                if (dark(image, x, y)) return false;
            return true;
        };
        for (int gap : {2, 3}) {
            bool found = false;
            for (int y = gap * pitch - pitch / 3; y <= gap * pitch + pitch / 3 && !found; ++y)
                found = blankRow(y);
            EXPECT_TRUE(found) << "between lines " << gap - 1 << " and " << gap;
        }
        // The cell is no taller than a line, and a line of the register still spans the sheet
        // as at 8 points.
        const QFontMetricsF fm(gui::qtFont(registerFont(dpi)));
        EXPECT_LE(fm.height(), pitch + 1);
        EXPECT_NEAR(fm.horizontalAdvance(QLatin1Char('A')), 0.6 * 8 * dpi / 72,
                    0.02 * 8 * dpi / 72);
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
