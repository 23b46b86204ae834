#include "print/ReportRun.h"

#include "print/RepXls.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace print {

namespace {
ReportRunHost* gRunHost = nullptr;

bool safeInFileName(QChar c) {
    static const QString kKept = QStringLiteral("_-.()&+,'!");
    return c.isLetterOrNumber() || kKept.contains(c);
}
}  // namespace

void setReportRunHost(ReportRunHost* host) {
    gRunHost = host;
}
ReportRunHost* reportRunHost() {
    return gRunHost;
}

QString saveXlsName(const QString& reportName) {
    QString base = reportName.trimmed().toUpper();
    const int dash = base.indexOf(QLatin1String(" - "));
    if (dash >= 0) base = base.left(dash).trimmed();
    base.replace(QLatin1Char(' '), QLatin1Char('_'));
    QString kept;
    for (QChar c : base)
        if (safeInFileName(c)) kept += c;
    // No leading dots and no "..": the name stays one plain file of the current folder.
    while (kept.contains(QLatin1String("..")))
        kept.replace(QLatin1String(".."), QLatin1String("."));
    while (kept.startsWith(QLatin1Char('.'))) kept.remove(0, 1);
    if (kept.isEmpty()) kept = QStringLiteral("REPORT");
    return kept + QStringLiteral(".XLS");
}

TXReport::TXReport(const Spec& spec) : TReport(spec) {
    // A previewed report waits for its preview window to close.
    if (lScreen && oDevice) oDevice->lPrvModal = true;
}

TXReport::~TXReport() = default;

void TXReport::Activate(const ReportCallbacks& callbacks) {
    if (bPreInit) bPreInit(*this);
    if (!prepareRun(callbacks)) return;
    std::unique_ptr<RunDialog> dialog;
    if (gRunHost) {
        RunDialogSpec spec;
        spec.title = cName;
        spec.text = lScreen ? QStringLiteral("Anteprima pagina") : QStringLiteral("Stampa pagina");
        spec.button = lScreen ? QStringLiteral("ANTEPRIMA") : QStringLiteral("ANNULLA");
        spec.enabled = !lNoCancel;
        dialog = gRunHost->open(spec);
    }
    oRptWnd = dialog.get();
    Play();
    oRptWnd = nullptr;
    dialog.reset();
    if (lScreen && bPreview) bPreview(*this);
}

void TXReport::SaveXLS() {
    const QString file = saveXlsName(cName);
    lExport = true;
    oEXPORT = std::make_unique<TRepXLS>(*this, file.toUpper());
    oEXPORT->Save();
    // A file that could not be written was named in an alert already.
    if (!oEXPORT->oXls->written()) return;
    rt::ui().info(QStringLiteral("Report salvato in\r") + file, QString());
}

// ---- the diversion ---------------------------------------------------------------------

void TXReport::Say(int column, const rt::Value& value, int font, int align, std::optional<int> row,
                   std::optional<QString> picture) {
    if (exporting()) {
        if (!picture && !aColumns.empty()) {
            const int c = (column >= 1 && column <= int(aColumns.size())) ? column : 1;
            picture = aColumns[c - 1]->picture(0);
        }
        oEXPORT->Say(column, value, font, align, row, picture);
    } else
        TReport::Say(column, value, font, align, row, picture);
}

void TXReport::Stabilize() {
    exporting() ? oEXPORT->Stabilize() : TReport::Stabilize();
}
void TXReport::Play() {
    exporting() ? oEXPORT->Play() : TReport::Play();
}
void TXReport::StartPage() {
    exporting() ? oEXPORT->StartPage() : TReport::StartPage();
}
void TXReport::EndPage() {
    exporting() ? oEXPORT->EndPage() : TReport::EndPage();
}
void TXReport::ColTitle() {
    exporting() ? oEXPORT->ColTitle() : TReport::ColTitle();
}

void TXReport::StartLine(int height, bool separator) {
    exporting() ? oEXPORT->StartLine(height) : TReport::StartLine(height, separator);
}

void TXReport::EndLine(int height) {
    exporting() ? oEXPORT->EndLine(height) : TReport::EndLine(height);
}

void TXReport::StartGroup(TRGroup& group) {
    exporting() ? oEXPORT->StartGroup(group) : TReport::StartGroup(group);
}

void TXReport::EndGroup(TRGroup& group) {
    exporting() ? oEXPORT->EndGroup(group) : TReport::EndGroup(group);
}

void TXReport::TotalLine(int kind, int position, int joined) {
    if (!exporting()) TReport::TotalLine(kind, position, joined);
}

void TXReport::Shadow(int height) {
    if (!exporting()) TReport::Shadow(height);
}

void TXReport::Grid(int height, int row, int joined) {
    if (!exporting()) TReport::Grid(height, row, joined);
}

void TXReport::Line(int top, int left, int bottom, int right, int pen) {
    if (!exporting()) TReport::Line(top, left, bottom, right, pen);
}

void TXReport::Box(int top, int left, int bottom, int right, int pen) {
    if (!exporting()) TReport::Box(top, left, bottom, right, pen);
}

void TXReport::SayBitmap(int row, int col, const QString& bitmap, int width, int height) {
    if (!exporting()) TReport::SayBitmap(row, col, bitmap, width, height);
}

}  // namespace print
