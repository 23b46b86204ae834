#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "runtime/Value.h"

namespace print {

// A font of the worksheet font list.
struct XlsFont {
    int height = 200;  // twips: points × 20
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QString face = QStringLiteral("Arial");
    friend bool operator==(const XlsFont&, const XlsFont&) = default;
};

// The font and format lists live as long as the program and are never emptied: a file
// carries the first three fonts and every format registered so far. Both return the
// entry's 1-based index, adding it when new.
int XLSFONT(const QString& face = QStringLiteral("Arial"), int points = 10, bool bold = false,
            bool italic = false, bool underline = false, bool strikeOut = false);
int XLSFORMAT(const QString& format = QStringLiteral("0"));
const std::vector<XlsFont>& xlsFonts();
const QStringList& xlsFormats();
// Empties both lists: for tests that need a known start.
void clearXlsListsForTests();

// The number format of a report picture for a value of type ("C", "N", "D", ...).
QString CHANGEPICTURE(const QString& picture, char type);

// Opens a written file with the program the desktop associates with it; gui/ installs it.
// Without one the file is only written.
void setOpenDocumentHook(std::function<bool(const QString&)> hook);
bool openDocument(const QString& path);

// The rows a worksheet of this format holds.
inline constexpr int kXlsMaxRows = 16384;

// Cell borders and alignments.
enum XlsBorder { kXlsLeft = 8, kXlsRight = 16, kXlsTop = 32, kXlsBottom = 64 };
enum XlsAlign { kXlsGeneral = 0, kXlsAlignLeft = 1, kXlsAlignCenter = 2, kXlsAlignRight = 3 };

// A worksheet file in the BIFF2 format, written record by record. The records gather in
// memory and reach the file at End: every cell refers to an XF record holding its own
// attributes, and the XF records, one per distinct set of attributes, come before the
// first cell.
class TFileXLS {
  public:
    // Creates the file and lays out its header records up to the last FORMAT. A file that
    // cannot be created gives an alert naming it; the object then writes nothing.
    explicit TFileXLS(const QString& name = {}, bool autoCalc = true, int iterations = 0,
                      bool protect = false, bool autoexec = false);
    // A file never ended (its filling failed half-way) is removed.
    ~TFileXLS();

    bool isOpen() const { return file_.isOpen(); }
    // The file was created and every record reached it.
    bool written() const { return created_ && !failed_; }
    QString cName;
    bool lProtect = false;
    bool lAutoexec = false;
    std::vector<int> aHBreaks, aVBreaks;

    void _Col(int first, int last = 0, double width = 10.71, bool hidden = false);
    // Rows from 1 to 16384, columns from 1 to 256; a cell beyond is left out, and End says
    // so. Numbers are INTEGER cells when whole and within 0..65535,
    // NUMBER cells otherwise; texts LABEL; dates their serial day number, shown as
    // dd/mm/yyyy when no format is given; logicals BOOLERR; nothing BLANK.
    void Say(int row, int col, const rt::Value& value, bool hidden = false, bool locked = false,
             int font = 0, int format = 0, bool shaded = false, int border = 0, int align = 0);
    void AddBreak(const QString& kind, const std::vector<int>& numbers);
    void SetDisplay(int top = 0, int left = 0, int bottom = 200, int right = 300,
                    bool hidden = false, bool showFormulas = false, bool gridLines = true,
                    bool headings = true, bool zeroHidden = false);
    // Writes the trailer and closes the file; opens it afterwards when asked.
    bool End();

  private:
    void record(int number, const QByteArray& data);
    void cell(int number, int row, int col, bool hidden, bool locked, int font, int format,
              bool shaded, int border, int align, const QByteArray& value);
    // The index of the XF record with these attribute bytes, added when new.
    int xfIndex(int protection, int fontAndFormat, int style);

    QFile file_;
    QByteArray header_;  // BOF to the last FORMAT of the list
    QByteArray body_;    // from the first COLWIDTH on
    std::vector<quint32> xf_;
    int dateFormat_ = 0;  // format index of dd/mm/yyyy, 0 when it cannot be named
    bool dateFormatUsed_ = false;
    bool dateFormatListed_ = false;
    bool rowsLeftOut_ = false;
    bool created_ = false;
    bool failed_ = false;
    bool ended_ = false;
};

// The spreadsheet serial number of a date: days since 1 January 1900, plus 2.
long xlsDateSerial(const rt::Date& date);
// Text as one byte per character (Windows-1252); characters outside it become '?'.
QByteArray xlsText(const QString& text);

}  // namespace print
