#include "data/YearClosing.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "data/DocumentSave.h"
#include "data/GuardedRun.h"
#include "data/Table.h"
#include "runtime/Failure.h"
#include "runtime/Globals.h"
#include "runtime/MemFile.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "xbase/File.h"
#include "xbase/Table.h"

namespace data {

namespace {

namespace fs = std::filesystem;

const QString kClosingTitle = QStringLiteral("Chiusura Gestione");
const QString kNothingChanged = QString::fromUtf8(
    "\nChiusura non eseguita: non è stato "
    "modificato nulla.");

QHash<QString, ClosingStep>& steps() {
    static QHash<QString, ClosingStep> s;
    return s;
}

std::function<void(const QString&)>& stepHook() {
    static std::function<void(const QString&)> h;
    return h;
}

std::function<std::uintmax_t()>& freeSpaceProbe() {
    static std::function<std::uintmax_t()> p;
    return p;
}

void reached(const QString& step) {
    if (stepHook()) stepHook()(step);
}

fs::path closingPath(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

QString closingFolderName(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString programFolder() {
    return closingFolderName(rt::PRG_DIR.isEmpty() ? QDir::currentPath() : rt::PRG_DIR);
}

QString yearFolderName(const rt::Date& date) {
    return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

// Writes a file or a folder's entries (a rename, a file made) to the disk.
void syncPath(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDWR);
    if (fd < 0) throw std::runtime_error("impossibile aprire " + path.string());
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw std::runtime_error("scrittura su disco non riuscita: " + path.string());
}

void syncFolder(const fs::path& folder) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) syncPath(e.path(), false);
    syncPath(folder, true);
}

// The files of the running tables the closing wrote.
void syncTables(const QString& folder, const QStringList& tables) {
    for (const QString& table : tables) {
        if (!tableExists(folder + table)) continue;
        const fs::path dbf = fs::path(tablePath(folder + table));
        for (const char* ext : {".DBF", ".FPT", ".CDX", ".dbf", ".fpt", ".cdx"}) {
            const fs::path file = dbf.parent_path() / (dbf.stem().string() + ext);
            std::error_code ec;
            if (fs::is_regular_file(file, ec)) syncPath(file, false);
        }
    }
    syncPath(closingPath(folder), true);
}

// The running tables the closing writes: those it trims, those it empties, and those the
// carry-overs and recomputations write.
QStringList runningTables() {
    QStringList out{QStringLiteral("BUONI"), QStringLiteral("RIMANENZ")};
    for (const TrimmedTable& t : trimmedTables()) out << t.table;
    out << QStringLiteral("ARTICOLI") << QStringLiteral("ENERGIA");
    return out;
}

// The bytes a closing needs: the archive's copy of every data file and the safety copies of
// the running tables it writes, with room for the rows it adds and for the purge, which writes
// each table it packs beside the old one (the largest at most at a time).
std::uintmax_t spaceNeeded(const QString& folder, const QStringList& files,
                           const QStringList& written) {
    std::uintmax_t total = 0;
    QHash<QString, std::uintmax_t> tables;
    std::error_code ec;
    for (const QString& name : files) {
        const std::uintmax_t size = fs::file_size(closingPath(folder + name), ec);
        if (ec) continue;
        total += size;
        const QString base = name.section(QLatin1Char('.'), 0, 0).toUpper();
        if (!written.contains(base)) continue;
        total += size;
        tables[base] += size;
    }
    std::uintmax_t largest = 0;
    for (const std::uintmax_t size : tables) largest = std::max(largest, size);
    return total + largest + total / 10 + (1u << 20);
}

QString megabytes(std::uintmax_t bytes) {
    return QString::number((bytes + (1u << 20) - 1) >> 20);
}

// Marks deleted every row of the open table whose date field is after the date (`after`) or
// on or before it, an empty date counting as before. True when the table then holds rows
// marked deleted: those it marked, or rows deleted before (which the walk passes over).
bool trimRows(Table& t, const QString& dateField, const rt::Date& date, bool after) {
    rt::WorkArea& a = *t;
    const int field = a.fieldIndex(dateField);
    bool marked = false;
    std::uint32_t live = 0;
    a.selectTag(0);
    a.goTop();
    while (!a.eof()) {
        ++live;
        const rt::Date d = a.get(field).date();
        const bool later = !d.isEmpty() && d > date;
        if (later == after) {
            a.deleteRow();
            marked = true;
        }
        a.skip();
    }
    a.commit();
    return marked || live < a.lastRec();
}

// The running tables held exclusive, each open in its own work area, for the trims; opened
// all before the first change, so a table another program holds stops the closing with
// nothing changed.
class HeldTables {
  public:
    bool open(const QStringList& names) {
        for (const QString& name : names) {
            if (!tableExists(name) || tables_.contains(name)) continue;
            auto t = std::make_unique<Table>(name, Table::Access::Exclusive);
            if (!*t) {
                busy_ = name;
                return false;
            }
            tables_.insert(name, t.get());
            owned_.push_back(std::move(t));
        }
        return true;
    }
    Table* find(const QString& name) const { return tables_.value(name, nullptr); }
    const QString& busy() const { return busy_; }
    void close() {
        for (auto& t : owned_) t->close();
        owned_.clear();
        tables_.clear();
    }

  private:
    std::vector<std::unique_ptr<Table>> owned_;
    QHash<QString, Table*> tables_;
    QString busy_;
};

// The trims of the archive: the tables that hold rows marked deleted after them.
QStringList trimArchive(const QString& archive, const rt::Date& date) {
    QStringList withDeleted;
    for (const TrimmedTable& t : trimmedTables()) {
        const QString path = archive + t.table;
        if (!tableExists(path)) continue;
        Table table(path, Table::Access::Exclusive);
        if (!table)
            throw std::runtime_error(
                QStringLiteral("impossibile aprire %1 nell'archivio").arg(t.table).toStdString());
        if (trimRows(table, t.dateField, date, true)) withDeleted << t.table;
        table.close();
    }
    return withDeleted;
}

// The trims of the running folder, documents first: the tables that hold rows marked deleted
// after them.
QStringList trimRunning(HeldTables& held, const rt::Date& date) {
    QStringList withDeleted;
    auto zap = [&held](const char* name) {
        if (Table* t = held.find(QString::fromLatin1(name))) (*t)->zap();
    };
    auto trim = [&held, &date, &withDeleted](const TrimmedTable& t) {
        Table* table = held.find(t.table);
        if (table && trimRows(*table, t.dateField, date, false)) withDeleted << t.table;
    };
    const std::vector<TrimmedTable>& all = trimmedTables();
    // The documents and the ledgers first, then the warehouse and the register lines.
    zap("BUONI");
    for (const TrimmedTable& t : all)
        if (t.table != QLatin1String("CARICO") && t.table != QLatin1String("RETTIFI") &&
            t.table != QLatin1String("SCARICO") && t.table != QLatin1String("MOVIME"))
            trim(t);
    zap("RIMANENZ");
    for (const TrimmedTable& t : all)
        if (t.table == QLatin1String("CARICO") || t.table == QLatin1String("RETTIFI") ||
            t.table == QLatin1String("SCARICO"))
            trim(t);
    for (const TrimmedTable& t : all)
        if (t.table == QLatin1String("MOVIME")) trim(t);
    return withDeleted;
}

// The rows the trims marked deleted, and any deleted before in the tables they trim, are purged
// as the next index rebuild purges them: each table packed, its index built again from its
// own tags. Nothing then walks over a past year at the ends of a tag (the last IDREG of the
// warehouse, the first movement of a register). The numbers drawn from the last row of a tag
// stay those of the rows kept, as before the purge: deleted rows never count. A table a save's
// journal names keeps its rows where they are, for the journal finds them by number (none can
// while the closing holds the folder).
void purgeTables(const QString& folder, const QStringList& tables, const Progress& progress) {
    for (const QString& name : tables) {
        const QString path = folder + name;
        progress.text(QStringLiteral("Ricostruzione Indice ") + name +
                      QStringLiteral(" in corso ..."));
        Table table(path, Table::Access::Exclusive);
        if (!table)
            throw std::runtime_error(
                QStringLiteral("impossibile aprire %1 in %2").arg(name, folder).toStdString());
        if (saveJournalNames(table->table().path()))
            table->table().reindex();
        else
            table->pack();
        table.close();
    }
}

// The line of the final message that tells where the closing purged and rebuilt.
QString purgedLine(bool running, bool archive, const QString& year) {
    if (!running && !archive) return {};
    QStringList where;
    if (running) where << QStringLiteral("nella gestione in corso");
    if (archive) where << QStringLiteral("nella cartella ") + year;
    return QStringLiteral("Archivi compattati e indici ricostruiti ") +
           where.join(QStringLiteral(" e ")) + QLatin1Char('.');
}

void runStep(const QString& name, const ClosingRun& run) {
    auto it = steps().constFind(name);
    if (it == steps().constEnd()) throw std::runtime_error(name.toStdString() + " non disponibile");
    (*it)(run);
}

// The running folder's note of the closing, written whole or not at all.
void markCarried(const QString& running, const rt::Date& date) {
    const QString path = running + kClosingMarkFile;
    rt::saveMem(path, closingNoteOf(running, date), kClosingNotePrefix);
    syncPath(closingPath(path), false);
}

}  // namespace

QStringList CMB_COPY(const QString& from, const QString& to) {
    const QDir source(from.isEmpty() ? QDir::currentPath() : from);
    QStringList names;
    for (const char* ext : {"DBF", "FPT", "CDX", "EMF", "MEM"}) {
        QStringList group;
        for (const QString& name : source.entryList(QDir::Files, QDir::Name)) {
            if (name.section(QLatin1Char('.'), -1)
                        .compare(QLatin1String(ext), Qt::CaseInsensitive) != 0 ||
                !name.contains(QLatin1Char('.')))
                continue;
            if (name.compare(QLatin1String("CHIAVI.MEM"), Qt::CaseInsensitive) == 0) continue;
            group << name;
        }
        names << group;
    }
    if (from.isEmpty() || to.isEmpty()) return names;
    for (const QString& name : names) {
        const fs::path target = closingPath(closingFolderName(to) + name);
        fs::copy_file(closingPath(closingFolderName(from) + name), target,
                      fs::copy_options::overwrite_existing);
        syncPath(target, false);
    }
    syncPath(closingPath(to), true);
    return names;
}

void registerClosingStep(const QString& name, ClosingStep step) {
    steps().insert(name.toUpper(), std::move(step));
}

bool closingStepRegistered(const QString& name) {
    return steps().contains(name.toUpper());
}

const std::vector<TrimmedTable>& trimmedTables() {
    static const std::vector<TrimmedTable> tables = {
        {"CARICO", "DATAREG"},    {"RETTIFI", "DATAREG"},   {"SCARICO", "DATAREG"},
        {"MOVBUO", "BUODEL"},     {"FATTURE", "FATDEL"},    {"FATTURE2", "FATDEL"},
        {"NOTACRE", "NOTDEL"},    {"NOTACRE2", "NOTDEL"},   {"TRASFER", "FATDEL"},
        {"TRASFER2", "FATDEL"},   {"CONTACLI", "DATAREG"},  {"CONTAFOR", "DATAREG"},
        {"SCADECLI", "SCADENZA"}, {"SCADEFOR", "SCADENZA"}, {"MOVIME", "DATAREG"}};
    return tables;
}

void setClosingFreeSpace(std::function<std::uintmax_t()> probe) {
    freeSpaceProbe() = std::move(probe);
}

void setClosingStepHook(std::function<void(const QString&)> hook) {
    stepHook() = std::move(hook);
}

bool yearAlreadyClosed(const rt::Date& date) {
    const QString program = programFolder();
    const QString year = yearFolderName(date);
    std::error_code ec;
    if (!fs::exists(closingPath(program + year), ec)) return false;
    rt::ui().stop(QStringLiteral("La gestione ") + year +
                      QString::fromUtf8(" è già stata chiusa: la cartella ") +
                      QDir::toNativeSeparators(program + year) + QString::fromUtf8(" esiste già.") +
                      kNothingChanged,
                  rt::PRG_TIT);
    return true;
}

ClosingResult closeYear(const rt::Date& date, Carry carry, const Progress& progress) {
    ClosingResult result;
    if (date.isEmpty()) {
        rt::ui().stop(QStringLiteral("CHIUSURA GESTIONE ANNULLATA !"), rt::PRG_TIT);
        return result;
    }
    if (yearAlreadyClosed(date)) return result;
    const QString program = programFolder();
    const QString year = yearFolderName(date);
    std::error_code ec;
    const QString carryStep =
        carry == Carry::OpenItems ? QStringLiteral("CMB_PAPE") : QStringLiteral("CMB_SALDI");
    if (!closingStepRegistered(carryStep) || !closingStepRegistered(QStringLiteral("CMB_MAGA"))) {
        rt::ui().stop(QString::fromUtf8("Il riporto dei saldi e del magazzino non è "
                                        "disponibile.") +
                          kNothingChanged,
                      rt::PRG_TIT);
        return result;
    }

    GuardedRun guard(kClosingTitle);
    if (!guard) return result;
    // A folder left by a closing put back at a start that could not remove it: ours by name.
    const QString archive = closingFolderName(program + kClosingFolder);
    fs::remove_all(closingPath(archive), ec);

    const QStringList written = runningTables();
    const std::uintmax_t needed = spaceNeeded(program, CMB_COPY(program), written);
    std::uintmax_t available = 0;
    if (freeSpaceProbe()) {
        available = freeSpaceProbe()();
    } else {
        const fs::space_info space = fs::space(closingPath(program), ec);
        available = ec ? needed : space.available;
    }
    if (available < needed) {
        rt::ui().stop(QString::fromUtf8("Spazio su disco insufficiente per la chiusura: "
                                        "occorrono almeno ") +
                          megabytes(needed) + QStringLiteral(" MB liberi, disponibili ") +
                          megabytes(available) + QStringLiteral(" MB.") + kNothingChanged,
                      rt::PRG_TIT);
        return result;
    }
    if (!guard.protect(written, {kClosingMarkFile}, {kClosingFolder, year})) return result;

    QString purged;
    const bool done = guard.run([&] {
        HeldTables held;
        if (!held.open(written)) {
            held.close();
            rt::ui().stop(QStringLiteral("L'Archivio ") + held.busy() +
                              QString::fromUtf8(" è in uso su un'altra postazione o in un altro "
                                                "programma.") +
                              kNothingChanged,
                          rt::PRG_TIT);
            return false;
        }
        reached(QStringLiteral("copia"));
        progress.percent(100.0 * 2 / 7);
        fs::create_directories(closingPath(archive));
        CMB_COPY(program, archive);

        reached(QStringLiteral("archivio"));
        progress.percent(100.0 * 3 / 7);
        const QStringList archiveWithDeleted = trimArchive(archive, date);

        reached(QStringLiteral("corrente"));
        progress.percent(100.0 * 4 / 7);
        const QStringList runningWithDeleted = trimRunning(held, date);
        held.close();

        reached(QStringLiteral("riporti"));
        progress.percent(100.0 * 5 / 7);
        ClosingRun run{program, archive, date, progress, &result.notes};
        runStep(carryStep, run);
        reached(QStringLiteral("magazzino"));
        runStep(QStringLiteral("CMB_MAGA"), run);
        // The note of the rows carried into the customer ledger, each holding the closing's mark.
        markCarried(program, date);

        rt::closeAllAreas();
        reached(QStringLiteral("compattazione"));
        purgeTables(program, runningWithDeleted, progress);
        purgeTables(archive, archiveWithDeleted, progress);
        purged = purgedLine(!runningWithDeleted.isEmpty(), !archiveWithDeleted.isEmpty(), year);

        // Everything on the disk before the archive takes its name and the run stands.
        reached(QStringLiteral("scrittura"));
        rt::closeAllAreas();
        syncFolder(closingPath(archive));
        syncTables(program, written);

        reached(QStringLiteral("nome"));
        fs::rename(closingPath(archive), closingPath(program + year));
        syncPath(closingPath(program), true);
        return true;
    });
    if (!done) return result;
    reached(QStringLiteral("fine"));
    progress.percent(100);
    if (!purged.isEmpty()) result.notes.prepend(purged);
    result.done = true;
    return result;
}

}  // namespace data
