#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "PrintFixture.h"
#include "print/TPrinter.h"
#include "runtime/Canvas.h"

namespace {

using print::PRINTBEGIN;
using print::PRINTEND;
using test::PrintTest;

TEST(TextPlacement, AlignmentsWithAndWithoutWidth) {
    struct Case {
        int col, width, align, textWidth;
        int x;
        bool clipped;
    } cases[] = {
        {100, 0, rt::kSayRight, 300, 0, false},  // never left of 0
        {500, 0, rt::kSayRight, 300, 200, false},
        {500, 0, rt::kSayCenter, 300, 350, false},
        {500, 0, rt::kSayLeft, 300, 500, false},
        {500, 400, rt::kSayRight, 300, 600, true},  // ends at col + width
        {500, 400, rt::kSayCenter, 300, 550, true},
        {500, 400, rt::kSayLeft, 300, 500, true},
    };
    for (const Case& c : cases) {
        rt::TextCall call;
        call.row = 40;
        call.col = c.col;
        call.width = c.width;
        call.align = c.align;
        const rt::TextPlacement p = rt::placeText(call, c.textWidth, 100);
        EXPECT_EQ(p.x, c.x) << c.col << " " << c.width << " " << c.align;
        EXPECT_EQ(p.y, 40);
        EXPECT_EQ(p.clipped, c.clipped);
        if (c.clipped) {
            EXPECT_EQ(p.clipBottom, 40 + 150);
            EXPECT_EQ(p.clipRight, c.col + c.width);
        }
    }
}

TEST(TextMeasure, SansAndMonospacedFaces) {
    rt::Font arial;
    arial.face = "ARIAL";
    arial.height = -100;
    rt::Font courier;
    courier.face = "Courier New";
    courier.height = -100;
    EXPECT_EQ(rt::approxTextWidth("B", arial), 67);
    EXPECT_EQ(rt::approxTextWidth("il", arial), 44);
    EXPECT_EQ(rt::approxTextWidth("il", courier), 120);
    EXPECT_EQ(rt::approxTextHeight(arial), 112);
    rt::Font cell = arial;
    cell.height = 112;  // a positive height is the cell
    EXPECT_EQ(rt::approxTextHeight(cell), 112);
    EXPECT_NEAR(rt::emHeight(cell), 100, 1);
}

class PrinterChoice : public PrintTest {
  protected:
    PrinterChoice() {
        printers.setPrinters(
            {{"HP LaserJet 4", "winspool,LPT1:"}, {"hp", "winspool,USB001"}, {"Canon", "x,y"}});
    }
};

TEST_F(PrinterChoice, EqualityWinsOverContainmentThenFirstContaining) {
    EXPECT_EQ(print::choosePrinter(rt::Value("HP")).value_or("-"), "hp,winspool,USB001");
    EXPECT_EQ(print::choosePrinter(rt::Value("laser")).value_or("-"),
              "HP LaserJet 4,winspool,LPT1:");
    EXPECT_EQ(print::choosePrinter(rt::Value(3)).value_or("-"), "Canon,x,y");
    EXPECT_FALSE(print::choosePrinter(rt::Value("Epson")));
}

TEST_F(PrinterChoice, NumberOutOfRangeBeepsAndShowsTheDialog) {
    for (int n : {0, -1, 4}) {
        const int beeps = printers.beeps(), dialogs = printers.dialogs();
        auto p = PRINTBEGIN("Doc", false, false, rt::Value(n));
        EXPECT_EQ(printers.beeps(), beeps + 1) << n;
        EXPECT_EQ(printers.dialogs(), dialogs + 1) << n;
        EXPECT_EQ(p->hDC(), nullptr) << "dialog cancelled";
        PRINTEND();
    }
}

TEST_F(PrinterChoice, EmptyPrinterNameUsesTheDefaultPrinter) {
    // A printer setting left empty (or blank, as the settings file pads it) is no choice:
    // the job goes to the default printer without a beep or the print dialog.
    printers.setDefaultPrinter("Canon");
    for (const char* name : {"", "   "}) {
        auto p = PRINTBEGIN("Doc", false, false, rt::Value(name));
        ASSERT_NE(p->hDC(), nullptr) << '"' << name << '"';
        EXPECT_EQ(p->cModel, "Canon,x,y");
        EXPECT_EQ(printers.jobs().back().setup.printer, "Canon");
        PRINTEND();
    }
    EXPECT_EQ(printers.beeps(), 0);
    EXPECT_EQ(printers.dialogs(), 0);
}

TEST_F(PrinterChoice, NamedPrinterIsUsedForTheJobOnly) {
    auto p = PRINTBEGIN("Doc", false, false, rt::Value("canon"));
    ASSERT_NE(p->hDC(), nullptr);
    EXPECT_EQ(p->cModel, "Canon,x,y");
    EXPECT_EQ(printers.jobs().back().setup.printer, "Canon");
    EXPECT_EQ(printers.defaultPrinter(), "HP LaserJet 4");
    PRINTEND();
}

TEST_F(PrintTest, NoPrinterInstalledStopsWithTheMessage) {
    print::RecordingPrinterSystem none(QList<print::PrinterInfo>{});
    none.install();
    auto p = PRINTBEGIN("Fattura");
    EXPECT_EQ(p->hDC(), nullptr);
    EXPECT_EQ(ui.texts("stop"), QStringList{"Nessuna Stampante installata !\r\n"
                                            "Chiudere il programma ed installare una stampante."});
    p->StartPage();
    p->Say(10, 10, "x");
    EXPECT_EQ(p->nPage, 0);
    PRINTEND();
    printers.install();
}

TEST_F(PrintTest, DirectJobPrintsPagesUnderTheDocumentName) {
    auto p = PRINTBEGIN("Registro");
    ASSERT_NE(p->hDC(), nullptr);
    EXPECT_EQ(print::currentPrinter(), p);
    for (int page = 1; page <= 2; ++page) {
        print::PAGEBEGIN();
        p->Say(100, 200, QString("pagina %1").arg(page));
        print::PAGEEND();
    }
    PRINTEND();
    EXPECT_EQ(print::currentPrinter(), nullptr);
    rt::CanvasRecorder* rec = printers.last();
    EXPECT_EQ(rec->jobs(), QStringList{"Registro"});
    EXPECT_EQ(rec->jobsEnded(), 1);
    ASSERT_EQ(rec->pages().size(), 2u);
    const rt::TextCall* t = rec->pages()[1].findText("pagina 2");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->row, 100);
    EXPECT_EQ(t->col, 200);
    EXPECT_EQ(t->font.face, "COURIER");
    EXPECT_EQ(t->font.height, -100);  // twelve points at 600 units per inch
}

TEST_F(PrintTest, TextColourStaysInForceUntilThePageEnds) {
    auto p = PRINTBEGIN("Doc");
    p->StartPage();
    p->Say(0, 0, "a", {}, 0, rt::rgb(255, 0, 0));
    p->Say(100, 0, "b");
    p->EndPage();
    p->StartPage();
    p->Say(0, 0, "c");
    p->EndPage();
    PRINTEND();
    const auto& pages = printers.last()->pages();
    EXPECT_EQ(pages[0].findText("b")->color, rt::rgb(255, 0, 0));
    EXPECT_EQ(pages[1].findText("c")->color, rt::kBlack);
}

TEST_F(PrintTest, LandscapeJobLeavesTheSetUpAsItWas) {
    auto p = PRINTBEGIN("Registro");
    EXPECT_EQ(p->GetOrientation(), 1);
    const int portraitWidth = p->nHorzRes();
    p->SetLandscape();
    p->SetCopies(2);
    EXPECT_EQ(p->GetOrientation(), 2);
    EXPECT_GT(p->nHorzRes(), portraitWidth);
    EXPECT_TRUE(p->lModified);
    print::PAGEBEGIN();
    print::PAGEEND();
    PRINTEND();
    EXPECT_EQ(printers.jobs().back().setup.orientation, 2);
    EXPECT_EQ(printers.jobs().back().setup.copies, 2);

    auto next = PRINTBEGIN("Altro");
    EXPECT_EQ(next->GetOrientation(), 1);
    EXPECT_EQ(next->copies(), 1);
    PRINTEND();
}

TEST_F(PrintTest, MetafileInsideMarginsAndMissingFile) {
    QTemporaryDir dir;
    const QString emf = dir.filePath("FONDO.EMF");
    QFile f(emf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    auto p = PRINTBEGIN("Doc");
    p->StartPage();
    EXPECT_TRUE(p->EMF(emf, 150, 150, 150, 150));
    EXPECT_FALSE(p->EMF(dir.filePath("MANCA.EMF"), 150, 150, 150, 150));
    EXPECT_TRUE(p->EMFDRAW(emf, 600, 1200, 300, 600));
    p->EndPage();
    const rt::RecordedPage& page = printers.last()->pages()[0];
    ASSERT_EQ(page.count(rt::DrawOp::Metafile), 2);
    const rt::DrawOp& margins = page.ops[0];
    EXPECT_EQ(margins.top, 150);
    EXPECT_EQ(margins.left, 150);
    EXPECT_EQ(margins.right, p->nHorzRes() - 150);
    EXPECT_EQ(margins.bottom, p->nVertRes() - 150);
    const rt::DrawOp& rect = page.ops[1];
    EXPECT_EQ(rect.top, 1200);
    EXPECT_EQ(rect.left, 600);
    EXPECT_EQ(rect.right, 900);
    EXPECT_EQ(rect.bottom, 1800);
    PRINTEND();
}

TEST_F(PrintTest, CentimetresAndInchesToDeviceUnits) {
    auto p = PRINTBEGIN("Doc");
    const rt::DeviceMetrics m = p->metrics();
    const auto [row, col] = p->Cmtr2Pix(2, 3);
    EXPECT_EQ(row, int(2 * 10.0 * m.vertRes / m.vertSize - m.offsetY));
    EXPECT_EQ(col, int(3 * 10.0 * m.horzRes / m.horzSize - m.offsetX));
    EXPECT_EQ(p->Cmtr2Pix(0, 0), std::make_pair(0, 0));  // never below 0
    const auto [irow, icol] = p->Inch2Pix(1, 1);
    EXPECT_NEAR(irow, 600 - m.offsetY, 3);
    EXPECT_NEAR(icol, 600 - m.offsetX, 3);
    const auto [w, h] = p->GetPhySize();
    EXPECT_NEAR(w, 210, 0.5);
    EXPECT_NEAR(h, 297, 0.5);
    PRINTEND();
}

TEST_F(PrintTest, PreviewKeepsOnePageFilePerPageUntilThePreviewCloses) {
    auto p = PRINTBEGIN("Vidimazione", false, true);
    EXPECT_EQ(p->cDir, temp.path());
    for (int i = 0; i < 3; ++i) {
        print::PAGEBEGIN();
        p->Say(10, 10, QString::number(i + 1));
        print::PAGEEND();
    }
    EXPECT_EQ(tempFiles().size(), 3);
    EXPECT_EQ(p->aMeta.size(), 3);
    EXPECT_EQ(QSet<QString>(p->aMeta.begin(), p->aMeta.end()).size(), 3);
    PRINTEND();
    EXPECT_EQ(preview.shows, 1);
    EXPECT_FALSE(preview.modal);
    EXPECT_FALSE(preview.withReport);
    ASSERT_EQ(preview.pages.size(), 3u);
    EXPECT_NE(preview.pages[2].findText("3"), nullptr);
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(printers.printedPages().empty());
}

TEST_F(PrintTest, PageFileNameIsTakenWhenThePageBegins) {
    auto p = PRINTBEGIN("Doc", false, true);
    print::PAGEBEGIN();
    const QString first = p->aMeta.last();
    EXPECT_TRUE(QFile::exists(first));  // reserved before anything is drawn
    print::PAGEEND();
    // The names that follow are taken by another program, some by links: all passed over.
    const qint64 tick = QFileInfo(first).completeBaseName().toLongLong();
    const QString elsewhere = temp.filePath("altrove");
    for (int i = 1; i <= 1000; ++i) {
        const QString name = temp.filePath(QString::number(tick + i) + ".pag");
        if (i % 10 == 1)
            ASSERT_TRUE(QFile::link(elsewhere, name));
        else
            ASSERT_TRUE(QFile(name).open(QIODevice::WriteOnly));
    }
    print::PAGEBEGIN();
    p->Say(10, 10, "2");
    print::PAGEEND();
    EXPECT_GE(QFileInfo(p->aMeta.last()).completeBaseName().toLongLong(), tick + 1001);
    EXPECT_FALSE(QFile::exists(elsewhere));  // nothing written through a link
    PRINTEND();
}

TEST_F(PrintTest, NonModalPreviewOwnsTheDeviceUntilItCloses) {
    preview.closeAtOnce = false;
    {
        auto p = PRINTBEGIN("Fattura", false, true);
        print::PAGEBEGIN();
        print::PAGEEND();
        PRINTEND();
    }
    ASSERT_TRUE(preview.kept);
    EXPECT_EQ(tempFiles().size(), 1);
    EXPECT_TRUE(preview.kept->printPages({0}));
    EXPECT_EQ(printers.printedPages().size(), 1u);
    preview.kept.reset();  // the window closes
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(PrintTest, PreviewWithoutPagesEndsWithoutOpening) {
    auto p = PRINTBEGIN("Vuoto", false, true);
    PRINTEND();
    EXPECT_EQ(preview.shows, 0);
    EXPECT_EQ(p->hDC(), nullptr);
}

TEST_F(PrintTest, EndPageWithoutAPageInPreviewAlerts) {
    auto p = PRINTBEGIN("Doc", false, true);
    p->EndPage();
    EXPECT_EQ(ui.texts("alert"), QStringList{"The temporal metafile could not be created"});
    EXPECT_EQ(ui.boxes().back().title, "Printer object Error");
    PRINTEND();
}

TEST_F(PrintTest, UnwritablePageFileAlertsWithItsPath) {
    auto p = PRINTBEGIN("Doc", false, true);
    p->cDir = temp.filePath("manca/ancora");
    p->StartPage();
    p->EndPage();
    ASSERT_EQ(ui.texts("alert").size(), 1);
    EXPECT_TRUE(ui.texts("alert")[0].startsWith("Could not create temporary file: " + p->cDir));
    EXPECT_EQ(ui.boxes().back().title, "Print preview error");
    PRINTEND();
}

TEST(PageFolder, TempThenTmpThenTheSystemFolder) {
    QTemporaryDir a, b;
    struct Case {
        QByteArray temp, tmp;
        QString expected;
    } cases[] = {
        {a.path().toLocal8Bit(), b.path().toLocal8Bit(), a.path()},
        {a.path().toLocal8Bit() + "/", {}, a.path()},
        {a.path().toLocal8Bit() + "\\", {}, a.path()},
        {{}, b.path().toLocal8Bit(), b.path()},
        {"/non/esiste", {}, QDir::tempPath()},
    };
    for (const Case& c : cases) {
        c.temp.isEmpty() ? qunsetenv("TEMP") : qputenv("TEMP", c.temp);
        c.tmp.isEmpty() ? qunsetenv("TMP") : qputenv("TMP", c.tmp);
        EXPECT_EQ(print::pageFileFolder(), c.expected) << c.temp.constData();
    }
    qunsetenv("TEMP");
    qunsetenv("TMP");
}

TEST(PageFiles, RoundTripAndDamage) {
    QTemporaryDir dir;
    rt::CanvasRecorder rec(rt::a4Metrics(300, 2));
    rec.startPage();
    rt::TextCall t;
    t.row = 5, t.col = 6, t.text = "Città €", t.width = 40, t.align = rt::kSayCenter;
    t.font.face = "ARIAL", t.font.height = -42, t.font.weight = 700;
    rec.text(t);
    rec.line(1, 2, 3, 4, rt::Pen{3, rt::rgb(1, 2, 3), rt::Pen::Dot});
    rec.roundBox(1, 2, 3, 4, 5, 6, rt::Pen{}, rt::rgb(9, 9, 9));
    rec.fillRect(7, 8, 9, 10, rt::rgb(192, 192, 192));
    rec.bitmap(1, 1, 50, 60, "/x/logo.bmp", 3);
    const rt::PageFile pf{"Documento", rec.metrics(), rec.pages()[0]};
    const QString path = dir.filePath("1.pag");
    ASSERT_TRUE(rt::writePageFile(path, pf));
    auto back = rt::readPageFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->documentName, "Documento");
    EXPECT_EQ(back->metrics, rec.metrics());
    EXPECT_EQ(back->page.ops, pf.page.ops);
    EXPECT_EQ(rt::readPageFileMetrics(path).value_or(rt::DeviceMetrics{}).orientation, 2);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    f.resize(all.size() / 2);  // cut in the middle of the draw calls
    f.close();
    EXPECT_FALSE(rt::readPageFile(path));
    EXPECT_FALSE(rt::readPageFile(dir.filePath("manca.pag")));
}

// The page file as QDataStream (Qt 6.0) wrote it field by field, the layout the files have
// always had.
QByteArray streamedPageFile(const QString& documentName, const rt::DeviceMetrics& m,
                            const rt::RecordedPage& page) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << quint32(0x51504746) << quint16(1) << documentName;
    for (int v : {m.horzRes, m.vertRes, m.horzSize, m.vertSize, m.logPixelX, m.logPixelY,
                  m.physWidth, m.physHeight, m.offsetX, m.offsetY, m.orientation})
        s << qint32(v);
    s << quint32(page.ops.size());
    for (const rt::DrawOp& op : page.ops) {
        s << quint8(op.kind);
        if (op.kind == rt::DrawOp::Text) {
            const rt::TextCall& t = op.text;
            const rt::Font& f = t.font;
            s << qint32(t.row) << qint32(t.col) << t.text << f.face << qint32(f.height)
              << qint32(f.width) << qint32(f.weight) << f.italic << f.underline << f.strikeOut
              << qint32(f.charSet) << qint32(t.width) << quint32(t.color) << t.opaque
              << qint32(t.align);
            continue;
        }
        s << qint32(op.top) << qint32(op.left) << qint32(op.bottom) << qint32(op.right)
          << qint32(op.cornerWidth) << qint32(op.cornerHeight) << qint32(op.pen.width)
          << quint32(op.pen.color) << qint32(op.pen.style) << op.brush.has_value()
          << quint32(op.brush.value_or(0)) << op.source << qint32(op.rasterOp);
    }
    return out;
}

TEST_F(PrintTest, PageFilesAreWrittenByteForByteAsTheStreamWroteThem) {
    // Every kind of draw call, null and empty texts, texts beyond Latin-1, negative numbers.
    auto p = PRINTBEGIN("Registro Carichi - Città", false, true);
    print::PAGEBEGIN();
    p->Say(-5, 6, "Città € ™ 漢", rt::Font{"ARIAL", -42, 0, 700, true, false, true, 0}, 40,
           rt::rgb(1, 2, 3), 2, rt::kSayCenter);
    p->Say(10, 20, QString(""));
    p->Say(11, 21, QString());
    p->Line(1, 2, 3, 4, rt::Pen{3, rt::rgb(1, 2, 3), rt::Pen::Dot});
    p->Box(5, 6, 7, 8);
    p->RoundBox(1, 2, 3, 4, 5, 6, rt::Pen{}, rt::rgb(9, 9, 9));
    p->RoundBox(1, 2, 3, 4, 5, 6);
    p->FillRect(7, 8, 9, 10, rt::rgb(192, 192, 192));
    p->SayBitmap(1, 1, "/x/logo.bmp", 50, 60, 3);
    print::PAGEEND();
    print::PAGEBEGIN();  // a second page: the draw list starts empty again
    for (int i = 0; i < 200; ++i) p->Say(i * 10, 100, QString::number(i));
    print::PAGEEND();
    ASSERT_EQ(p->aMeta.size(), 2);
    for (const QString& path : p->aMeta) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        const auto back = rt::readPageFile(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(
            written.toHex().toStdString(),
            streamedPageFile(back->documentName, back->metrics, back->page).toHex().toStdString());
        EXPECT_EQ(rt::pageFileBytes(back->documentName, back->metrics, back->page), written);
    }
    const auto first = rt::readPageFile(p->aMeta[0]);
    ASSERT_EQ(first->page.ops.size(), 9u);
    EXPECT_TRUE(first->page.ops[1].text.text.isEmpty() && !first->page.ops[1].text.text.isNull());
    EXPECT_TRUE(first->page.ops[2].text.text.isNull());
    EXPECT_EQ(first->page.ops[0].text.text, "Città € ™ 漢");
    EXPECT_EQ(rt::readPageFile(p->aMeta[1])->page.ops.size(), 200u);
    PRINTEND();
}

}  // namespace
