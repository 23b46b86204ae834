#include "excise/telematic/RegisterFileCheck.h"

#include <QFile>
#include <array>
#include <cstring>

#include "runtime/Cp850.h"
#include "runtime/Text.h"

namespace excise {

namespace {

// These lengths mirror the writers: 75 for the header, 44 and 29 for the first piece of "A" and
// "B". 8 and 34 are the piece counts including the empty text after each record's final TAB.
constexpr std::size_t kHeaderLength = 75;
constexpr std::size_t kAFirstPiece = 44;
constexpr std::size_t kBFirstPiece = 29;
constexpr std::size_t kAPieces = 8;
constexpr std::size_t kBPieces = 34;

// An empty view counts as blank, so a field with nothing between its TABs is a gap.
bool blankBytes(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

// Whether the number a field starts with is 0, as a numeric field is read: blanks, a sign, the
// digits and one decimal point up to the first other character. Asterisks written for a value
// without room, or nothing, read as 0.
bool zeroValue(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (c != '0') return false;
        } else {
            break;
        }
    }
    return true;
}

// ZeroNotOlluda is a zero gap only when field 1 is not OLLUDA.
enum class Gap { Empty, EmptyDate, Zero, ZeroNotOlluda };

struct Rule {
    int field;
    Gap gap;
    const char* label;
    const char* rules;
};

// In the order the report lists a record's gaps.
constexpr std::array<Rule, 23> kRules = {{
    {1, Gap::Empty, "[valore fisso]", ""},
    {2, Gap::Empty, "[codice ditta del soggetto obbligato]", ""},
    {3, Gap::EmptyDate, "[data della movimentazione]", "CN30"},
    {4, Gap::Empty, "[tipo record]", "TA17"},
    {5, Gap::Empty, "[tipo richiesta]", "TA01"},
    {6, Gap::Empty, "[identificativo registro: tipo registro]", "TA02"},
    {7, Gap::Empty, "[identificativo registro: codice ufficio]", "TA03"},
    {8, Gap::Empty, "[identificativo registro: anno protocollo]", ""},
    {9, Gap::Empty, "[identificativo registro: numero protocollo]", ""},
    {10, Gap::Empty, "[numero identificativo record]", "CN11"},
    {11, Gap::Empty, "[codice prodotto]", "CN01,CN33,TA13"},
    {13, Gap::Zero, "[quantita' in KG]", "CN24"},
    {14, Gap::ZeroNotOlluda, "[quantita' in LT a 15°]", "CN24"},
    {15, Gap::ZeroNotOlluda, "[densita' a 15° in aria]", ""},
    {16, Gap::Empty, "[tipo stoccaggio]", "CN01,TA04"},
    {19, Gap::Empty, "[tipo documento / verbale]", "CN11,TA05"},
    {20, Gap::Empty, "[numero documento / verbale]", "CN03,CN11,CN23"},
    {21, Gap::EmptyDate, "[data documento / verbale]", "CN11,CN23"},
    {23, Gap::Empty, "[provenienza/destinazione della merce (sigla paese comunitario)]",
     "CN09,TA06"},
    {24, Gap::Empty, "[mittente/destinatario del prodotto]", "CN05,CN23"},
    {25, Gap::Empty, "[tipo movimentazione]", "TA07"},
    {26, Gap::Empty, "[causale di movimentazione]", "CN11,CN34,TA08(C),TA08(S)"},
    {27, Gap::Empty, "[codice posizione fiscale]", "CN11,CN15,TA12"},
}};

// The customs fields of a well-formed "B" line: the first piece holds fields 1 to 5, piece k
// (from 2) field k + 4, so index field - 5 of the pieces.
class BFields {
  public:
    // It keeps only views and a reference, so it must not outlive the line_ buffer and pieces_
    // vector of the current takeLine call.
    BFields(std::string_view first, const std::vector<std::string_view>& pieces)
        : first_(first), pieces_(pieces) {}
    std::string_view operator[](int field) const {
        switch (field) {
            case 1:
                // The offsets 0, 6, 19, 27 and 28 with widths 6, 13, 8, 1 and 1 add up to the
                // 29-character first piece.
                return first_.substr(0, 6);
            case 2:
                return first_.substr(6, 13);
            case 3:
                return first_.substr(19, 8);
            case 4:
                return first_.substr(27, 1);
            case 5:
                return first_.substr(28, 1);
            default:
                return pieces_[static_cast<std::size_t>(field - 5)];
        }
    }

  private:
    std::string_view first_;
    const std::vector<std::string_view>& pieces_;
};

QString text(std::string_view bytes) {
    return rt::fromCp850(bytes);
}

rt::Date dateOf(std::string_view bytes) {
    return rt::Date::fromDtos(bytes);
}

bool isGap(const Rule& rule, const BFields& f) {
    const std::string_view value = f[rule.field];
    switch (rule.gap) {
        case Gap::Empty:
            return blankBytes(value);
        case Gap::EmptyDate:
            return dateOf(value).isEmpty();
        case Gap::Zero:
            return zeroValue(value);
        case Gap::ZeroNotOlluda:
            // Field 1 is decoded and right-trimmed, so "OLLUDA" padded with blanks still exempts
            // quantities in litres and density.
            return zeroValue(value) && rt::rtrim(text(f[1])) != "OLLUDA";
    }
    return false;
}

// Holds the columns every gap of one record shares; field, label and rules are filled per gap.
TrackGap recordEntry(const BFields& f, qsizetype fileLine) {
    TrackGap g;
    g.layout = text(f[1]);
    g.line = text(f[10]);
    g.date = dateOf(f[3]);
    g.kind = text(f[25]);
    g.document = rt::alltrim(text(f[19])) + QStringLiteral("  ") + rt::alltrim(text(f[20]));
    g.documentDate = dateOf(f[21]);
    g.party = rt::alltrim(text(f[24]));
    g.fileLine = fileLine;
    return g;
}

void examine(const BFields& f, qsizetype fileLine, std::vector<TrackGap>& out) {
    // Only an exact "I" is examined; a request written as a blank would not be.
    if (f[5] != "I") return;  // a cancellation is not examined
    TrackGap entry;
    bool built = false;
    auto check = [&](const Rule& rule) {
        if (!isGap(rule, f)) return;
        // The shared columns are decoded once, on the first gap, and each later gap of the record
        // copies them.
        if (!built) entry = recordEntry(f, fileLine), built = true;
        TrackGap g = entry;
        g.field = rule.field;
        g.label = QString::fromUtf8(rule.label);
        g.rules = QString::fromUtf8(rule.rules);
        out.push_back(std::move(g));
    };
    for (const Rule& rule : kRules) check(rule);
}

// Field 0 and fileLine 0 mark an entry about the file as a whole.
TrackGap fileEntry(const QString& label) {
    TrackGap g;
    g.label = label;
    return g;
}

}  // namespace

// A chunk with no LF only grows line_, so a line can span any number of chunks.
void RegisterFileCheck::feed(std::string_view bytes) {
    if (!bytes.empty()) anyByte_ = true;
    while (!bytes.empty()) {
        const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
        const std::size_t take =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data())
               : bytes.size();
        // Room for the longest line and its CR; what lies beyond is only noted.
        const std::size_t room = kMaxLine + 1 - line_.size();
        line_.append(bytes.data(), std::min(take, room));
        if (take > room) tooLong_ = true;
        if (!lf) return;
        takeLine(true);
        // The extra byte skips the LF itself.
        bytes.remove_prefix(take + 1);
    }
}

std::vector<TrackGap> RegisterFileCheck::finish() {
    // A last line with no LF is taken as not ended, so it is always reported. A file ending in CR
    // LF leaves line_ empty and nothing is taken.
    if (!line_.empty() || tooLong_) takeLine(false);
    if (!anyByte_) gaps_.push_back(fileEntry(QStringLiteral("[tracciato vuoto]")));
    // Moves the entries out, so a second call returns nothing useful.
    return std::move(gaps_);
}

void RegisterFileCheck::takeLine(bool ended) {
    // Every line counts, damaged ones too, so fileLine matches the file's own line numbers.
    ++lineNo_;
    std::string_view line(line_);
    // Every record ends in CR LF: a line without both was cut or altered.
    bool sound = ended && !tooLong_ && !line.empty() && line.back() == '\r';
    if (sound) line.remove_suffix(1);
    sound = sound && line.size() <= kMaxLine;

    std::vector<std::string_view>& pieces = pieces_;
    pieces.clear();
    if (sound) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            // "a\tb\t" splits into "a", "b" and "", which is why a TAB-ended record has one piece
            // more than fields.
            pieces.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        const std::string_view first = pieces.front();
        // Index 27 is where both writers put the record letter.
        const char type = first.size() >= 28 ? first[27] : '\0';
        if (lineNo_ == 1) {
            sound = pieces.size() == 1 && line.size() == kHeaderLength;
        } else if (type == 'A') {
            sound = pieces.size() == kAPieces && first.size() == kAFirstPiece;
        } else if (type == 'B' || pieces.size() == kBPieces) {
            sound = type == 'B' && pieces.size() == kBPieces && first.size() == kBFirstPiece;
            if (sound) examine(BFields(first, pieces), lineNo_, gaps_);
        } else {
            sound = false;
        }
    }
    if (!sound) {
        // Strips the CR left on an unsound line so the report never shows it. The layout column is
        // the text before a first TAB, at most 6 bytes.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        TrackGap g;
        g.layout = text(line.substr(0, std::min<std::size_t>(6, line.find('\t'))));
        g.label = QStringLiteral("[riga %1 del tracciato incompleta o danneggiata]").arg(lineNo_);
        g.fileLine = lineNo_;
        gaps_.push_back(std::move(g));
    }
    line_.clear();
    // Resets per line; pieces_ is cleared at the next call but keeps its capacity.
    tooLong_ = false;
}

// The same check over bytes already in memory, fed in one piece.
std::vector<TrackGap> checkRegisterText(std::string_view content) {
    RegisterFileCheck check;
    check.feed(content);
    return check.finish();
}

std::vector<TrackGap> checkRegisterFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {fileEntry(QStringLiteral("[tracciato non leggibile]"))};
    RegisterFileCheck check;
    std::array<char, 65536> buffer;
    for (;;) {
        const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        // A read error part way through drops whatever was already found and gives the single
        // unreadable entry instead.
        if (n < 0) return {fileEntry(QStringLiteral("[tracciato non leggibile]"))};
        if (n == 0) break;
        check.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return check.finish();
}

}  // namespace excise
