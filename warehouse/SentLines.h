#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "data/Table.h"
#include "runtime/Date.h"
#include "runtime/Value.h"

namespace rt {
class WorkArea;
}

// The register lines that a regeneration deletes and writes again for the same warehouse row.
// A line already sent to the customs agency (TRACK) or numbered in the register (PROG) hands
// both to the line rebuilt for its row, so it is neither declared again nor renumbered. When
// the rebuilt line no longer says what was sent, the agency holds other values than the books:
// such lines are listed, for a correction file from the history of the sent files.
namespace warehouse {

class LineHandover {
  public:
    // The key of a line: its IDREG trimmed; a book stock rebuilt from the opening stock ("G",
    // IDREG beginning with "I") by its register and product, as one line per register and
    // product is written again whatever its IDREG.
    static QString keyOf(const rt::WorkArea& line);

    // Keeps what the current line of MOVIME was given since it was written, when it was sent
    // or numbered: under its key, or under `key` when one is given.
    void remember(const rt::WorkArea& line, const QString& key = {});
    // The line of this IDREG, sought in lines (an open of MOVIME), when there is one.
    void rememberIdreg(data::Table& lines, const QString& idreg);

    // The line now current in lines was rebuilt for what was remembered under `key`: it takes
    // TRACK and PROG under its lock, and a sent line whose values differ is listed. false when
    // its lock was refused.
    bool handOver(data::Table& lines, const QString& key);
    // The same for the line of IDREG newIdreg; true when there is none.
    bool handOverIdreg(data::Table& lines, const QString& key, const QString& newIdreg);

    // The sent lines remembered that no rebuilt line took (their row is gone): listed too.
    void finish();

    // One text per sent line whose declared values changed, for the user.
    const QStringList& changed() const { return changed_; }
    bool empty() const { return kept_.isEmpty(); }

  private:
    struct Kept {
        bool sent = false;
        int prog = 0;
        QString code, proto, kind;
        rt::Date date;
        std::vector<rt::Value> values;  // the fields a register file sends
    };
    static std::vector<rt::Value> sentValues(const rt::WorkArea& line);
    static QString describe(const Kept& k);
    QHash<QString, Kept> kept_;
    QStringList changed_;
};

// The changed sent lines in one message: what to do, then the lines (the first ones when there
// are many, with the count of the others).
QString changedSentLinesText(const QStringList& lines);

}  // namespace warehouse
