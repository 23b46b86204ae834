#include <algorithm>
#include <climits>

#include "print/TReport.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"

namespace print {

namespace {

// The wider of width and text's width in font f; text is measured only when it might be
// wider, so a look over many rows measures few of them.
int widerOf(TReport& report, int width, const QString& text, int f, int widestChar) {
    if (text.isEmpty() || int(text.size()) * widestChar <= width) return width;
    return std::max(width, report.textWidth(text, f));
}

// The widths of columns lowered, the widest first, to a common level that is never below a
// column's own floor, until `excess` is taken off or every column stands on its floor.
// Returns what was taken.
int lowerWidest(std::vector<int*> widths, const std::vector<int>& floors, int excess) {
    auto taken = [&](int level) {
        long long sum = 0;
        for (std::size_t i = 0; i < widths.size(); ++i)
            sum += std::max(0, *widths[i] - std::max(level, floors[i]));
        return sum;
    };
    int top = 0;
    for (const int* w : widths) top = std::max(top, *w);
    if (excess <= 0 || taken(0) == 0) return 0;
    // The highest level that takes off enough; level 0 takes all there is.
    int low = 0, high = top;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (taken(mid) >= excess)
            low = mid;
        else
            high = mid - 1;
    }
    const long long off = taken(low);
    for (std::size_t i = 0; i < widths.size(); ++i)
        *widths[i] = std::min(*widths[i], std::max(low, floors[i]));
    return static_cast<int>(off);
}

// The widths of columns raised, the narrowest first, to a common level never above a
// column's own ceiling, with at most `room`.
void raiseNarrowest(std::vector<int*> widths, const std::vector<int>& ceilings, int room) {
    auto given = [&](int level) {
        long long sum = 0;
        for (std::size_t i = 0; i < widths.size(); ++i)
            sum += std::max(0, std::min(level, ceilings[i]) - *widths[i]);
        return sum;
    };
    int top = 0;
    for (int c : ceilings) top = std::max(top, c);
    if (room <= 0) return;
    int low = 0, high = top;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (given(mid) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    for (std::size_t i = 0; i < widths.size(); ++i)
        *widths[i] = std::max(*widths[i], std::min(low, ceilings[i]));
}

}  // namespace

void TReport::forgetMeasures() {
    numberCharWidth_.clear();
    widestChar_.clear();
}

bool TReport::typeCanShrink() const {
    // Only a report on a landscape page that turns by itself: one that does not asks, as it
    // always has.
    return lAutoLand && oDevice && (lIsNarrow || oDevice->GetOrientation() == 2) &&
           typeScale_ > kSmallestType * 1.001 && smallerTries_ < 4;
}

bool TReport::smallerType() {
    if (!typeCanShrink() || nRptWidth <= nWidth || nRptWidth <= 0) return false;
    const double k = std::max(0.99 * nWidth / nRptWidth, kSmallestType / typeScale_);
    ++smallerTries_;
    typeScale_ *= k;
    for (rt::Font& f : aFont) {
        f.height = static_cast<int>(f.height * k);
        f.width = static_cast<int>(f.width * k);
    }
    nSeparator = 0;
    shrunk_ = true;
    return true;
}

void TReport::measureValues() {
    measured_ = false;
    forgetMeasures();
    for (auto& c : aColumns) c->nValueWidth = c->nWordWidth = 0;
    std::vector<std::size_t> looked;
    for (std::size_t i = 0; i < aColumns.size(); ++i)
        if (aColumns[i]->lFit || aColumns[i]->lWrap) looked.push_back(i);
    if (looked.empty() || bSkip || !source || !prepareColumns()) return;
    const std::optional<std::uint64_t> back = source->mark();
    if (!back) return;
    // A total and every partial one (a page's, a group's) is never farther from zero than the
    // sum of its values' sizes, whatever their signs: the end callback may also print the
    // difference of some columns (a stock) instead of a sum.
    std::vector<rt::Decimal> sizes(aColumns.size());
    while (whileHolds()) {
        if (forHolds()) {
            for (std::size_t i : looked) {
                TRColumn& c = *aColumns[i];
                const int f = fontIndex(c.bDataFont);
                const int widest = widestChar(f);
                for (int l = 0; l < nMaxData; ++l) {
                    const rt::Value value = aData[i][static_cast<std::size_t>(l)](*this);
                    if (c.lFit || value.isNumber()) {
                        const QString text = columnText(c, value, c.picture(std::size_t(l)), f);
                        c.nValueWidth = widerOf(*this, c.nValueWidth, text, f, widest);
                        // A figure in a column of texts does not wrap: it is a word.
                        if (c.lWrap) c.nWordWidth = widerOf(*this, c.nWordWidth, text, f, widest);
                        if (c.lTotal && value.isNumber()) sizes[i] += value.number().abs();
                        continue;
                    }
                    const QString text = cellText(value, c.picture(std::size_t(l)));
                    c.nValueWidth = widerOf(*this, c.nValueWidth, text, f, widest);
                    if (int(text.size()) * widest <= c.nWordWidth) continue;
                    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        c.nWordWidth = widerOf(*this, c.nWordWidth, word, f, widest);
                }
            }
        }
        if (source->skip(1) == 0) break;
    }
    source->restore(*back);
    for (std::size_t i : looked) {
        TRColumn& c = *aColumns[i];
        if (!c.lFit || !c.lTotal) continue;
        const int f = fontIndex(c.bTotalFont);
        for (const rt::Decimal& total : {rt::Decimal(), rt::Decimal() - sizes[i]})
            c.nValueWidth = std::max(
                c.nValueWidth, textWidth(columnText(c, rt::Value(total), c.cTotalPict, f), f));
    }
    measured_ = true;
}

void TReport::fitColumns() {
    const std::size_t n = aColumns.size();
    declaredBody_ = nSeparator * static_cast<int>(n > 0 ? n - 1 : 0);
    for (const auto& c : aColumns) declaredBody_ += c->nWidth;
    std::vector<int*> texts;
    std::vector<int> words, titles, wants;
    for (std::size_t i = 0; i < n; ++i) {
        TRColumn& c = *aColumns[i];
        int title = 0;
        for (const TextCb& t : aText[i]) title = std::max(title, textWidth(t(*this), 1));
        const int sample = c.cSample.isEmpty() ? 0 : textWidth(c.cSample, fontIndex(c.bDataFont));
        if (c.lFit) {
            // Exactly what its titles and widest value need.
            c.nWidth = std::max({title, sample, c.nValueWidth});
        } else if (c.lWrap) {
            // Without a look over the values: no word is known, and any text may be long.
            const int word = measured_ ? std::max(title, c.nWordWidth) : title;
            const int want = measured_ ? std::max(word, c.nValueWidth) : INT_MAX / 2;
            // The width given, or less when its texts are all narrower, or more for its
            // longest word.
            c.nWidth = std::max(word, std::min(c.nWidth, want));
            texts.push_back(&c.nWidth);
            words.push_back(word);
            titles.push_back(title);
            wants.push_back(want);
        } else if (sample > 0) {
            c.nWidth = std::max({c.nWidth, title, sample});
        }
    }
    // A list given more than a portrait page turns to landscape (Stabilize): it is fitted to
    // that page.
    if (texts.empty() || turnsToLandscape()) return;
    auto bodyWidth = [this, n] {
        int body = nSeparator * static_cast<int>(n > 0 ? n - 1 : 0);
        for (const auto& c : aColumns) body += c->nWidth;
        return body;
    };
    // What the page has beyond the columns goes to the texts that would otherwise take more
    // lines, the narrowest first.
    if (bodyWidth() < nWidth) raiseNarrowest(texts, wants, nWidth - bodyWidth());
    // Too wide for the page: the widest texts give way first, down to their longest words;
    // then the type gets smaller (Stabilize) while it can, and only in the smallest type do
    // the texts give way down to their titles, breaking words.
    const int excess = bodyWidth() - nWidth;
    if (excess <= 0) return;
    const int off = lowerWidest(texts, words, excess);
    if (excess > off && !typeCanShrink()) lowerWidest(texts, titles, excess - off);
}

bool TReport::turnsToLandscape() const {
    return lAutoLand && !lIsNarrow && oDevice && oDevice->GetOrientation() == 1 &&
           declaredBody_ > nWidth;
}

}  // namespace print
