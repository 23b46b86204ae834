#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "print/FileXls.h"
#include "runtime/Value.h"

namespace print {

class TXReport;
class TRGroup;

// Writes a list report's data into a worksheet: the report's record source is run once
// more and its header, title, column titles, one row per data line, the totals and a
// page break go to typed cells instead of the page.
class TRepXLS {
  public:
    TRepXLS(TXReport& report, const QString& file = QStringLiteral("MyFile.xls"));
    ~TRepXLS();

    TXReport& oRpt;
    std::unique_ptr<TFileXLS> oXls;
    QString cFile;
    std::vector<int> aFont;                        // worksheet font of each report font
    std::vector<std::pair<int, QString>> aFormat;  // formats used by this export
    int nRow = 0;

    TRepXLS& Save();

    void Say(int column, const rt::Value& value, int font = 0, int align = 0,
             std::optional<int> row = {}, std::optional<QString> picture = {});
    void StartLine(int height);
    void EndLine(int height);
    void StartPage();
    void EndPage();
    void StartGroup(TRGroup& group);
    void EndGroup(TRGroup& group);
    void ColTitle();
    void Stabilize();
    void Play();

  private:
    int formatIndex(const QString& picture, char type) const;
    int sheetFont(int reportFont) const;
    void textLines(const std::vector<int>& rows, int pad, int font, const QStringList& texts);
    void writeTotals(const std::vector<rt::Value>& totals, const QString& label, int border);
};

}  // namespace print
