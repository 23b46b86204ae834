#include "lists/RowFilter.h"

#include "runtime/Text.h"

namespace lists {

RowFilter RowFilter::joined(const RowFilter& other) const {
    RowFilter out = *this;
    const QString mine = rt::alltrim(condition);
    const QString theirs = rt::alltrim(other.condition);
    if (mine.isEmpty())
        out.condition = theirs;
    else if (!theirs.isEmpty())
        out.condition =
            QStringLiteral("(") + mine + QStringLiteral(") .AND. (") + theirs + QStringLiteral(")");
    out.tests.insert(out.tests.end(), other.tests.begin(), other.tests.end());
    if (out.period.tag == 0) out.period = other.period;
    return out;
}

}  // namespace lists
