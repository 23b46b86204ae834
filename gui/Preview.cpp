#include "gui/Preview.h"
#include "gui/Guard.h"
#include "gui/Modal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include "gui/DesktopOpen.h"
#include "gui/PagesOdt.h"
#include "gui/Pictures.h"
#include "gui/PreviewDialogs.h"
#include "gui/PreviewPages.h"
#include "gui/PrinterPdf.h"
#include "gui/PrinterSystemQt.h"
#include "gui/TBar.h"
#include "gui/TBarButton.h"
#include "print/ReportRun.h"
#include "print/TPrinter.h"
#include "runtime/CanvasRecorder.h"
#include "runtime/Ui.h"

namespace gui {

QPointer<TPreview> QtPreviewHost::last;
std::function<void(TPreview&)> QtPreviewHost::onOpen;

namespace {

bool landscapeDocument(const QStringList& files) {
    if (files.isEmpty()) return false;
    const auto m = rt::readPageFileMetrics(files.first());
    return m && m->physWidth >= m->physHeight;
}

}  // namespace

TPreview::TPreview(std::shared_ptr<print::TPrinter> device, print::TReport* report, QWidget* parent)
    : QMainWindow(parent),
      device_(std::move(device)),
      report_(report),
      model_(int(device_->aMeta.size()), landscapeDocument(device_->aMeta)) {
    setWindowTitle(QStringLiteral("Anteprima ") + device_->cDocument);
    setWindowIcon(QApplication::windowIcon());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);

    office_ = officeApps();
    auto* xreport = dynamic_cast<print::TXReport*>(report_);
    lREPXLS = report_ && (report_->source || (xreport && xreport->bPreInit));
    // The spreadsheet gets the report's data as a worksheet; pictures of drawn pages are
    // for the word processor only.
    lEXCEL = !office_.spreadsheet.isEmpty() && lREPXLS;
    lWORD = !office_.wordProcessor.isEmpty();

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Window);
    pages_ = new PreviewPages(device_->aMeta, model_, scroll_);
    pages_->setCursor(QCursor(gui::picture(QStringLiteral("FW_LENTE"), QSize(32, 32))));
    pages_->onClick = [this](int slot) { clicked(slot); };
    pages_->onWheel = [this](int delta, bool middle) {
        if (model_.lZoom) {
            scroll_->verticalScrollBar()->triggerAction(delta > 0
                                                            ? QAbstractSlider::SliderPageStepSub
                                                            : QAbstractSlider::SliderPageStepAdd);
            return;
        }
        if (delta > 0) middle ? first() : previous();
        if (delta < 0) middle ? last() : next();
    };
    scroll_->setWidget(pages_);
    scroll_->viewport()->installEventFilter(this);
    setCentralWidget(scroll_);
    buildMenu();
    buildBar();
    statusBar();
    // The window takes the keys itself: the scroll area and the factor choice would use
    // the page and arrow keys for their own moves.
    scroll_->setFocusPolicy(Qt::NoFocus);
    factor_->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    refresh();
}

TPreview::~TPreview() {
    lExit = true;
    if (device_) device_->End();
}

// ---- bar and menu ----------------------------------------------------------------------

void TPreview::buildBar() {
    bar_ = TBar::New(this, 84, 52);
    struct Button {
        const char *picture, *label, *hint;
        void (TPreview::*action)();
        bool group;
        bool shown;
    };
    const Button buttons[] = {
        {"FW_BTOP", "Prima pagina", "Vai alla prima pagina", &TPreview::first, false, true},
        {"FW_BPREV", "Indietro", "Vai alla pagina precedente", &TPreview::previous, false, true},
        {"FW_BNEXT", "Avanti", "Vai alla pagina successiva", &TPreview::next, false, true},
        {"FW_BBOTTOM", "Ultima pagina", "Vai all'ultima pagina", &TPreview::last, false, true},
        {"FW_BZOOM", "Zoom", "Ingrandisce la pagina", &TPreview::toggleZoom, true, true},
        {"FW_BPAG2", "Due Pagine", "Anteprima stampa a due pagine", &TPreview::toggleTwoPages,
         false, true},
        {"FW_BSETSTA", "Imposta Stampante", "Imposta Stampante", &TPreview::printerSetup, false,
         true},
        {"FW_BSTAMPA", "Stampa", "Stampa il documento", &TPreview::printDocument, true, true},
        {"FW_BEMAIL", "Invia E-mail", "Invia E-mail", &TPreview::mail, true, true},
        {"FW_BEXCEL", "Export Excel", "Export Excel", &TPreview::exportExcel, true, lEXCEL},
        {"FW_BWORD", "Export Word", "Export Word", &TPreview::exportWord, true, lWORD},
        {"FW_BCHIUDI", "Uscita", "Uscita da anteprima stampa", nullptr, true, true},
    };
    for (const Button& b : buttons) {
        if (!b.shown) continue;
        auto action = b.action;
        TBarButton* button = bar_->addButton(
            QString::fromLatin1(b.picture), QString::fromUtf8(b.label), QString::fromUtf8(b.hint),
            [this, action] { action ? (this->*action)() : void(close()); }, b.group);
        if (action == &TPreview::toggleZoom) zoomButton_ = button;
        if (action == &TPreview::toggleTwoPages) twoPagesButton_ = button;
    }
    bar_->setMessageHandler([this](const QString& m) { statusBar()->showMessage(m); });
    bar_->setCursor(Qt::PointingHandCursor);

    int x = bar_->GetBtnLeft(true) + 8;
    auto* zoomLabel = new QLabel(QStringLiteral("ZOOM"), bar_);
    zoomLabel->adjustSize();
    zoomLabel->move(x, (bar_->height() - zoomLabel->height()) / 2);
    x += zoomLabel->width() + 6;
    factor_ = new QComboBox(bar_);
    for (int f = 1; f <= 9; ++f) factor_->addItem(QString::number(f));
    factor_->adjustSize();
    factor_->move(x, (bar_->height() - factor_->height()) / 2);
    connect(factor_, &QComboBox::activated, this,
            gui::guard([this](int index) { setFactor(index + 1); }));
    x += factor_->width() + 12;
    page_ = new QLabel(bar_);
    page_->setMinimumWidth(160);
    page_->move(x, (bar_->height() - page_->sizeHint().height()) / 2);
    for (QWidget* w : {static_cast<QWidget*>(zoomLabel), static_cast<QWidget*>(factor_),
                       static_cast<QWidget*>(page_)})
        w->show();
}

void TPreview::buildMenu() {
    auto add = [this](QMenu* menu, const QString& text, const QString& hint, const char* picture,
                      auto slot) {
        QAction* a = menu->addAction(gui::icon(QString::fromLatin1(picture)), text, this, slot);
        a->setStatusTip(hint);
        return a;
    };
    QMenu* printer = menuBar()->addMenu(QStringLiteral("Stampante"));
    add(printer, "Stampa", "Stampa il documento", "FW_MSTAMPA", [this] { printDocument(); });
    printer->addSeparator();
    add(printer, "Invia e-mail", "Invia E-mail", "FW_MEMAIL", [this] { mail(); });
    if (lEXCEL)
        add(printer, "Export Excel", "Export Excel", "FW_MEXCEL", [this] { exportExcel(); });
    if (lWORD) add(printer, "Export Word", "Export Word", "FW_MWORD", [this] { exportWord(); });
    printer->addSeparator();
    add(printer, "Imposta Stampante", "Imposta Stampante", "FW_MSETSTA",
        [this] { printerSetup(); });
    printer->addSeparator();
    add(printer, "&Uscita", "Uscita da anteprima stampa", "FW_MCHIUDI", [this] { close(); });

    QMenu* page = menuBar()->addMenu(QStringLiteral("&Pagina"));
    add(page, "Prima pagina", "Vai alla prima pagina", "FW_MTOP", [this] { first(); });
    add(page, "Indietro", "Vai alla pagina precedente", "FW_MPREV", [this] { previous(); });
    add(page, "Avanti", "Vai alla pagina successiva", "FW_MNEXT", [this] { next(); });
    add(page, "Ultima pagina", "Vai all'ultima pagina", "FW_MBOTTOM", [this] { last(); });
    page->addSeparator();
    menuZoom_ = add(page, "Zoom", "Ingrandisce la pagina", "FW_MZOOM", [this] { toggleZoom(); });
    menuUnZoom_ = add(page, "Normale", "Riduce la pagina", "FW_MPAG1", [this] { toggleZoom(); });
    QMenu* factors = page->addMenu(QStringLiteral("&Zoom Factor"));
    for (int f = 1; f <= 9; ++f) {
        QAction* a = factors->addAction(QStringLiteral("&") + QString::number(f), this,
                                        [this, f] { setFactor(f); });
        a->setStatusTip(QStringLiteral("Zoom ") + QString::number(f));
        a->setCheckable(true);
        factors_ << a;
    }
    page->addSeparator();
    menuTwoPages_ = add(page, "Due Pagine", "Anteprima stampa a due pagine", "FW_MPAG2",
                        [this] { toggleTwoPages(); });
    menuOnePage_ = add(page, "Singola Pagina", "Anteprima stampa ad una pagina", "FW_MPAG1",
                       [this] { toggleTwoPages(); });
}

QString TPreview::pageIndicator() const {
    return page_ ? page_->text() : QString();
}

void TPreview::refresh() {
    if (page_) {
        page_->setText(model_.indicator());
        page_->adjustSize();
    }
    if (zoomButton_) {
        if (model_.lZoom)
            zoomButton_->setLook(QStringLiteral("FW_BPAG1"), QStringLiteral("Riduce la pagina"),
                                 QStringLiteral("Normale"));
        else
            zoomButton_->setLook(QStringLiteral("FW_BZOOM"),
                                 QStringLiteral("Ingrandisce la pagina"), QStringLiteral("Zoom"));
    }
    if (twoPagesButton_) {
        if (model_.lTwoPages)
            twoPagesButton_->setLook(QStringLiteral("FW_BPAG1"),
                                     QStringLiteral("Anteprima stampa ad una pagina"),
                                     QStringLiteral("Singola Pagina"));
        else
            twoPagesButton_->setLook(QStringLiteral("FW_BPAG2"),
                                     QStringLiteral("Anteprima stampa a due pagine"),
                                     QStringLiteral("Due Pagine"));
    }
    menuZoom_->setEnabled(!model_.lZoom);
    menuUnZoom_->setEnabled(model_.lZoom);
    menuTwoPages_->setEnabled(!model_.lTwoPages);
    menuOnePage_->setEnabled(model_.lTwoPages);
    for (int i = 0; i < factors_.size(); ++i) factors_[i]->setChecked(i + 1 == model_.nZFactor);
    if (factor_) factor_->setCurrentIndex(model_.nZFactor - 1);
    scroll_->setHorizontalScrollBarPolicy(
        model_.lZoom && model_.nZFactor > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(model_.lZoom ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);
    pages_->relayout(scroll_->viewport()->size());
}

void TPreview::refuse() {
    QApplication::beep();
}

// ---- navigation and views --------------------------------------------------------------

void TPreview::first() {
    model_.first() ? refresh() : refuse();
}
void TPreview::previous() {
    model_.previous() ? refresh() : refuse();
}
void TPreview::next() {
    model_.next() ? refresh() : refuse();
}
void TPreview::last() {
    model_.last() ? refresh() : refuse();
}

void TPreview::toggleZoom() {
    model_.setZoom(!model_.lZoom);
    refresh();
    scroll_->horizontalScrollBar()->setValue(0);
    scroll_->verticalScrollBar()->setValue(0);
}

void TPreview::setFactor(int factor) {
    model_.setFactor(factor);
    refresh();
}

void TPreview::toggleTwoPages() {
    model_.toggleTwoPages() ? refresh() : refuse();
}

void TPreview::clicked(int slot) {
    if (slot == 2) {
        model_.nPage = model_.secondPage();
        model_.setZoom(true);
        refresh();
        return;
    }
    toggleZoom();
}

void TPreview::printerSetup() {
    device_->Setup();
}

void TPreview::keyPressEvent(QKeyEvent* event) {
    // Esc leaves the preview as its "Uscita" does, zoomed or not.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QScrollBar* v = scroll_->verticalScrollBar();
    QScrollBar* h = scroll_->horizontalScrollBar();
    if (!model_.lZoom) {
        switch (event->key()) {
            case Qt::Key_Home:
                first();
                return;
            case Qt::Key_End:
                last();
                return;
            case Qt::Key_PageUp:
                previous();
                return;
            case Qt::Key_PageDown:
                next();
                return;
            default:
                break;
        }
    } else {
        switch (event->key()) {
            case Qt::Key_Up:
                v->triggerAction(QAbstractSlider::SliderSingleStepSub);
                return;
            case Qt::Key_Down:
                v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                return;
            case Qt::Key_PageUp:
                v->triggerAction(QAbstractSlider::SliderPageStepSub);
                return;
            case Qt::Key_PageDown:
                v->triggerAction(QAbstractSlider::SliderPageStepAdd);
                return;
            case Qt::Key_Left:
                h->triggerAction(QAbstractSlider::SliderSingleStepSub);
                return;
            case Qt::Key_Right:
                if (h->maximum() > 0) h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                return;
            case Qt::Key_Home:
                v->setValue(0);
                h->setValue(0);
                return;
            case Qt::Key_End:
                v->setValue(v->maximum());
                h->setValue(h->maximum());
                return;
            default:
                break;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void TPreview::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (pages_) pages_->relayout(scroll_->viewport()->size());
}

bool TPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        pages_->relayout(scroll_->viewport()->size());
    return QMainWindow::eventFilter(watched, event);
}

// ---- print, mail, export ---------------------------------------------------------------

void TPreview::printDocument() {
    if (model_.pageCount() <= 1) {
        printPages(print::PageChoice::All);
        return;
    }
    const Modal modal;
    PageRangeDialog dialog(PageRangeDialog::printTexts(), model_.pageCount(), this);
    if (dialog.exec() == QDialog::Accepted) printPages(dialog.choice(), dialog.from(), dialog.to());
}

void TPreview::printPages(print::PageChoice choice, int from, int to) {
    const QList<int> pages = print::choosePages(choice, model_.nPage, from,
                                                to ? to : model_.pageCount(), model_.pageCount());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    device_->printPages(pages);
    QApplication::restoreOverrideCursor();
}

void TPreview::mail() {
    if (model_.pageCount() <= 1) {
        mailPages(print::PageChoice::All);
        return;
    }
    const Modal modal;
    PageRangeDialog dialog(PageRangeDialog::mailTexts(), model_.pageCount(), this);
    if (dialog.exec() == QDialog::Accepted) mailPages(dialog.choice(), dialog.from(), dialog.to());
}

void TPreview::mailPages(print::PageChoice choice, int from, int to) {
    const QList<int> pages = print::choosePages(choice, model_.nPage, from,
                                                to ? to : model_.pageCount(), model_.pageCount());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString pdf = pagesPdf(pages);
    const bool sent = !pdf.isEmpty() && sendMail(device_->cDocument, device_->cDocument, pdf);
    QApplication::restoreOverrideCursor();
    if (!sent) rt::ui().stop(QStringLiteral("Error initializing mail"));
}

QString TPreview::pagesPdf(const QList<int>& pages) {
    const QString pdf = pdfFileFor(device_->cDocument);
    return writePagesPdf(device_->aMeta, pages, pdf, device_->cDocument) ? pdf : QString();
}

void TPreview::exportExcel() {
    auto* xreport = dynamic_cast<print::TXReport*>(report_);
    if (!lREPXLS || !xreport) {
        rt::ui().alert(QStringLiteral("Nessun dato da esportare"));
        return;
    }
    xreport->SaveXLS();
}

void TPreview::exportWord() {
    if (device_->aMeta.isEmpty()) {
        rt::ui().alert(QStringLiteral("Nessun dato da esportare"));
        return;
    }
    if (office_.wordProcessor.isEmpty()) {
        rt::ui().alert(QStringLiteral("Word non installato!"));
        return;
    }
    // A file for the user, as the other files written to be opened: in the program
    // folder, named after the document, opened and named in the message that follows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString odt = userFileFor(device_->cDocument, QStringLiteral("odt"));
    const bool written = writePagesOdt(device_->aMeta, odt, device_->cDocument);
    QApplication::restoreOverrideCursor();
    if (!written) {
        rt::ui().alert(QStringLiteral("Errore durante la creazione del documento Word"));
        return;
    }
    openAndTell(odt, QStringLiteral("Documento salvato in"));
}

// ---- host ------------------------------------------------------------------------------

void QtPreviewHost::show(std::shared_ptr<print::TPrinter> device, print::TReport* report) {
    const bool modal = device->lPrvModal;
    auto* window = new TPreview(std::move(device), report);
    // The keys go back where they were once the preview is closed, modal or not.
    giveKeysBackWhenClosed(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Opened from a modal dialog (the labels of a goods receipt), a window that is not modal
    // itself would get no keys and stay beneath the dialog until it closes: it takes the
    // modality, above the dialog, and the caller still goes on at once.
    if (modal || QApplication::activeModalWidget()) window->setWindowModality(Qt::ApplicationModal);
    last = window;
    // The whole screen also where no window manager maximises windows.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->setGeometry(screen->availableGeometry());
    window->showMaximized();
    QPointer<TPreview> guard(window);
    if (onOpen) onOpen(*window);
    if (!modal || !guard) return;
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace gui
