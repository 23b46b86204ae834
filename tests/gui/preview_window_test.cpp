#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "gui/DesktopOpen.h"
#include "gui/Preview.h"
#include "gui/PreviewDialogs.h"
#include "gui/PreviewPages.h"
#include "gui/TBar.h"
#include "gui/TBarButton.h"
#include "print/FileXls.h"
#include "print/PrintFixture.h"
#include "print/ReportFixture.h"
#include "runtime/Globals.h"
#include "support/Checkers.h"
#include "support/TempDir.h"

namespace {

using gui::TPreview;

// Previews opened by the Qt preview host, with the office look-up and the mail sender
// replaced.
class PreviewWindowTest : public test::PrintTest {
  protected:
    PreviewWindowTest() {
        print::setPreviewHost(&host);
        gui::setOfficeAppsLookup([this] { return apps; });
        gui::setMailSender([this](const QString& subject, const QString&, const QString& file) {
            mails << subject + "|" + file;
            mailedFileExists = QFile::exists(file);
            return mailWorks;
        });
    }
    ~PreviewWindowTest() override {
        gui::QtPreviewHost::onOpen = nullptr;
        gui::setOfficeAppsLookup(nullptr);
        gui::setMailSender(nullptr);
        print::setPreviewHost(nullptr);
    }

    // A drawn document of n pages, each with its number, in preview: the window stays open.
    TPreview* document(int n, bool landscape = false) {
        auto p = print::PRINTBEGIN("Fattura", false, true);
        if (landscape) p->SetLandscape();
        for (int i = 1; i <= n; ++i) {
            print::PAGEBEGIN();
            p->Say(100, 100, QString("Pagina %1").arg(i));
            print::PAGEEND();
        }
        print::PRINTEND();
        return gui::QtPreviewHost::last;
    }

    QStringList buttonLabels(TPreview* w) const {
        QStringList out;
        for (gui::TBarButton* b : w->bar()->buttons()) out << b->caption();
        return out;
    }

    // A key as the user presses it: to the widget of the window that has the focus.
    void key(TPreview* w, int k) {
        QApplication::setActiveWindow(w);
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != w) target = w;
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    gui::QtPreviewHost host;
    gui::OfficeApps apps;
    QStringList mails;
    bool mailWorks = true;
    bool mailedFileExists = false;
};

TEST_F(PreviewWindowTest, WindowTitleBarAndIndicator) {
    TPreview* w = document(3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Anteprima Fattura");
    EXPECT_EQ(buttonLabels(w),
              (QStringList{"Prima pagina", "Indietro", "Avanti", "Ultima pagina", "Zoom",
                           "Due Pagine", "Imposta Stampante", "Stampa", "Invia E-mail", "Uscita"}));
    EXPECT_EQ(w->pageIndicator(), "PAGINA  1 / 3");
    key(w, Qt::Key_PageDown);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  2 / 3");
    key(w, Qt::Key_End);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  3 / 3");
    key(w, Qt::Key_Home);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  1 / 3");
    const QStringList files = w->model().pageCount() ? tempFiles() : QStringList();
    EXPECT_EQ(files.size(), 3);
    // Esc leaves as "Uscita" does, zoomed too.
    w->toggleZoom();
    const QPointer<TPreview> open(w);
    key(w, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(!open || !open->isVisible());
    EXPECT_TRUE(tempFiles().isEmpty());  // the page files go with the window
}

// A drawn document's preview lets its caller go on; opened from a modal dialog it takes the
// modality, so it shows above the dialog and gets the keys.
TEST_F(PreviewWindowTest, ADocumentOpenedFromAModalDialogIsAboveIt) {
    TPreview* plain = document(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->windowModality(), Qt::NonModal);
    plain->close();
    QDialog dialog;
    TPreview* fromDialog = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
        fromDialog = document(1);  // returns at once
        dialog.reject();
    });
    dialog.exec();
    ASSERT_NE(fromDialog, nullptr);
    EXPECT_EQ(fromDialog->windowModality(), Qt::ApplicationModal);
    fromDialog->close();
    QApplication::processEvents();
}

TEST_F(PreviewWindowTest, WheelTurnsPagesOrScrollsTheZoomedPage) {
    TPreview* w = document(4);
    auto wheel = [w](int delta, Qt::MouseButtons buttons) {
        const QPointF at = w->pages()->pageRect(1).center();
        QWheelEvent e(at, w->pages()->mapToGlobal(at), {}, {0, delta}, buttons, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->pages(), &e);
    };
    wheel(-120, Qt::NoButton);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  2 / 4");
    wheel(-120, Qt::MiddleButton);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  4 / 4");
    wheel(120, Qt::MiddleButton);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  1 / 4");
    w->setFactor(2);
    QScrollBar* v = w->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(v->maximum(), v->pageStep());
    wheel(-120, Qt::MiddleButton);  // zoomed: a page of the picture, not the next page
    EXPECT_EQ(v->value(), v->pageStep());
    EXPECT_EQ(w->pageIndicator(), "PAGINA  1 / 4");
    w->close();
}

TEST_F(PreviewWindowTest, OfficeExportsOnlyWhenTheApplicationsAreInstalled) {
    apps = {"/usr/share/applications/calc.desktop", "/usr/share/applications/writer.desktop"};
    TPreview* w = document(1);
    // A drawn document has no data for a worksheet: only the word processor is offered.
    EXPECT_FALSE(buttonLabels(w).contains("Export Excel"));
    EXPECT_TRUE(buttonLabels(w).contains("Export Word"));
    EXPECT_FALSE(w->lREPXLS);
    EXPECT_FALSE(w->lEXCEL);
    QStringList menu;
    for (QAction* a : w->menuBar()->actions().first()->menu()->actions()) menu << a->text();
    EXPECT_FALSE(menu.contains("Export Excel"));
    EXPECT_TRUE(menu.contains("Export Word"));
    w->close();
    apps = {};
    TPreview* none = document(1);
    EXPECT_FALSE(buttonLabels(none).contains("Export Word"));
    none->close();
}

TEST_F(PreviewWindowTest, WordExportWritesAnOpenDocumentTextWithOnePicturePerPage) {
    test::TempDir program;
    rt::PRG_DIR = program.path() + QLatin1Char('/');
    QStringList opened;
    bool opens = true;
    gui::setDesktopOpener([&](const QString& path) {
        opened << path;
        return opens;
    });
    apps = {{}, "/usr/share/applications/writer.desktop"};
    TPreview* w = document(3);
    w->exportWord();
    // A file for the user: in the program folder, named after the document, opened, and
    // named in the message.
    const QString odt = program.file("Fattura.odt");
    EXPECT_EQ(opened, QStringList{odt});
    EXPECT_EQ(ui.texts("info"), QStringList{"Documento salvato in\r" + odt});
    ASSERT_TRUE(QFile::exists(odt));
    // Without a program that starts, the user learns where the document is.
    opens = false;
    w->exportWord();
    EXPECT_EQ(ui.texts("alert"), QStringList{"Nessun programma disponibile per aprire il "
                                             "file.\rDocumento salvato in\r" +
                                             odt});
    w->close();
    gui::setDesktopOpener({});
    rt::PRG_DIR.clear();
    if (!test::pythonHas("zipfile")) GTEST_SKIP() << "no python3";
    // The package as a word processor reads it: its type, a picture per page, each page
    // after the first on a new page, every picture within an A4 text area (17 cm, 482 pt).
    const std::string out = test::runCommand(
        std::string(test::kPython) +
        " -c 'import sys, zipfile, re\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(z.read(\"mimetype\").decode())\n"
        "print(len([n for n in z.namelist() if n.startswith(\"Pictures/\")]))\n"
        "c = z.read(\"content.xml\").decode()\n"
        "print(c.count(\"<draw:image\"), \"break-before=\\\"page\\\"\" in c)\n"
        "print(all(float(w) <= 482 for w in re.findall(r\"svg:width=.([0-9.]+)pt\", c)))\n' " +
        odt.toStdString() + " 2>&1");
    EXPECT_EQ(QString::fromStdString(out).trimmed().split('\n'),
              (QStringList{"application/vnd.oasis.opendocument.text", "3", "3 True", "True"}))
        << out;
}

TEST_F(PreviewWindowTest, ZoomAndTwoPagesToggleTheButtonsAndMenus) {
    TPreview* w = document(4);
    w->toggleZoom();
    EXPECT_TRUE(w->model().lZoom);
    EXPECT_FALSE(w->menuZoom()->isEnabled());
    EXPECT_TRUE(w->menuUnZoom()->isEnabled());
    EXPECT_TRUE(buttonLabels(w).contains("Normale"));
    w->setFactor(3);
    EXPECT_EQ(w->model().nZFactor, 3);
    // Zoomed, the page keys scroll the page instead of turning it.
    auto* area = w->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    key(w, Qt::Key_PageDown);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  1 / 4");
    w->toggleZoom();
    EXPECT_EQ(w->model().nZFactor, 1);
    w->last();
    w->toggleTwoPages();
    EXPECT_TRUE(w->model().lTwoPages);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  3 / 4");
    EXPECT_TRUE(buttonLabels(w).contains("Singola Pagina"));
    EXPECT_TRUE(w->menuOnePage()->isEnabled());
    EXPECT_FALSE(w->pages()->pageRect(2).isEmpty());
    w->close();

    TPreview* wide = document(2, true);
    wide->toggleTwoPages();
    EXPECT_FALSE(wide->model().lTwoPages);
    wide->close();
}

TEST_F(PreviewWindowTest, CurrentPagePrintsExactlyThePageShown) {
    TPreview* w = document(3);
    w->next();
    w->printPages(print::PageChoice::Current);
    w->printPages(print::PageChoice::Range, 2, 3);
    w->close();
    const auto printed = printers.printedPages();
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_NE(printed[0].findText("Pagina 2"), nullptr);
    EXPECT_NE(printed[2].findText("Pagina 3"), nullptr);
    EXPECT_EQ(printers.last()->jobs(), (QStringList{"Fattura", "Fattura"}));
}

TEST_F(PreviewWindowTest, OnePageDocumentPrintsAndMailsAtOnce) {
    TPreview* w = document(1);
    w->printDocument();  // no dialog: it would block the test
    w->mail();
    EXPECT_EQ(printers.printedPages().size(), 1u);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].startsWith("Fattura|"));
    EXPECT_TRUE(mails[0].endsWith(".pdf"));
    EXPECT_TRUE(mailedFileExists);
    mailWorks = false;
    w->mail();
    EXPECT_EQ(ui.texts("stop"), QStringList{"Error initializing mail"});
    w->close();
}

TEST_F(PreviewWindowTest, PageRangeDialogRefusesAFieldOutOfRange) {
    gui::PageRangeDialog d(gui::PageRangeDialog::printTexts(), 5);
    EXPECT_EQ(d.windowTitle(), "Stampa");
    EXPECT_TRUE(d.all()->isChecked());
    EXPECT_FALSE(d.fromField()->isEnabled());
    EXPECT_EQ(d.toField()->text(), "5");
    d.range()->setChecked(true);
    EXPECT_TRUE(d.fromField()->isEnabled());
    d.fromField()->setText("6");
    EXPECT_FALSE(d.checkFrom());
    d.fromField()->setText("2");
    EXPECT_TRUE(d.checkFrom());
    d.toField()->setText("9");
    EXPECT_FALSE(d.checkTo());
    d.toField()->setText("4");
    EXPECT_TRUE(d.checkTo());
    EXPECT_EQ(d.choice(), print::PageChoice::Range);
    EXPECT_EQ(gui::PageRangeDialog::mailTexts().button, "E-MAIL");
}

TEST_F(PreviewWindowTest, ALongDocumentShowsItsFirstPageWithoutReadingTheOthers) {
    auto p = print::PRINTBEGIN("Registro", false, true);
    for (int i = 1; i <= 2000; ++i) {
        print::PAGEBEGIN();
        p->Say(100, 100, QString::number(i));
        print::PAGEEND();
    }
    print::PRINTEND();
    TPreview* w = gui::QtPreviewHost::last;
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    w->pages()->grab();
    EXPECT_EQ(w->pages()->pagesRead(), 1);
    w->last();
    w->pages()->grab();
    EXPECT_EQ(w->pages()->pagesRead(), 2);
    EXPECT_EQ(w->pageIndicator(), "PAGINA  2000 / 2000");
    w->close();
}

class ReportPreviewTest : public test::ReportTest {
  protected:
    ReportPreviewTest() {
        print::setPreviewHost(&host);
        gui::setOfficeAppsLookup([] { return gui::OfficeApps{"/x/calc.desktop", {}}; });
        print::setOpenDocumentHook([this](const QString& f) {
            opened << f;
            return true;
        });
    }
    ~ReportPreviewTest() override {
        gui::QtPreviewHost::onOpen = nullptr;
        gui::setOfficeAppsLookup(nullptr);
        print::setOpenDocumentHook(nullptr);
        print::setPreviewHost(nullptr);
    }
    gui::QtPreviewHost host;
    test::TempDir dir;
    QStringList opened;
};

TEST_F(ReportPreviewTest, ModalPreviewOfAReportExportsItsDataAndReturnsWhenClosed) {
    auto r = declare(spec(true));
    bool offered = false;
    gui::QtPreviewHost::onOpen = [&](TPreview& w) {
        offered = w.lREPXLS && w.lEXCEL;
        w.exportExcel();
        QTimer::singleShot(0, &w, &QWidget::close);
    };
    r->Activate();  // returns only once the preview closed
    EXPECT_TRUE(offered);
    EXPECT_EQ(gui::QtPreviewHost::last, nullptr);
    EXPECT_TRUE(QFile::exists("ELENCO_ARTICOLI.XLS"));
    EXPECT_EQ(opened, QStringList{"ELENCO_ARTICOLI.XLS"});
    EXPECT_EQ(ui.texts("info"), QStringList{"Report salvato in\rELENCO_ARTICOLI.XLS"});
    EXPECT_TRUE(tempFiles().isEmpty());
}

// The texts the progress box's labels showed each time they were painted.
class PaintLog : public QObject {
  public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* label = qobject_cast<QLabel*>(watched))
                if (qobject_cast<gui::ReportRunDialog*>(label->window()) &&
                    !label->text().isEmpty())
                    painted << label->text();
        return false;
    }
    QStringList painted;
};

TEST_F(ReportPreviewTest, ProgressBoxIsPaintedBeforeTheRunAndWithEveryPageNumber) {
    // The run takes the event loop only now and then: the box must not wait for it to show
    // itself or the page being produced.
    gui::QtReportRunHost runs;
    print::setReportRunHost(&runs);
    PaintLog log;
    use(150);
    auto r = declare(spec(true));
    QStringList atRecords;
    r->bStartRecord = [&](print::TReport& rep) {
        const QString expected = "Anteprima pagina " + QString::number(rep.nPage);
        if (log.painted.isEmpty() || log.painted.last() != expected)
            atRecords << expected + " <> " + log.painted.join('|');
    };
    gui::QtPreviewHost::onOpen = [](TPreview& w) { QTimer::singleShot(0, &w, &QWidget::close); };
    r->Activate();
    print::setReportRunHost(nullptr);
    EXPECT_GE(r->nPage, 3);
    EXPECT_TRUE(atRecords.isEmpty()) << atRecords.join('\n').toStdString();
}

TEST(ReportRunDialog, TextsPageAndTheStopButton) {
    gui::QtReportRunHost host;
    auto dialog = host.open({"Elenco Clienti", "Anteprima pagina", "ANTEPRIMA", true});
    auto* d = dynamic_cast<gui::ReportRunDialog*>(dialog.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Elenco Clienti");
    dialog->setPage(3);
    EXPECT_EQ(d->text(), "Anteprima pagina 3");
    EXPECT_EQ(d->button()->text(), "ANTEPRIMA");
    EXPECT_FALSE(dialog->stopped());
    d->button()->click();
    EXPECT_TRUE(dialog->stopped());
    auto locked = host.open({"X", "Stampa pagina", "ANNULLA", false});
    EXPECT_FALSE(dynamic_cast<gui::ReportRunDialog*>(locked.get())->button()->isEnabled());
}

}  // namespace
