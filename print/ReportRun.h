#pragma once
#include <QString>
#include <memory>

#include "print/TReport.h"

namespace print {

class TRepXLS;

// The small progress dialog of a report run: the report name as title, "Stampa pagina"
// or "Anteprima pagina" and the page being produced, and one button that stops the run.
struct RunDialogSpec {
    QString title;
    QString text;    // followed by the page number
    QString button;  // "ANNULLA" or "ANTEPRIMA"
    bool enabled = true;
};

class RunDialog {
  public:
    virtual ~RunDialog() = default;
    virtual void setPage(int page) = 0;
    // Lets the dialog take the user's click; true once the button was pressed.
    virtual bool stopped() = 0;
};

class ReportRunHost {
  public:
    virtual ~ReportRunHost() = default;
    virtual std::unique_ptr<RunDialog> open(const RunDialogSpec& spec) = 0;
};

// Installs host (not owned); without one a run shows no dialog and is never stopped.
void setReportRunHost(ReportRunHost* host);
ReportRunHost* reportRunHost();

// The report that RPTBEGIN makes: a run with its progress dialog and the preview at the
// end, and a diversion of its output to a worksheet export.
class TXReport : public TReport {
  public:
    explicit TXReport(const Spec& spec);
    ~TXReport() override;

    bool lExport = false;
    std::unique_ptr<TRepXLS> oEXPORT;
    // Run before a run and before an export: puts the record source back to its start.
    ReportHook bPreInit;

    void Activate(const ReportCallbacks& callbacks = {}) override;
    // Writes the report's data to a worksheet file named after the report, in the current
    // folder, and says where.
    void SaveXLS();

    void Say(int column, const rt::Value& value, int font = 0, int align = 0,
             std::optional<int> row = {}, std::optional<QString> picture = {}) override;
    void Stabilize() override;
    void Play() override;
    void StartPage() override;
    void EndPage() override;
    void ColTitle() override;
    void StartLine(int height, bool separator = false) override;
    void EndLine(int height) override;
    void StartGroup(TRGroup& group) override;
    void EndGroup(TRGroup& group) override;
    void TotalLine(int kind, int position, int joined = 1) override;
    void Shadow(int height) override;
    void Grid(int height, int row, int joined = 1) override;
    void Line(int top, int left, int bottom, int right, int pen) override;
    void Box(int top, int left, int bottom, int right, int pen) override;
    void SayBitmap(int row, int col, const QString& bitmap, int width, int height) override;

    // The base behaviour of the operations the export diverts, for the export itself.
    void baseStabilize() { TReport::Stabilize(); }

  private:
    bool exporting() const { return lExport && oEXPORT; }
};

// The worksheet file name of a report: its name trimmed and in capitals, only the part
// before " - ", then ".XLS"; blanks become "_" and only characters safe in a file name
// are kept, so the file always lands in the current folder.
QString saveXlsName(const QString& reportName);

}  // namespace print
