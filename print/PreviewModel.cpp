#include "print/PreviewModel.h"

#include <algorithm>

namespace print {

bool PreviewModel::first() {
    if (nPage <= 1) return false;
    nPage = 1;
    return true;
}

bool PreviewModel::previous() {
    if (nPage <= 1) return false;
    --nPage;
    return true;
}

bool PreviewModel::next() {
    if (nPage >= count_ || (lTwoPages && nPage + 1 >= count_)) return false;
    ++nPage;
    return true;
}

bool PreviewModel::last() {
    if (nPage >= count_ || (lTwoPages && nPage + 1 >= count_)) return false;
    // Two pages show the last two.
    nPage = lTwoPages ? std::max(1, count_ - 1) : count_;
    return true;
}

bool PreviewModel::toggleTwoPages() {
    if (lTwoPages) {
        lTwoPages = false;
        return true;
    }
    if (count_ <= 1 || landscape_) return false;
    if (nPage >= count_) nPage = count_ - 1;
    setZoom(false);
    lTwoPages = true;
    return true;
}

void PreviewModel::setZoom(bool on) {
    lZoom = on;
    if (on)
        lTwoPages = false;
    else
        nZFactor = 1;
}

void PreviewModel::setFactor(int factor) {
    nZFactor = std::clamp(factor, 1, 9);
    if (!lZoom) {
        lZoom = true;
        lTwoPages = false;
    }
}

int PreviewModel::secondPage() const {
    return lTwoPages && nPage < count_ ? nPage + 1 : 0;
}

QString PreviewModel::indicator() const {
    QString text = QStringLiteral("PAGINA  ") + QString::number(nPage);
    if (count_ > 1) text += QStringLiteral(" / ") + QString::number(count_);
    return text;
}

QList<int> choosePages(PageChoice choice, int current, int from, int to, int count) {
    QList<int> out;
    if (choice == PageChoice::Current) {
        if (current >= 1 && current <= count) out << current - 1;
        return out;
    }
    const int a = choice == PageChoice::All ? 1 : std::max(from, 1);
    const int b = choice == PageChoice::All ? count : std::min(to, count);
    for (int p = a; p <= b; ++p) out << p - 1;
    return out;
}

bool validFrom(int from, int to) {
    return from >= 1 && from <= to;
}
bool validTo(int from, int to, int count) {
    return to >= from && to <= count;
}

}  // namespace print
