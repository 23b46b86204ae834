/*
 * Carries the sending mark (TRACK) and the register number (PROG) of register lines from the lines
 * a regeneration replaces to the lines it writes again. remember and rememberIdreg store one Kept
 * record per key in kept_. handOver and handOverIdreg are called with the rebuilt line current:
 * they take the record out, write TRACK and PROG back under a row lock, and add a text to changed_
 * when a sent field now differs. finish lists the sent records no rebuilt line took and empties
 * kept_. changedSentLinesText turns changed_ into one message for the user.
 */
#include "warehouse/SentLines.h"

#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace warehouse {

namespace {

// The fields of a line that a register file sends, each with the name the user knows it by.
struct SentField {
    const char* field;
    const char* label;
};
// The order here is the order of Kept::values: handOver pairs position i of the stored and the
// current vectors and names a difference by kSentFields[i].label.
constexpr SentField kSentFields[] = {{"TIPREG", "tipo registro"},
                                     {"CODACC", "registro"},
                                     {"PROTO", "protocollo"},
                                     {"ANNO", "anno"},
                                     {"DATAREG", "data reg."},
                                     {"MOV", "movimento"},
                                     {"CODCAU", "causale"},
                                     {"CODENE", "prodotto"},
                                     {"CODENE2", "prod. equiv."},
                                     {"QTKG", "quantità kg"},
                                     {"QTLT", "quantità lt 15°"},
                                     {"DENSITA", "densità"},
                                     {"STOCK", "stock"},
                                     {"TIPRIC", "tipo richiesta"},
                                     {"CODNAZ", "paese"},
                                     {"BIOCONT", "biodiesel"},
                                     {"CODPOS", "posizione fiscale"},
                                     {"CODTDC", "tipo documento"},
                                     {"NUMDOC", "documento nr."},
                                     {"DATDOC", "data doc."},
                                     {"NUMDAA", "numero DAS"},
                                     {"DESTINA", "mittente/destinatario"},
                                     {"IMPTRIB", "imposta"},
                                     {"ACCREGI", "accisa regionale"}};

// Two numbers compare as numbers. When either side is text, both are read as text and trimmed, so
// the padding of a fixed-width field never counts as a change. Any other pair falls back to Value
// equality.
bool sameValue(const rt::Value& a, const rt::Value& b) {
    if (a.type() == rt::Value::Type::Number && b.type() == rt::Value::Type::Number)
        return a.number() == b.number();
    if (a.type() == rt::Value::Type::Text || b.type() == rt::Value::Type::Text)
        return rt::alltrim(a.text()) == rt::alltrim(b.text());
    return a == b;
}

// An unknown MOV code is shown as it stands.
QString kindName(const QString& kind) {
    if (kind == QLatin1String("C")) return QStringLiteral("carico");
    if (kind == QLatin1String("S")) return QStringLiteral("scarico");
    if (kind == QLatin1String("G")) return QStringLiteral("giacenza");
    return kind;
}

// With 25 changed lines, 20 are listed and then "... e altri 5 movimenti".
constexpr int kListedInMessage = 20;

}  // namespace

// Example: a line with MOV "G", IDREG "I12", CODACC "A1", PROTO "7" and CODENE "X" keys as
// "G|A1|7|X". A "G" line whose IDREG does not begin with "I" keys by its IDREG, like every other
// line.
QString LineHandover::keyOf(const rt::WorkArea& line) {
    const QString idreg = rt::alltrim(line.get(QStringLiteral("IDREG")).text());
    if (rt::alltrim(line.get(QStringLiteral("MOV")).text()) == QLatin1String("G") &&
        idreg.startsWith(QLatin1Char('I')))
        return QStringLiteral("G|") + rt::alltrim(line.get(QStringLiteral("CODACC")).text()) +
               QLatin1Char('|') + rt::alltrim(line.get(QStringLiteral("PROTO")).text()) +
               QLatin1Char('|') + rt::alltrim(line.get(QStringLiteral("CODENE")).text());
    return idreg;
}

std::vector<rt::Value> LineHandover::sentValues(const rt::WorkArea& line) {
    std::vector<rt::Value> out;
    // One value per kSentFields entry, in that order.
    for (const SentField& f : kSentFields) out.push_back(line.get(QString::fromLatin1(f.field)));
    return out;
}

void LineHandover::remember(const rt::WorkArea& line, const QString& key) {
    Kept k;
    k.sent = line.get(QStringLiteral("TRACK")).logical();
    k.prog = static_cast<int>(line.get(QStringLiteral("PROG")).number().toInt());
    // A line that is neither sent nor numbered has nothing to hand on, so it is not kept. PROG is
    // truncated to int.
    if (!k.sent && k.prog == 0) return;
    k.code = rt::alltrim(line.get(QStringLiteral("CODACC")).text());
    k.proto = rt::alltrim(line.get(QStringLiteral("PROTO")).text());
    k.kind = rt::alltrim(line.get(QStringLiteral("MOV")).text());
    k.date = line.get(QStringLiteral("DATAREG")).date();
    k.values = sentValues(line);
    // QHash::insert replaces any record already kept under the same key.
    kept_.insert(key.isEmpty() ? keyOf(line) : key, k);
}

// Selects index tag 4, seeks the trimmed IDREG and walks while IDREG still matches. Every line
// found is stored under the same key `wanted`, so with several lines the last one walked is the
// one that stays.
void LineHandover::rememberIdreg(data::Table& lines, const QString& idreg) {
    // A table that did not open keeps nothing.
    if (!lines) return;
    const QString wanted = rt::alltrim(idreg);
    lines->selectTag(4);
    lines->seek(rt::Value(wanted));
    for (; !lines->eof() && rt::alltrim(lines->get(QStringLiteral("IDREG")).text()) == wanted;
         lines->skip())
        remember(*lines, wanted);
}

bool LineHandover::handOver(data::Table& lines, const QString& key) {
    auto it = kept_.find(key);
    // Nothing kept under the key means the line was never sent or numbered: there is nothing to
    // do, and it is not a failure.
    if (it == kept_.end()) return true;
    const Kept k = *it;
    // The record is erased before the lock is tried, so a key is handed over at most once.
    kept_.erase(it);
    // The only path that returns false: the lock on the current row was refused.
    if (!lines.lockRow()) return false;
    lines->put(QStringLiteral("TRACK"), rt::Value(k.sent));
    lines->put(QStringLiteral("PROG"), rt::Value(k.prog));
    lines->commit();
    lines->unlock();
    // A line that is numbered but unsent needs no comparison, because only what was sent can
    // differ from the agency's data.
    if (!k.sent) return true;
    const std::vector<rt::Value> now = sentValues(*lines);
    QStringList differ;
    // Compares up to the shorter of the two vectors. The labels of the fields that differ are
    // collected, e.g. "quantità kg, densità".
    for (std::size_t i = 0; i < now.size() && i < k.values.size(); ++i)
        if (!sameValue(now[i], k.values[i])) differ << QString::fromUtf8(kSentFields[i].label);
    if (!differ.isEmpty())
        changed_ << describe(k) + QStringLiteral(": ") + differ.join(QStringLiteral(", "));
    return true;
}

bool LineHandover::handOverIdreg(data::Table& lines, const QString& key, const QString& newIdreg) {
    // Returns true without a change when nothing is kept under key, when the table is not open, or
    // when no line of newIdreg is found under tag 4. Otherwise the first line of that IDREG
    // becomes current and takes the record.
    if (!kept_.contains(key) || !lines) return true;
    const QString wanted = rt::alltrim(newIdreg);
    lines->selectTag(4);
    lines->seek(rt::Value(wanted));
    if (lines->eof() || rt::alltrim(lines->get(QStringLiteral("IDREG")).text()) != wanted)
        return true;
    return handOver(lines, key);
}

void LineHandover::finish() {
    // Only sent records are listed as no longer present. Records that are only numbered are
    // dropped without a note.
    for (auto it = kept_.cbegin(); it != kept_.cend(); ++it)
        if (it->sent) changed_ << describe(*it) + QString::fromUtf8(": non più presente");
    // Emptying kept_ makes any later handOver find nothing and return true.
    kept_.clear();
}

QString LineHandover::describe(const Kept& k) {
    return QStringLiteral("Registro ") + k.code + QLatin1Char('/') + k.proto +
           QStringLiteral(" - record n. ") + QString::number(k.prog) + QStringLiteral(" del ") +
           k.date.toDisplay() + QStringLiteral(" (") + kindName(k.kind) + QLatin1Char(')');
}

QString changedSentLinesText(const QStringList& lines) {
    // An empty list gives an empty string, so the caller can test isEmpty before showing anything.
    if (lines.isEmpty()) return {};
    QString text = QString::fromUtf8(
        "ATTENZIONE: MOVIMENTI GIÀ TRASMESSI VARIATI DALLA RIGENERAZIONE !\n"
        "Creare il tracciato di rettifica da \"Storico dei Tracciati IDOC\":\n");
    const int shown = std::min<int>(static_cast<int>(lines.size()), kListedInMessage);
    for (int i = 0; i < shown; ++i) text += QStringLiteral("\n") + lines.at(i);
    if (lines.size() > shown)
        text += QStringLiteral("\n... e altri ") + QString::number(lines.size() - shown) +
                QStringLiteral(" movimenti");
    return text;
}

}  // namespace warehouse
