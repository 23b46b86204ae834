#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "gui/DesktopOpen.h"
#include "gui/PrinterCanvas.h"
#include "gui/PrinterPdf.h"
#include "gui/PrinterSystemQt.h"
#include "runtime/CanvasRecorder.h"
#include "runtime/Globals.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Rows and columns of the dark pixels of an image: {top, left, bottom, right}; top is -1
// when there are none.
QRect ink(const QImage& image) {
    int top = -1, left = image.width(), bottom = -1, right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0) top = y;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage draw(const std::function<void(rt::Canvas&)>& paint, QSize size = {1200, 600}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    gui::PainterCanvas canvas(&painter, rt::a4Metrics(600));
    paint(canvas);
    painter.end();
    return image;
}

rt::TextCall call(const QString& text, int row, int col, int width = 0, int align = rt::kSayLeft) {
    rt::TextCall c;
    c.text = text;
    c.row = row;
    c.col = col;
    c.width = width;
    c.align = align;
    c.font.face = "ARIAL";
    c.font.height = -100;
    return c;
}

TEST(PrinterCanvas, FacesMapToTheMetricCompatibleOnes) {
    const std::pair<const char*, const char*> cases[] = {
        {"ARIAL", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"COURIER", "Liberation Mono"},
        {"Courier New", "Liberation Mono"},
        {"Lucida Console", "DejaVu Sans Mono"},
        {"Times New Roman", "Liberation Serif"},
        {"Verdana", "Verdana"},
    };
    for (const auto& [face, mapped] : cases) EXPECT_EQ(gui::mapFontFace(face), mapped) << face;
}

TEST(PrinterCanvas, TextHangsFromTheTopOfItsCell) {
    const rt::TextCall c = call("H", 100, 100);
    const QRect r = ink(draw([&](rt::Canvas& canvas) { canvas.text(c); }));
    ASSERT_FALSE(r.isNull());
    const QFontMetricsF fm(gui::qtFont(c.font));
    EXPECT_GE(r.top(), 100);
    EXPECT_NEAR(r.bottom(), 100 + fm.ascent(), 2);  // the baseline sits an ascent below
    EXPECT_NEAR(r.left(), 100, 12);
}

TEST(PrinterCanvas, AlignmentAndClippingInAWidth) {
    const QRect right =
        ink(draw([](rt::Canvas& c) { c.text(call("HHH", 50, 100, 600, rt::kSayRight)); }));
    EXPECT_NEAR(right.right(), 700, 12);
    const QRect clipped =
        ink(draw([](rt::Canvas& c) { c.text(call("HHHHHHHHHHHHHHHH", 50, 100, 300)); }));
    EXPECT_LE(clipped.right(), 400);
    const QRect noWidth =
        ink(draw([](rt::Canvas& c) { c.text(call("HHH", 50, 100, 0, rt::kSayRight)); }));
    EXPECT_EQ(noWidth.left() <= 12, true);  // the text would start left of 0: it starts at 0
}

TEST(PrinterCanvas, MeasuresAgreeWithTheDeviceIndependentOnes) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    gui::PainterCanvas canvas(&painter, rt::a4Metrics(600));
    rt::Font arial;
    arial.face = "ARIAL";
    arial.height = -83;
    for (const char* text : {"B", "BBBBBBBBBB", "Registro di carico e scarico"})
        EXPECT_NEAR(canvas.textWidth(text, arial), rt::approxTextWidth(text, arial),
                    1 + rt::approxTextWidth(text, arial) / 50)
            << text;
    EXPECT_NEAR(canvas.textHeight(arial), rt::approxTextHeight(arial), 2);
}

// A small enhanced metafile: a black filled rectangle inside a 100 × 100 frame.
QByteArray tinyEmf() {
    QByteArray b;
    auto u32 = [&b](quint32 v) {
        char raw[4];
        qToLittleEndian(v, raw);
        b.append(raw, 4);
    };
    auto u16 = [&b](quint16 v) {
        char raw[2];
        qToLittleEndian(v, raw);
        b.append(raw, 2);
    };
    const quint32 total = 88 + 24 + 12 + 24 + 20;
    u32(1), u32(88);
    for (quint32 v : {0u, 0u, 99u, 99u}) u32(v);
    for (quint32 v : {0u, 0u, 2645u, 2645u}) u32(v);
    u32(0x464D4520), u32(0x10000), u32(total), u32(5);
    u16(2), u16(0);
    u32(0), u32(0), u32(0);
    u32(100), u32(100), u32(26), u32(26);
    u32(39), u32(24), u32(1), u32(0), u32(0), u32(0);      // solid black brush
    u32(37), u32(12), u32(1);                              // selected
    u32(43), u32(24), u32(10), u32(10), u32(90), u32(90);  // rectangle
    u32(14), u32(20), u32(0), u32(16), u32(20);            // end
    return b;
}

TEST(PrinterCanvas, WidthsAreTheShapedWidthsForEveryFace) {
    // The mapped faces sum their characters' advances, the others are shaped: either way
    // the width is the one Qt lays the text out with, ligatures and all.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    gui::PainterCanvas canvas(&painter, rt::a4Metrics(600));
    for (const char* face : {"ARIAL", "COURIER NEW", "TIMES NEW ROMAN", "LUCIDA CONSOLE",
                             "ARIAL NARROW", "DejaVu Serif"}) {
        for (int height : {-83, -100, 140}) {
            rt::Font font;
            font.face = face;
            font.height = height;
            font.weight = height == -100 ? 700 : 400;
            const QFontMetricsF shaped(gui::qtFont(font));
            for (const char* text :
                 {"Gasolio autotrazione lotto 977", "-45.000.000,000", "official fluffy ffi ffl",
                  "Città perché è così", "Densità 15° € «Œ»", ""})
                EXPECT_EQ(canvas.textWidth(QString::fromUtf8(text), font),
                          int(std::lround(shaped.horizontalAdvance(QString::fromUtf8(text)))))
                    << face << " " << height << " " << text;
        }
    }
}

TEST(PrinterCanvas, MetafilesAreDrawnAndAMissingOneIsNot) {
    QTemporaryDir dir;
    const QString emf = dir.filePath("FONDO.EMF");
    QFile f(emf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tinyEmf());
    f.close();
    bool drawn = false, missing = true;
    const QImage image = draw([&](rt::Canvas& c) {
        drawn = c.metafile(emf, 100, 100, 500, 500);
        missing = c.metafile(dir.filePath("MANCA.EMF"), 100, 100, 500, 500);
    });
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(missing);
    const QRect r = ink(image);
    ASSERT_FALSE(r.isNull());
    EXPECT_TRUE(QRect(100, 100, 401, 401).contains(r));
    EXPECT_GT(r.width(), 200);
}

TEST(PrinterPdf, ChosenPagesBecomeOnePdf) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        rt::CanvasRecorder rec(rt::a4Metrics(600, i == 2 ? 2 : 1));
        rec.startPage();
        rec.text(call(QString("Pagina %1").arg(i + 1), 100, 100));
        rec.box(50, 50, 800, 2000, rt::Pen{});
        files << dir.filePath(QString("%1.pag").arg(i));
        ASSERT_TRUE(rt::writePageFile(files.last(), {"Doc", rec.metrics(), rec.pages()[0]}));
    }
    const QString pdf = dir.filePath("doc.pdf");
    ASSERT_TRUE(gui::writePagesPdf(files, {1, 2}, pdf, "Doc"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdfinfo.isEmpty()) GTEST_SKIP() << "no pdfinfo";
    QProcess p;
    p.start(pdfinfo, {"-f", "1", "-l", "2", pdf});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+2"))) << out.toStdString();
    // The second page is the landscape one.
    EXPECT_TRUE(out.contains(QRegularExpression("Page\\s+2 size:\\s+84[12]"))) << out.toStdString();
    EXPECT_FALSE(gui::writePagesPdf(files, {7}, pdf, "Doc"));
}

TEST(QtPrinters, WithoutInstalledPrintersThePdfPrinterWritesTheJob) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "printers installed";
    QTemporaryDir dir;
    qputenv("TEMP", dir.path().toLocal8Bit());
    test::TempDir program;
    rt::PRG_DIR = program.path() + QLatin1Char('/');
    test::ScriptedUi ui;
    QStringList opened;
    gui::setDesktopOpener([&opened](const QString& path) {
        opened << path;
        return false;
    });
    gui::QtPrinterSystem system;
    ASSERT_EQ(system.printers().size(), 1);
    EXPECT_EQ(system.printers()[0].name, "PDF");
    EXPECT_EQ(system.defaultPrinter(), "PDF");
    auto canvas = system.open({"PDF", 2, 1, {}});
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->metrics().orientation, 2);
    EXPECT_EQ(canvas->metrics().logPixelX, 600);
    EXPECT_GT(canvas->metrics().horzRes, canvas->metrics().vertRes);
    ASSERT_TRUE(canvas->startDoc("Registro: Carichi"));
    canvas->startPage();
    canvas->text(call("Registro", 0, 0));
    canvas->endPage();
    canvas->startPage();
    canvas->endPage();
    canvas->endDoc();
    // Named after the document, in the program folder, which the message names.
    const QString pdf = gui::printFileFor("Registro: Carichi");
    EXPECT_EQ(pdf, program.file("Registro__Carichi.pdf"));
    EXPECT_EQ(gui::printFileFor("Codici Accise - [ 2 Codici Accise ]"),
              program.file("Codici_Accise.pdf"));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(opened, QStringList{pdf});
    EXPECT_EQ(
        ui.texts("alert"),
        QStringList{"Nessun programma disponibile per aprire il file.\rStampa salvata in\r" + pdf});
    gui::setDesktopOpener({});
    rt::PRG_DIR.clear();
    // The pages mailed from the preview: in a private folder of the program's own in the
    // temp folder.
    const QString mail = gui::pdfFileFor("Registro: Carichi");
    EXPECT_TRUE(mail.endsWith("/Registro__Carichi.pdf"));
    const QFileInfo folder(QFileInfo(mail).path());
    EXPECT_EQ(folder.dir().path(), dir.path());
    EXPECT_NE(folder.filePath(), dir.path());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              0);
    qunsetenv("TEMP");
}

// The printer set-up lists the printers (the print dialog's list: Qt's page set-up has
// none), says what its button does, and hands the choice to the job's set-up.
TEST(QtPrinters, SetUpDialogChoosesThePrinter) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "printers installed";
    test::TempDir dir;  // where the dialog proposes its PDF file
    gui::QtPrinterSystem system;
    for (const bool accept : {false, true}) {
        QString title, okText;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            title = d->windowTitle();
            if (auto* box = d->findChild<QDialogButtonBox*>())
                okText = box->button(QDialogButtonBox::Ok)->text();
            accept ? d->accept() : d->reject();
        });
        print::JobSetup setup{"PDF", 2, 1, {}};
        EXPECT_EQ(system.setupDialog(setup), accept);
        EXPECT_EQ(title, "Imposta Stampante");
        EXPECT_EQ(okText, "OK");
        EXPECT_EQ(setup.printer, "PDF");
        EXPECT_EQ(setup.orientation, 2);
    }
}

}  // namespace
