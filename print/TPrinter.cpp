/*
 * Provides a printing device that either draws straight on a printer context or, in preview mode,
 * records each page with a CanvasRecorder and writes it to a page file listed in aMeta, for the
 * preview to show and printPages to replay. A page runs StartPage, then drawing calls, then
 * EndPage. Every drawing call goes through hDCOut, which yields nullptr when there is no context
 * or when a preview page is not open, so those calls then draw nothing. Changes to the set-up
 * reopen the context through Rebuild, which ends any started job. The module functions share one
 * current device in gCurrent: PRINTBEGIN sets it, PAGEBEGIN and PAGEEND use it, and PRINTEND
 * releases it.
 */
#include "print/TPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "print/Preview.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace print {

namespace {

// The current device of the PRINTBEGIN family. PRINTEND clears it, and so does End of that same
// device.
std::shared_ptr<TPrinter> gCurrent;

// 1/600 inch, the unit of the metafile placements.
constexpr double kEmfUnit = 0.0016666666666666668;

QString noPrinterText() {
    return QStringLiteral(
        "Nessuna Stampante installata !\r\n"
        "Chiudere il programma ed installare una stampante.");
}

// The name is the part before the first comma. A string without a comma is taken whole, and an
// empty model leaves makeContext to pick the default printer.
QString printerName(const QString& model) {
    return model.section(QLatin1Char(','), 0, 0);
}

// Rebuilds "name,value" from the system printer list, or returns the bare name when the list has
// no such printer.
QString describe(const QString& name) {
    for (const PrinterInfo& p : printerSystem().printers())
        if (p.name == name) return p.name + QLatin1Char(',') + p.value;
    return name;
}

// Monotonic milliseconds, used only to name page files.
long long tickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---- creation and end ------------------------------------------------------------------

std::shared_ptr<TPrinter> TPrinter::New(const QString& document, bool userChoice, bool preview,
                                        const QString& model, bool modalPreview, bool selection) {
    // The constructor is private, so every device is owned by a shared_ptr, as shared_from_this in
    // Preview requires.
    std::shared_ptr<TPrinter> p(new TPrinter());
    if (!document.isEmpty()) p->cDocument = document;
    p->lMeta = preview;
    p->lPrvModal = modalPreview;
    p->cModel = model;
    p->setup_.printer = printerName(model);
    p->makeContext(userChoice, selection);
    if (preview) p->cDir = pageFileFolder();
    return p;
}

// There are three routes: the dialog, the default printer, or the named printer. noPrinter is set
// only when the dialog reports no printer or no default exists, so a cancelled dialog leaves dc_
// empty without the message.
void TPrinter::makeContext(bool userChoice, bool selection) {
    PrinterSystem& sys = printerSystem();
    bool noPrinter = false;
    if (userChoice) {
        const DialogOutcome outcome = sys.printDialog(setup_, selection);
        if (outcome == DialogOutcome::Chosen) dc_ = sys.open(setup_);
        noPrinter = outcome == DialogOutcome::NoPrinter;
    } else if (setup_.printer.isEmpty()) {
        setup_.printer = sys.defaultPrinter();
        if (setup_.printer.isEmpty())
            noPrinter = true;
        else
            dc_ = sys.open(setup_);
    } else {
        dc_ = sys.open(setup_);
    }
    if (dc_) {
        cModel = describe(setup_.printer);
        readContext();
        // The device's orientation becomes both the set-up value and nOrient, which End restores.
        nOrient = setup_.orientation = metrics().orientation;
    } else {
        if (noPrinter) rt::ui().stop(noPrinterText());
        // Without a context, the offsets are zero and the orientation is portrait.
        nXOffset = nYOffset = 0;
        nOrient = 1;
    }
}

void TPrinter::readContext() {
    const rt::DeviceMetrics m = metrics();
    nXOffset = m.offsetX;
    nYOffset = m.offsetY;
}

TPrinter::~TPrinter() {
    // ended_ keeps End from running twice when it was already called.
    if (!ended_) End();
}

void TPrinter::End() {
    // Keeps this device alive while the module lets go of it.
    std::shared_ptr<TPrinter> hold = weak_from_this().lock();
    if (dc_) {
        // The job is ended only if startDoc succeeded.
        if (!lMeta && lStarted) dc_->endDoc();
        if (lMeta) {
            // Preview mode deletes every page file here, so the preview has to be done with them
            // before End.
            pageFile_.reset();
            for (const QString& f : aMeta) QFile::remove(f);
            aMeta.clear();
            page_.reset();
            inPage_ = false;
        }
        lStarted = false;
    }
    // The set-up goes back to the orientation it had, so a landscape job leaves no trace.
    setup_.orientation = nOrient;
    dc_.reset();
    oFont.reset();
    ended_ = true;
    // Inside the destructor the lock above yields nothing, and this clears the global only when it
    // still points at this device.
    if (gCurrent.get() == this) gCurrent.reset();
}

void TPrinter::Preview() {
    // With no recorded pages or no context there is nothing to show, so the device just ends.
    if (lMeta && !aMeta.isEmpty() && dc_)
        RPREVIEW(shared_from_this(), nullptr);
    else
        End();
}

// ---- pages -----------------------------------------------------------------------------

rt::Canvas* TPrinter::hDCOut() const {
    if (!dc_) return nullptr;
    if (!lMeta) return dc_.get();
    return inPage_ ? page_.get() : nullptr;
}

QString TPrinter::newPageFile() {
    // Named by the tick count; a name in use or not after the last one takes the next
    // count, so a long document does not probe the names it made already. The file is
    // made at once and only when absent: another program previewing into the same
    // folder cannot take the name before the page is written, nor lay a link there.
    long long tick = std::max(tickCount(), lastTick_ + 1);
    QString name;
    pageFile_.reset();
    for (;; ++tick) {
        name = cDir + QLatin1Char('/') + QString::number(tick) + QStringLiteral(".pag");
        auto reserve = std::make_unique<QFile>(name);
        if (reserve->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            pageFile_ = std::move(reserve);
            break;
        }
        const QFileInfo taken(name);
        // A folder that takes no files: the end of the page names the file it could not write.
        if (!taken.exists() && !taken.isSymLink()) break;
    }
    lastTick_ = tick;
    return name;
}

void TPrinter::StartPage() {
    if (!dc_) return;
    if (lMeta) {
        aMeta << newPageFile();
        // The recorder is made once, but its metrics and measuring context are refreshed on each
        // page, since Rebuild may replace dc_.
        if (!page_) page_ = std::make_unique<rt::CanvasRecorder>(dc_->metrics(), dc_.get());
        page_->setMetrics(dc_->metrics());
        page_->setMeasure(dc_.get());
        // One page at a time: the draw list is emptied and keeps its room.
        page_->pages().resize(1);
        page_->pages().front().ops.clear();
        inPage_ = true;
    } else {
        // A failed startDoc leaves lStarted false, so the next page tries again.
        if (!lStarted) lStarted = dc_->startDoc(cDocument);
        dc_->startPage();
    }
    textColor_ = rt::kBlack;
    // Only pages begun with a context are counted.
    ++nPage;
}

void TPrinter::EndPage() {
    if (!dc_) return;
    if (!lMeta) {
        dc_->endPage();
        return;
    }
    // No page file was ever named, meaning StartPage never ran in preview mode.
    if (aMeta.isEmpty()) {
        rt::ui().alert(QStringLiteral("The temporal metafile could not be created"),
                       QStringLiteral("Printer object Error"));
        return;
    }
    // inPage_ makes a second EndPage for the same page do nothing.
    if (!page_ || !inPage_) return;
    inPage_ = false;
    const QString file = aMeta.last();
    const rt::RecordedPage& page = page_->pages().front();
    // The file made when the page began; a folder that took none is tried once more.
    bool written = false;
    if (pageFile_)
        written = rt::writePageFile(*pageFile_, cDocument, dc_->metrics(), page);
    else
        written = rt::writePageFile(file, {cDocument, dc_->metrics(), page});
    pageFile_.reset();
    // The ops are cleared after writing, so the next page starts empty.
    page_->pages().front().ops.clear();
    if (!written || !QFile::exists(file))
        rt::ui().alert(QStringLiteral("Could not create temporary file: ") + file +
                           QStringLiteral("\r\n\r\nPlease check your free space on your hard "
                                          "drive \r\nand the amount of files handles available."),
                       QStringLiteral("Print preview error"));
}

// Each valid index plays one page, and indexes out of range are skipped. For example, {0, 5} with
// three files prints one page. An unreadable file still yields a blank page.
bool TPrinter::printPages(const QList<int>& pages) {
    if (!dc_) return false;
    if (!dc_->startDoc(cDocument)) return false;
    for (int i : pages) {
        if (i < 0 || i >= aMeta.size()) continue;
        dc_->startPage();
        if (auto pf = rt::readPageFile(aMeta[i])) rt::playPage(pf->page, *dc_);
        dc_->endPage();
    }
    dc_->endDoc();
    return true;
}

// ---- drawing ---------------------------------------------------------------------------

rt::Font TPrinter::currentFont() {
    // SetFont() without an argument makes and stores the default Courier the first time.
    return oFont ? *oFont : SetFont();
}

void TPrinter::Say(int row, int col, const QString& text, const std::optional<rt::Font>& font,
                   int width, std::optional<rt::ColorRef> textColor, int bkMode,
                   std::optional<int> align) {
    rt::Canvas* out = hDCOut();
    if (!out) return;
    if (textColor) textColor_ = *textColor;  // stays in force for the rest of the page
    rt::TextCall call;
    call.row = row;
    call.col = col;
    call.text = text;
    call.font = font ? *font : currentFont();
    // A negative width counts as 0, bkMode 2 draws an opaque background, and the alignment
    // defaults to nPad.
    call.width = std::max(width, 0);
    call.color = textColor_;
    call.opaque = bkMode == 2;
    call.align = align.value_or(nPad);
    out->text(call);
}

void TPrinter::Line(int top, int left, int bottom, int right, const std::optional<rt::Pen>& pen) {
    // Line and Box default to rt::Pen{}, while RoundBox defaults to a 1-wide black solid pen.
    if (rt::Canvas* out = hDCOut()) out->line(top, left, bottom, right, pen.value_or(rt::Pen{}));
}

void TPrinter::Box(int top, int left, int bottom, int right, const std::optional<rt::Pen>& pen) {
    if (rt::Canvas* out = hDCOut()) out->box(top, left, bottom, right, pen.value_or(rt::Pen{}));
}

void TPrinter::RoundBox(int top, int left, int bottom, int right, int cornerWidth, int cornerHeight,
                        const std::optional<rt::Pen>& pen, std::optional<rt::ColorRef> brush) {
    if (rt::Canvas* out = hDCOut())
        out->roundBox(top, left, bottom, right, cornerWidth, cornerHeight,
                      pen.value_or(rt::Pen{1, rt::kBlack, rt::Pen::Solid}), brush);
}

void TPrinter::FillRect(int top, int left, int bottom, int right, rt::ColorRef brush) {
    if (rt::Canvas* out = hDCOut()) out->fillRect(top, left, bottom, right, brush);
}

void TPrinter::SayBitmap(int row, int col, const QString& bitmap, int width, int height,
                         int rasterOp) {
    if (rt::Canvas* out = hDCOut()) out->bitmap(row, col, width, height, bitmap, rasterOp);
}

// The margins become a width and height. At 300 units per inch, ux is 0.5; with horzRes 2400 and
// left and right of 600, the width is (2400-300-300)/0.5 = 3600, and EMFDRAW places it from 300 to
// 2100.
bool TPrinter::EMF(const QString& file, double left, double right, double top, double bottom) {
    const rt::DeviceMetrics m = metrics();
    const double ux = kEmfUnit * m.logPixelX, uy = kEmfUnit * m.logPixelY;
    return EMFDRAW(file, left, top, (m.horzRes - right * ux - left * ux) / ux,
                   (m.vertRes - bottom * uy - top * uy) / uy);
}

bool TPrinter::EMFDRAW(const QString& file, double left, double top, double width, double height) {
    if (!QFileInfo(file).isFile()) return false;
    rt::Canvas* out = hDCOut();
    if (!out) return false;
    const rt::DeviceMetrics m = metrics();
    const double ux = kEmfUnit * m.logPixelX, uy = kEmfUnit * m.logPixelY;
    const int l = int(std::lround(left * ux)), t = int(std::lround(top * uy));
    const int r = int(std::lround((left + width) * ux)), b = int(std::lround((top + height) * uy));
    // Each edge is rounded on its own, and the canvas takes top, left, bottom, right.
    return out->metafile(file, t, l, b, r);
}

rt::Font TPrinter::SetFont(const std::optional<rt::Font>& font) {
    // A given font replaces oFont. With none, the current font stays, and Courier at height -12
    // (scaled to the device) is made on first need.
    if (font)
        oFont = *font;
    else if (!oFont)
        oFont = deviceFont(QStringLiteral("COURIER"), 0, -12);
    return *oFont;
}

int TPrinter::GetTextWidth(const QString& text, const std::optional<rt::Font>& font) {
    // A given font also becomes the current font through SetFont. Without a context the width is
    // 0.
    const rt::Font f = font ? SetFont(font) : currentFont();
    return dc_ ? dc_->textWidth(text, f) : 0;
}

// The text is not used: the height depends only on the font.
int TPrinter::GetTextHeight(const QString&, const std::optional<rt::Font>& font) {
    const rt::Font f = font ? SetFont(font) : currentFont();
    return dc_ ? dc_->textHeight(f) : 0;
}

rt::Font TPrinter::deviceFont(const QString& face, int width, int height, bool bold, bool italic,
                              bool underline, bool strikeOut) const {
    const rt::DeviceMetrics m = metrics();
    // With no resolution it falls back to 72, which leaves sizes unchanged. At 300 units per inch,
    // height -12 becomes -50.
    const int dpi = m.logPixelY > 0 ? m.logPixelY : 72;
    rt::Font f;
    f.face = face;
    f.width = int(double(width) * dpi / 72);
    f.height = int(double(height) * dpi / 72);
    f.weight = bold ? 700 : 400;
    f.italic = italic;
    f.underline = underline;
    f.strikeOut = strikeOut;
    return f;
}

// ---- device facts ----------------------------------------------------------------------

rt::DeviceMetrics TPrinter::metrics() const {
    // Without a context, callers get default-constructed metrics; the conversions below check for
    // non-positive sizes.
    if (!dc_) return {};
    return dc_->metrics();
}

std::pair<double, double> TPrinter::GetPhySize() const {
    const rt::DeviceMetrics m = metrics();
    if (m.logPixelX <= 0 || m.logPixelY <= 0) return {0, 0};
    // Device units divided by units per inch, times 25.4; for example, 4960 / 600 × 25.4 ≈ 210 mm.
    return {double(m.physWidth) / m.logPixelX * 25.4, double(m.physHeight) / m.logPixelY * 25.4};
}

std::pair<int, int> TPrinter::Cmtr2Pix(double row, double col) const {
    const rt::DeviceMetrics m = metrics();
    if (m.vertSize <= 0 || m.horzSize <= 0) return {0, 0};
    // vertRes/vertSize is units per millimetre, times 10 per centimetre. With 7016 and 297, row 2
    // cm gives about 472; less an offset of 100, that is 372, clamped at 0.
    const double r = row * 10 * m.vertRes / m.vertSize - nYOffset;
    const double c = col * 10 * m.horzRes / m.horzSize - nXOffset;
    return {std::max(0, int(r)), std::max(0, int(c))};
}

std::pair<int, int> TPrinter::Inch2Pix(double row, double col) const {
    const rt::DeviceMetrics m = metrics();
    if (m.vertSize <= 0 || m.horzSize <= 0) return {0, 0};
    // vertSize/25.4 is the page height in inches; with 7016 and 297, one inch is 600 units before
    // the offset.
    const double r = row * m.vertRes / (m.vertSize / 25.4) - nYOffset;
    const double c = col * m.horzRes / (m.horzSize / 25.4) - nXOffset;
    return {std::max(0, int(r)), std::max(0, int(c))};
}

// ---- set-up ----------------------------------------------------------------------------

void TPrinter::SetLandscape() {
    // Orientation 2 is landscape and 1 is portrait.
    setup_.orientation = 2;
    Rebuild();
}

void TPrinter::SetPortrait() {
    setup_.orientation = 1;
    Rebuild();
}

void TPrinter::SetCopies(int copies) {
    // Fewer than one copy counts as one.
    setup_.copies = std::max(copies, 1);
    Rebuild();
}

void TPrinter::Setup() {
    printerSystem().setupDialog(setup_);
    Rebuild();
}

void TPrinter::Rebuild() {
    // A started direct job is ended, because the new context starts afresh; in preview mode
    // drawing stops until the next StartPage.
    if (lStarted) {
        if (!lMeta && dc_) dc_->endDoc();
        inPage_ = false;
    }
    // Only a device that had a context reopens one. If opening fails, dc_ stays empty and later
    // drawing does nothing.
    if (dc_) {
        dc_ = printerSystem().open(setup_);
        if (page_) page_->setMeasure(dc_.get());
        if (dc_) {
            if (page_) page_->setMetrics(dc_->metrics());
            cModel = describe(setup_.printer.isEmpty() ? printerSystem().defaultPrinter()
                                                       : setup_.printer);
            readContext();
        }
        lStarted = false;
        // lModified tells others that the set-up changed.
        lModified = true;
    }
}

// ---- module functions ------------------------------------------------------------------

QString pageFileFolder() {
    QString dir = qEnvironmentVariable("TEMP");
    if (dir.isEmpty()) dir = qEnvironmentVariable("TMP");
    // One trailing separator is dropped, so "C:\Temp\" gives "C:\Temp". The size check keeps a
    // root "/" from the system temp path.
    if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))) dir.chop(1);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        dir = QDir::tempPath();
        if (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    }
    return dir;
}

std::optional<QString> choosePrinter(const rt::Value& printer) {
    const QList<PrinterInfo> list = printerSystem().printers();
    int chosen = -1;
    // Numbers are 1-based: 2 picks the second printer, while 0 or anything past the list picks
    // none.
    if (printer.isNumber()) {
        const long long n = printer.number().toInt();
        if (n >= 1 && n <= list.size()) chosen = int(n - 1);
    } else if (printer.isText()) {
        const QString wanted = printer.text();
        // An exact case-insensitive match, with the listed name trimmed on the right, wins over
        // containment. Within each pass the first match wins, and empty text never matches by
        // containment.
        for (int i = 0; i < list.size() && chosen < 0; ++i)
            if (rt::rtrim(list[i].name).compare(wanted, Qt::CaseInsensitive) == 0) chosen = i;
        for (int i = 0; i < list.size() && chosen < 0; ++i)
            if (!wanted.isEmpty() && list[i].name.contains(wanted, Qt::CaseInsensitive)) chosen = i;
    }
    if (chosen < 0) return std::nullopt;
    return rt::rtrim(list[chosen].name) + QLatin1Char(',') + list[chosen].value;
}

std::shared_ptr<TPrinter> PRINTBEGIN(const QString& document, bool userChoice, bool preview,
                                     const rt::Value& printer, bool modalPreview, bool selection) {
    std::shared_ptr<TPrinter> device;
    // A printer setting left blank means the default printer, as no printer given at all.
    if (printer.isEmpty() || (printer.isText() && rt::alltrim(printer.text()).isEmpty())) {
        device = TPrinter::New(document, userChoice, preview, {}, modalPreview, selection);
    } else if (auto model = choosePrinter(printer)) {
        device = TPrinter::New(document, false, preview, *model, modalPreview, selection);
    } else {
        // A printer setting that matches nothing beeps and falls back to the dialog.
        printerSystem().beep();
        device = TPrinter::New(document, true, preview, {}, modalPreview, selection);
    }
    // The device it replaces is not ended here; its destructor ends it when the last owner lets
    // go.
    gCurrent = device;
    return device;
}

void PAGEBEGIN() {
    if (gCurrent) gCurrent->StartPage();
}

void PAGEEND() {
    if (gCurrent) gCurrent->EndPage();
}

void PRINTEND() {
    // The global is emptied before ending, so End does not touch it again.
    std::shared_ptr<TPrinter> device = std::move(gCurrent);
    gCurrent.reset();
    if (!device) return;
    if (device->lMeta)
        device->Preview();
    else
        device->End();
}

std::shared_ptr<TPrinter> currentPrinter() {
    return gCurrent;
}

}  // namespace print
