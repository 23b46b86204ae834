/*
 * Lists the register files held in the TRACK folder, reads one of them into a bounded record view,
 * and deletes one on request. ViewReader splits bytes fed in chunks of any size into lines.
 * recordOf classifies each line by its TAB count, and TrackRecord::field decodes elements from the
 * stored bytes only when asked, through bField. trackViewColumns builds the grid's columns for the
 * layout the view takes from its last "B" record. The listing and missingUserCodeText both read
 * the user code from the settings and apply the same file-name test.
 */
#include "excise/telematic/FileHistory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>

#include "config/Settings.h"
#include "excise/telematic/TrackFiles.h"
#include "runtime/Cp850.h"
#include "runtime/Decimal.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace excise {

namespace {

// "*.C??" as a Windows wildcard matches it: an extension of "C" and at most two more characters,
// since a trailing "?" also matches no character.
bool registerFileName(const QString& name) {
    // The last dot separates the extension: "X.C01", "X.c" and "X.CSV" pass, while "X.TXT",
    // "X.C001" and a name with no dot fail.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QString extension = name.mid(dot + 1);
    return !extension.isEmpty() && extension.size() <= 3 &&
           extension.front().toUpper() == QLatin1Char('C');
}

// The piece of bytes from start, at most n long; empty past the end.
std::string_view piece(std::string_view s, std::size_t start, std::size_t n) {
    // Checking start first avoids substr's exception for a start past the end; substr itself
    // clamps n to the bytes left.
    return start < s.size() ? s.substr(start, n) : std::string_view();
}

rt::Value text(std::string_view bytes) {
    return rt::Value(rt::fromCp850(bytes));
}

// A field that does not parse reads as the value parseOrZero gives.
rt::Value number(std::string_view bytes) {
    return rt::Value(rt::Decimal::parseOrZero(bytes));
}

rt::Value date(std::string_view bytes) {
    return rt::Value(rt::Date::fromDtos(bytes));
}

// The layouts whose field 28 is read as a number.
bool numericDuty(const QString& layout) {
    return layout == QLatin1String("OLIMDA") || layout == QLatin1String("OLIMOP") ||
           layout == QLatin1String("OLLUDA");
}

std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // With no TAB left, the length npos takes the rest of the line. Empty pieces are kept, so
        // "a\t\tb" gives "a", "" and "b", and a trailing TAB gives a final empty piece.
        pieces.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return pieces;
        start = tab + 1;
    }
}

TrackRecord recordOf(std::string_view line, std::size_t position, bool cut) {
    TrackRecord r;
    r.position = position;
    r.line = std::string(line);
    r.cut = cut;
    // Counting TABs plus one matches what split returns, without building the pieces.
    r.pieces = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1;
    // Kind stays B by default, so a line with any other count, cut or not, is a "B" record. An
    // empty line has one piece and so counts as a header.
    if (r.pieces == 1) r.kind = TrackRecord::Kind::Header;
    if (r.pieces == 8) r.kind = TrackRecord::Kind::A;
    return r;
}

// Each call splits the whole line again, so reading a field costs one pass over the line.
rt::Value bField(std::string_view line, int k) {
    const std::vector<std::string_view> pieces = split(line);
    // split always returns at least one piece, so front() exists even for an empty line.
    const std::string_view first = pieces.front();
    switch (k) {
        case 1:
            return text(piece(first, 0, 6));
        case 2:
            return text(piece(first, 6, 13));
        case 3:
            return date(piece(first, 19, 8));
        case 4:
            return text(piece(first, 27, 1));
        case 5:
            return text(piece(first, 28, 16));
    }
    // Fields from 6 on are the TAB pieces in order: field 6 is pieces[1], field 37 is pieces[32]
    // and element 38 is pieces[33].
    const std::size_t i = static_cast<std::size_t>(k - 5);
    if (i >= pieces.size()) return rt::Value();
    const std::string_view value = pieces[i];
    if (k == 13 || k == 14 || k == 15) return number(value);
    if (k == 21) return date(value);
    // The layout comes from this record's own first six bytes, not from the view.
    if (k == 28 && numericDuty(rt::rtrim(text(piece(first, 0, 6)).text()))) return number(value);
    return text(value);
}

// Takes the bytes in pieces of any size and keeps at most kMaxViewLine bytes of a line.
class ViewReader {
  public:
    void feed(std::string_view bytes) {
        // Once the view is truncated, every later byte is ignored.
        while (!bytes.empty() && !view_.truncated) {
            const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
            const std::size_t take =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data())
                   : bytes.size();
            // Room for the longest line and its CR.
            const std::size_t room = kMaxViewLine + 1 - line_.size();
            line_.append(bytes.data(), std::min(take, room));
            // The bytes beyond room are dropped, and the line is remembered as cut.
            if (take > room) cut_ = true;
            // Without an LF the partial line stays in line_ and is continued by the next feed.
            if (!lf) return;
            takeLine();
            // Skips the line and its LF.
            bytes.remove_prefix(take + 1);
        }
    }
    TrackView finish() {
        // A last line without LF is taken as well. A file ending in LF leaves line_ empty, so no
        // empty record is added.
        if (!line_.empty() || cut_) takeLine();
        return std::move(view_);
    }

  private:
    void takeLine() {
        // The line after the 99999th record is not stored: it only marks the view truncated, which
        // stops feed.
        if (view_.records.size() == kMaxViewLines) {
            view_.truncated = true;
        } else {
            std::string_view line(line_);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // A kept 4097th byte that is not a CR means the line was longer than kMaxViewLine; it
            // is cut to 4096.
            if (line.size() > kMaxViewLine) {
                line = line.substr(0, kMaxViewLine);
                cut_ = true;
            }
            view_.records.push_back(recordOf(line, view_.records.size(), cut_));
            const TrackRecord& r = view_.records.back();
            // Each "B" record overwrites the layout, so the last one read names the columns.
            if (r.kind == TrackRecord::Kind::B) view_.layout = rt::rtrim(r.field(1).text());
        }
        line_.clear();
        cut_ = false;
    }

    std::string line_;
    bool cut_ = false;
    TrackView view_;
};

TrackColumn column(const QString& footer, const char* header, int width, bool right = false) {
    return {footer, QString::fromUtf8(header), width, right};
}

// A field the layout has: its title and width; otherwise a narrow column without title.
TrackColumn layoutColumn(int field, bool has, const char* header, int width, bool right) {
    // The footer always shows the field number; a field the layout lacks gets an empty title and
    // width 2.
    return column(QString::number(field), has ? header : "", has ? width : 2, right);
}

}  // namespace

rt::Value TrackRecord::field(int k) const {
    if (k == 0) return rt::Value(static_cast<long long>(position));
    // Element 0 is the position for every kind; outside 1 to 38 the result is an empty Value.
    if (k < 0 || k > 38) return rt::Value();
    switch (kind) {
        case Kind::Header:
            return k == 1 ? rt::Value(QStringLiteral("Record di testa")) : rt::Value();
        case Kind::A:
            if (k == 1) return rt::Value(QStringLiteral("Record  A"));
            // The 28th byte of the line, where a "B" record keeps its record type.
            return k == 4 ? text(piece(line, 27, 1)) : rt::Value();
        case Kind::B:
            break;
    }
    return bField(line, k);
}

QString TrackRecord::raw() const {
    return rt::fromCp850(line);
}

std::vector<TrackFileEntry> listTrackFiles(const QString& folder, const QString& userCode) {
    std::vector<TrackFileEntry> list;
    const QString code = rt::alltrim(userCode);
    // With a blank user code the folder is not scanned, and the list ends up with the single blank
    // entry.
    if (!code.isEmpty()) {
        const QFileInfoList files =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& file : files) {
            // contains is case-sensitive here, unlike the extension test.
            if (!registerFileName(file.fileName()) || !file.fileName().contains(code)) continue;
            const QDateTime changed = file.lastModified();
            list.push_back({file.fileName(), file.absoluteFilePath(), file.size(),
                            rt::Date::fromQDate(changed.date()),
                            changed.time().toString(QStringLiteral("hh:mm:ss"))});
        }
    }
    // YYYYMMDD followed by hh:mm:ss compares as text in time order, so sorting with ">" puts the
    // newest first.
    const auto key = [](const TrackFileEntry& e) {
        return QString::fromStdString(e.date.dtos()) + e.time;
    };
    std::stable_sort(
        list.begin(), list.end(),
        [&](const TrackFileEntry& a, const TrackFileEntry& b) { return key(a) > key(b); });
    if (list.empty()) list.emplace_back();
    return list;
}

std::vector<TrackFileEntry> DBSTO_DIR() {
    // The default of four blanks trims to an empty code, which lists no file.
    const QString code =
        config::setting(QStringLiteral("C_CODUTE"), QString(4, QLatin1Char(' '))).text();
    return listTrackFiles(trackFolder(kTrackFolder), code);
}

QString missingUserCodeText() {
    if (!rt::alltrim(config::setting(QStringLiteral("C_CODUTE"), QString()).text()).isEmpty())
        return {};
    const QFileInfoList files =
        QDir(trackFolder(kTrackFolder)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    const auto count = std::count_if(files.begin(), files.end(), [](const QFileInfo& f) {
        return registerFileName(f.fileName());
    });
    // Without register files in the folder, the missing code does not matter to the history.
    if (count == 0) return {};
    return QStringLiteral(
               "Il Codice Utente Abilitato non è impostato nella configurazione: lo "
               "Storico dei Tracciati IDOC elenca i tracciati del codice utente, e "
               "la cartella TRACK ne contiene %1 che non può mostrare.\n\n"
               "Impostarlo in \"Utility\" → \"Configurazione\", pagina \"Invio "
               "Telematico\", campo \"Codice Utente Abilitato\".")
        .arg(count);
}

TrackView readTrackText(std::string_view bytes) {
    ViewReader reader;
    reader.feed(bytes);
    return reader.finish();
}

std::optional<TrackView> readTrackFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    ViewReader reader;
    // The file is read in 64 KiB chunks; ViewReader carries a line split across two chunks.
    std::string buffer(65536, '\0');
    for (;;) {
        const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        // A read error discards whatever was already read.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return reader.finish();
}

std::vector<TrackColumn> trackViewColumns(const QString& layout) {
    const QString code = rt::alltrim(layout);
    const bool da = code == QLatin1String("OLIMDA");
    const bool op = code == QLatin1String("OLIMOP");
    const bool lu = code == QLatin1String("OLLUDA");
    const auto f = [](int field) { return QString::number(field); };
    // PROG. and fields 1 to 11 make 12 columns. Fields 12 to 30, 31 to 36, 37 and the CRLF column
    // bring the total to 39. The CRLF column is the one for element 38.
    std::vector<TrackColumn> c = {
        column(QStringLiteral("PROG."), "PROG.", 5, true),
        column(f(1), "Track", 8),
        column(f(2), "Cod.Ditta", 13),
        column(f(3), "Data Op.", 9),
        column(f(4), "Tip.Rec.", 4),
        column(f(5), "Tip.Rich.", 4),
        column(f(6), "ID Reg.", 4),
        column(f(7), "ID Uff.", 9),
        column(f(8), "ID Anno", 6, true),
        column(f(9), "ID Prot.", 8),
        column(f(10), "Record", 5, true),
        column(f(11), "Prodotto", 17),
    };
    c.push_back(layoutColumn(12, da || op, "Prod.Equiv.", 17, false));
    c.push_back(column(f(13), "QT. KG.", 12, true));
    c.push_back(column(f(14), "QT. LT. 15°", 12, true));
    c.push_back(column(f(15), "Densità 15°", 8, true));
    c.push_back(column(f(16), "Stock", 4));
    c.push_back(column(f(17), "QT. Conf.", 7, true));
    c.push_back(column(f(18), "NR. Conf.", 7, true));
    c.push_back(column(f(19), "Tip.Doc.", 5));
    c.push_back(column(f(20), "Doc.Num.", 15));
    c.push_back(column(f(21), "Doc.Del.", 9));
    c.push_back(column(f(22), "Num.DAS", 15));
    c.push_back(column(f(23), "Paese Prov./Dest.", 12));
    c.push_back(column(f(24), "Mittente/Destinatario", 15));
    c.push_back(column(f(25), "Mov.", 4));
    c.push_back(column(f(26), "Causale", 6, true));
    c.push_back(column(f(27), "Pos.Fis.", 6, true));
    c.push_back(layoutColumn(28, da || op || lu, "Imp.Trib.Erar.", 10, true));
    c.push_back(layoutColumn(29, da || op, "Acc.Reg.", 10, true));
    c.push_back(layoutColumn(30, da, "Biodiesel", 8, true));
    for (int k = 31; k <= 36; ++k) c.push_back(column(f(k), "", 2));
    c.push_back(column(f(37), "Note", 20));
    c.push_back(column(QStringLiteral("CRLF"), "CRLF", 4));
    return c;
}

bool DBSTO_DELE(const TrackFileEntry& entry) {
    // The blank row of an empty history holds no file.
    if (entry.path.isEmpty()) {
        rt::ui().info(QStringLiteral("Nessun Tracciato IDOC da cancellare !"));
        return false;
    }
    const QString path = QDir::toNativeSeparators(entry.path);
    // A file removed since the listing is reported, and nothing else is done.
    if (!QFileInfo(entry.path).isFile()) {
        rt::ui().alert(QStringLiteral("Il Tracciato IDOC\n") + path +
                       QString::fromUtf8("\nnon esiste più !"));
        return false;
    }
    // Both questions must be answered yes; declining either one leaves the file in place.
    if (!rt::ui().yesNo(
            QStringLiteral("Cancellare il Tracciato IDOC\n") + path + QStringLiteral(" ?"),
            QStringLiteral("Cancellare Tracciato"), true) ||
        !rt::ui().yesNo(QStringLiteral("CONFERMI CANCELLAZIONE ?"), QString(), true)) {
        return false;
    }
    // true is returned only after QFile::remove succeeds.
    if (!QFile::remove(entry.path)) {
        rt::ui().alert(QStringLiteral("Impossibile cancellare il tracciato ") + path +
                       QStringLiteral(" !"));
        return false;
    }
    rt::ui().info(QStringLiteral("TRACCIATO CANCELLATO"));
    return true;
}

}  // namespace excise
