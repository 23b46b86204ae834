#pragma once
#include <QColor>
#include <vector>

class QPainter;

namespace gui {

// One band of a two-colour gradient: the share of the painted height (or width) it takes and
// the colours of its first and last row.
struct GradientBand {
    double fraction = 1.0;
    QColor first;
    QColor last;
};
using GradientBands = std::vector<GradientBand>;

// The rows (or columns) one band covers, both ends included.
struct GradientRun {
    int from = 0;
    int to = 0;
    QColor first;
    QColor last;
};

// How GRADIENTFILL splits top..bottom among the bands: each band takes its fraction of the
// height from where the previous one stopped, the last one always reaches bottom, and bands
// that would start below bottom are dropped.
std::vector<GradientRun> gradientRuns(int top, int bottom, const GradientBands& bands);

// The colour of row `at` of a run: linear from first to last.
QColor gradientColor(const GradientRun& run, int at);

// Paints the bands over the rectangle top..bottom × left..right (inclusive), row by row when
// vertical, otherwise column by column. Nothing is painted for an empty band list.
void GRADIENTFILL(QPainter& painter, int top, int left, int bottom, int right,
                  const GradientBands& bands, bool vertical = true);

// The button bar's bands: normal, or highlighted for a button under the mouse or pressed.
GradientBands barBands(bool highlight);

}  // namespace gui
