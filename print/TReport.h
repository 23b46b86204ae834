#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "print/ReportTypes.h"
#include "print/TPrinter.h"
#include "runtime/Canvas.h"
#include "runtime/Decimal.h"
#include "runtime/Value.h"

namespace print {

class TReport;
class TRGroup;
class RunDialog;
using ReportHook = std::function<void(TReport&)>;
using GroupHook = std::function<void(TRGroup&)>;

// Alignment of report texts: 1 left, 2 right, 3 centre.
enum ReportAlign { kLeft = 1, kRight = 2, kCenter = 3 };
// "LEFT" 1, "RIGHT" 2, "CENTER"/"CENTERED" 3; any other text gives fallback.
int reportAlign(const QString& text, int fallback);

// A block of text lines: the title, the header or the footer of a report.
class TRLine {
  public:
    TRLine(std::vector<TextCb> lines, int pad);

    std::vector<TextCb> aLine;
    std::vector<int> aFont;  // font index per line: always 1
    std::vector<int> aPad;   // the block's alignment, one per line
    std::vector<int> aRow;
    std::vector<int> aWidth;
    int nCol = 0;
    int nHeight = 0;
    int nWidth = 0;

    // Measures the lines and places them from row downwards.
    void Stabilize(TReport& report, int row);
    // Writes the lines at their rows.
    void Say(TReport& report);
};

class TRColumn {
  public:
    std::vector<TextCb> aTitle;
    std::vector<ValueCb> aData;
    QStringList aPicture;
    int nCol = 0;   // fixed left position, 0 = computed
    int nSize = 0;  // width in characters, 0 = measured
    IntCb bDataFont;
    IntCb bTitleFont;
    IntCb bTotalFont;
    bool lTotal = false;
    BoolCb bTotalExpr;  // a value is totalled only while it holds
    int nPad = kLeft;
    bool lShadow = false;
    bool lGrid = false;
    int nPen = 1;
    rt::Value nTotal = rt::Value(0);  // running total; the end callback may replace it
    QString cTotalPict;
    int nWidth = 0;
    int nDataHeight = 0;
    int nTitleHeight = 0;
    int nCalCol = 0;
    bool lSeparator = true;
    // The widest value the column holds as printed (a code, a date, a figure): the column is
    // never narrower than it, nor than its titles. Empty: none known.
    QString cSample;
    // A text wider than the column goes on under it, on further lines of the record, broken
    // between words (inside a word only when the word is wider than the column): none of it
    // is cut. The column keeps the width it was given (less, when its texts are all
    // narrower; more, up to its longest word and then its longest text, while the page has
    // room); it gives way to the other columns only where the page is too narrow for them all,
    // down to its longest word and then to its titles.
    bool lWrap = false;
    // Every value of the column is printed whole (a code, a date, a figure), and so are its
    // totals: the column is as wide as the widest of them and its titles, looked over before
    // the first page. A figure too large for its picture is printed in a longer picture of
    // the same form instead of asterisks.
    bool lFit = false;
    // What the look over the records found: the widest value of a fitting column (its
    // totals included), the widest text and the widest word of a wrapping one; 0 without a
    // look.
    int nValueWidth = 0;
    int nWordWidth = 0;
    rt::Value Cargo;

    QString picture(std::size_t line) const;
};

class TRGroup {
  public:
    ValueCb bGroup;
    TextCb bHeader;
    TextCb bFooter;
    IntCb bHeadFont;
    IntCb bFootFont;
    bool lEject = false;
    std::vector<rt::Decimal> aTotal;
    rt::Value cValue, cOldValue;
    int nCounter = 0;
    bool lHeader = false;
    bool lFooter = false;
    bool lNeedStart = true;
    int nHeaderHeight = 0;
    int nFooterHeight = 0;
    TReport* oReport = nullptr;
    rt::Value Cargo;

    // Back to no records and zero totals, the value taken again.
    void Reset();
    // The value on the current record differs from the group's value.
    bool Changed();
    QString header();
    QString footer();
};

// The fourteen callbacks of Activate; each is used only when the report has none yet.
struct ReportCallbacks {
    BoolCb bFor, bWhile;
    ReportHook bInit, bEnd, bStartPage, bEndPage;
    GroupHook bStartGroup, bEndGroup;
    ReportHook bStartLine, bEndLine, bChange, bPostEnd, bPostPage;
    GroupHook bPostGroup;
};

// The list-report engine: walks a record source and lays the records out on pages.
class TReport {
  public:
    struct Spec;
    TReport(const Spec& spec);
    virtual ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    std::shared_ptr<TPrinter> oDevice;
    std::unique_ptr<TRLine> oTitle, oHeader, oFooter;
    RunDialog* oRptWnd = nullptr;
    rt::Pen oPenHorz;
    std::vector<std::unique_ptr<TRColumn>> aColumns;
    std::vector<std::unique_ptr<TRGroup>> aGroups;
    std::vector<rt::Font> aFont;
    std::vector<rt::Pen> aPen;
    std::vector<rt::ColorRef> aClrText;
    std::vector<int> aCols;
    std::vector<std::vector<TextCb>> aText;
    std::vector<std::vector<ValueCb>> aData;
    std::vector<int> aDataHeight;

    BoolCb bFor, bWhile;
    ReportHook bInit, bEnd, bStartLine, bEndLine, bStartPage, bEndPage, bChange, bPostEnd,
        bPostPage, bStartRecord;
    GroupHook bStartGroup, bEndGroup, bPostGroup;
    std::function<int(TReport&, int)> bSkip;
    std::function<void(TReport&)> bPreview;

    // The work area the report walks when there is no skip callback; nullptr: none
    // selected.
    std::shared_ptr<RowSource> source;

    QString cName;
    QString cPageTotal, cGrandTotal;
    // The columns, from the first, that the total label may take: a label longer than the
    // first column then stays inside its row, with no grid line across it. Only columns
    // without a total should be spanned.
    int nTotalLabelSpan = 1;
    QString cCharPattern = QStringLiteral("B");
    QString cRptFile, cResName;
    int nWidth = 0, nHeight = 0;
    int nLogPixX = 0, nLogPixY = 0;
    int nLeftMargin = 0, nRightMargin = 0, nTopMargin = 0, nDnMargin = 0;
    int nMargin = 0;
    int nRptWidth = 0;
    int nSeparator = 0;
    int nStdLineHeight = 0;
    int nRow = 0;
    int nPage = 0;
    int nCounter = 0;
    int nMaxTitle = 0, nMaxData = 0;
    int nTitleRow = 0, nTitleHeight = 0, nFirstdRow = 0, nBottomRow = 0;
    int nTotalLine = 2, nGroupLine = 1, nTitleUpLine = 2, nTitleDnLine = 2;
    rt::ColorRef nClrShadow = rt::rgb(192, 192, 192);
    int nDataLine = 0;
    bool lSummary = false;
    bool lPrinter = false, lScreen = false;
    bool lTotal = false, lGrid = false, lShadow = false, lGroup = false;
    bool lCreated = false;
    bool lStable = false;
    bool lFinish = false;
    bool lBreak = false;
    bool lFirstRow = false;
    bool lJoin = false;
    bool lSeparator = false;
    bool lAutoLand = true;
    bool lIsNarrow = false;
    bool lBoxOnTotal = false;
    bool lNoCancel = false;
    bool lPageTotal = true;
    rt::Value Cargo;

    // Sets lJoin, lSeparator, lBoxOnTotal and every column's grid lines.
    void CellView();
    void AddColumn(std::unique_ptr<TRColumn> column);
    void AddGroup(std::unique_ptr<TRGroup> group);

    // Runs the report; returns when it printed, or when its preview closed.
    virtual void Activate(const ReportCallbacks& callbacks = {});

    // Writes value in column (1-based): alignment 1 from its left edge, 2 ending at its
    // right edge, 3 centred on it; 0 takes the defaults (font 1, the column's alignment, nRow,
    // the column's first picture). A text wider than the column is written whole.
    virtual void Say(int column, const rt::Value& value, int font = 0, int align = 0,
                     std::optional<int> row = {}, std::optional<QString> picture = {});
    // Starts a line (a new page when needed) and, unless nothing is printed on the page
    // yet, ends it; 0 is the standard line height.
    void NewLine(int height = 0);
    void BackLine(int lines = 1);
    int Skip(int n = 1);

    virtual void Stabilize();
    virtual void Play();
    virtual void StartPage();
    virtual void EndPage();
    virtual void ColTitle();
    virtual void StartLine(int height, bool separator = false);
    virtual void EndLine(int height);
    virtual void StartGroup(TRGroup& group);
    virtual void EndGroup(TRGroup& group);
    // A total line; with joined above 1 the grid lines between the first `joined` columns
    // stop at the line next to the total row, so none runs into it.
    virtual void TotalLine(int kind, int position, int joined = 1);
    virtual void Separator(int pen = 0);
    virtual void Shadow(int height);
    // The columns' grid lines over height from row; the first `joined` columns are drawn as
    // one cell, without the lines between them.
    virtual void Grid(int height, int row, int joined = 1);
    virtual void Line(int top, int left, int bottom, int right, int pen);
    virtual void Box(int top, int left, int bottom, int right, int pen);
    virtual void SayBitmap(int row, int col, const QString& bitmap, int width, int height);
    void PageTotal();
    void End();

    // Helpers shared with the worksheet export.
    int fontIndex(const IntCb& cb);
    const rt::Font& font(int index) const;
    int textWidth(const QString& text, int font);
    int fontHeight(int font);
    // The cell text of a data value: formatted with the picture, trailing blanks removed.
    static QString cellText(const rt::Value& value, const QString& picture);
    // The cell text of a value in a column, in font f: in a fitting column a figure in its
    // whole form; elsewhere a number that does not fit shows the overflow asterisks, as many
    // as the column holds, instead of a figure whose sign or leading digits the column would
    // clip.
    QString columnText(const TRColumn& column, const rt::Value& value, const QString& picture,
                       int f);
    bool whileHolds();
    bool forHolds();
    // Records that hold the while-condition but fail the for-condition are skipped.
    void skipFiltered();
    // Builds aText, aData, nMaxTitle, nMaxData and the computed flags; false without columns.
    bool prepareColumns();
    void resetGroups();
    // After a Skip: ends the groups whose value changed, innermost first, and starts them
    // again when more records follow.
    void checkGroups();
    void endCountedGroups();
    void playRecord();
    // Adds the numeric value of a data line to the running and group totals.
    void addTotals(TRColumn& column, std::size_t index, const rt::Value& value);
    bool hasDevice() const { return oDevice && oDevice->hDC(); }

  protected:
    friend class TRepXLS;
    // Callbacks that are not entered again while they run.
    enum HookSlot {
        kHookInit,
        kHookEnd,
        kHookStartPage,
        kHookEndPage,
        kHookStartGroup,
        kHookEndGroup,
        kHookStartLine,
        kHookEndLine,
        kHookChange,
        kHookPostEnd,
        kHookPostPage,
        kHookPostGroup,
        kHookStartRecord,
        kHookSlots
    };
    void runHook(const ReportHook& hook, int slot);
    void runGroupHook(const GroupHook& hook, TRGroup& group, int slot);
    void adoptCallbacks(const ReportCallbacks& cb);
    // Callbacks, the first filtered records, the layout (turning to landscape when the
    // report is too wide for portrait): false when the report ended without output.
    bool prepareRun(const ReportCallbacks& callbacks);
    void measureColumns();
    // Looks over the records the report will print, from where its source stands and back
    // there, measuring the values of the fitting and wrapping columns (nValueWidth,
    // nWordWidth). Nothing is looked at without such columns or when the source cannot come
    // back.
    void measureValues();
    // The widths of the fitting and wrapping columns, within the page (see lFit, lWrap).
    void fitColumns();
    void placeBlocks();
    void releaseDevice();

  private:
    // Draws a data cell; what a wrapping column's text holds beyond its first line.
    QStringList drawCell(TRColumn& column, std::size_t index, std::size_t line,
                         const rt::Value& value);
    int penWidth() const { return oPenHorz.width; }
    void groupFooter(TRGroup& group);
    // Whether a number's text fits width in font f; measured only when it might not.
    bool numberFits(const QString& text, int f, int width);
    // The lines a text takes in a column width units wide in font f, broken after the last
    // blank that fits (inside a word longer than the column where none does); one line when
    // it fits.
    QStringList wrapText(const QString& text, int f, int width);
    // The data lines of a record whose wrapping columns go on under it: each such column's
    // lines after the first, drawn on rows of their own.
    void drawWrapped(const std::vector<QStringList>& rest, int height);
    std::vector<bool> busy_;
    // Per font, an upper bound of the width of any character of a formatted number; 0
    // until measured. Emptied by every layout.
    std::vector<int> numberCharWidth_;
    // Per font, an upper bound of the width of any character; 0 until measured. Emptied by
    // every layout.
    std::vector<int> widestChar_;
    // The width of the widest character the tables hold in font f.
    int widestChar(int f);
    // The body's width as the columns were given it, before fitColumns.
    int declaredBody_ = 0;
    // A portrait report whose columns were given more than the page turns to landscape, as
    // it always has, however narrow fitColumns makes it.
    bool turnsToLandscape() const;
    // Whether measureValues found something to measure.
    bool measured_ = false;
    // A report wider than the landscape page it turned to is printed in smaller type, down to
    // kSmallestType of its own, so that no value is cut at the page's edge and no word is
    // broken while smaller type can spare it: true when the fonts were made smaller and the
    // layout is to be made again.
    bool smallerType();
    bool typeCanShrink() const;
    static constexpr double kSmallestType = 0.7;
    double typeScale_ = 1.0;
    int smallerTries_ = 0;
    bool shrunk_ = false;
    // Forgets what was measured in the fonts: they or the device changed.
    void forgetMeasures();
};

// The sixteen arguments of RPTBEGIN, by name, in their order.
struct TReport::Spec {
    std::vector<TextCb> title;
    std::vector<TextCb> header;
    std::vector<TextCb> footer;
    std::vector<rt::Font> fonts;  // screen fonts: heights in points
    std::vector<rt::Pen> pens;    // screen pens: widths in points
    bool summary = false;
    QString reportFile;
    QString resourceName;
    bool toPrinter = false;
    bool preview = false;
    QString outputFile;
    std::shared_ptr<TPrinter> device;
    QString name;
    QString titleAlign = QStringLiteral("CENTER");
    QString headerAlign = QStringLiteral("LEFT");
    QString footerAlign = QStringLiteral("LEFT");
};

}  // namespace print
