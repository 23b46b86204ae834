#include "gui/Gradient.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace gui {

std::vector<GradientRun> gradientRuns(int top, int bottom, const GradientBands& bands) {
    std::vector<GradientRun> runs;
    const int height = bottom - top + 1;
    int cur = top;
    for (size_t i = 0; i < bands.size() && cur <= bottom; ++i) {
        const bool last = i + 1 == bands.size();
        int to = bottom;
        if (!last) {
            const double end = cur + height * bands[i].fraction - 1;
            to = std::min(bottom, static_cast<int>(std::floor(end)));
        }
        if (to >= cur) runs.push_back({cur, to, bands[i].first, bands[i].last});
        cur = std::max(cur, to + 1);
    }
    return runs;
}

QColor gradientColor(const GradientRun& run, int at) {
    const int span = run.to - run.from;
    if (span <= 0) return run.first;
    const double t = double(std::clamp(at, run.from, run.to) - run.from) / span;
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(run.first.red(), run.last.red()), mix(run.first.green(), run.last.green()),
                  mix(run.first.blue(), run.last.blue()));
}

void GRADIENTFILL(QPainter& painter, int top, int left, int bottom, int right,
                  const GradientBands& bands, bool vertical) {
    if (bands.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto runs =
        vertical ? gradientRuns(top, bottom, bands) : gradientRuns(left, right, bands);
    for (const auto& run : runs) {
        for (int at = run.from; at <= run.to; ++at) {
            painter.setPen(gradientColor(run, at));
            if (vertical)
                painter.drawLine(left, at, right, at);
            else
                painter.drawLine(at, top, at, bottom);
        }
    }
    painter.restore();
}

GradientBands barBands(bool highlight) {
    if (highlight)
        return {{0.25, QColor(255, 253, 222), QColor(255, 231, 151)},
                {0.75, QColor(255, 215, 84), QColor(255, 233, 162)}};
    return {{0.25, QColor(219, 230, 244), QColor(207, 221, 239)},
            {0.75, QColor(201, 217, 237), QColor(231, 242, 255)}};
}

}  // namespace gui
