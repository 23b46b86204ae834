#include "data/TableAccess.h"

#include "data/DocumentSave.h"
#include "data/Table.h"
#include "data/TableCheck.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "runtime/Failure.h"
#include "runtime/WorkArea.h"
#include "xbase/Error.h"
#include "xbase/File.h"
#include "xbase/Paths.h"
#include "xbase/Table.h"

namespace data {

namespace {

RetryClock& currentClock() {
    static RetryClock clock;
    return clock;
}

std::chrono::milliseconds now() {
    const RetryClock& c = currentClock();
    if (c.now) return c.now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void pause() {
    const RetryClock& c = currentClock();
    if (c.sleep)
        c.sleep(c.pause);
    else
        QThread::msleep(static_cast<unsigned long>(c.pause.count()));
}

}  // namespace

bool retryFor(const std::function<bool()>& attempt) {
    const std::chrono::milliseconds start = now();
    while (now() - start <= currentClock().window) {
        if (attempt()) return true;
        rt::ui().repaint();
        pause();
    }
    return false;
}

namespace {

// Below, with the opens' refusals.
void refuseOpen(const QString& why, bool damage, const QString& then = {});
QString writeDenied(const QString& name);

// A file a rebuild writes that the system does not let this user create or replace (the
// folder's permissions, a disk mounted read-only): said as such, never as damage or another's
// use.
QString rebuildDenied(const QString& name, const xbase::Error& e) {
    return QStringLiteral("L'archivio ") + name +
           QString::fromUtf8(
               " non può essere ricostruito: il sistema non permette di scrivere il file ") +
           QFile::decodeName(e.file().c_str()) +
           (e.sysErrno() == EROFS           ? QString::fromUtf8(" (disco in sola lettura).")
            : xbase::File::exists(e.file()) ? QString::fromUtf8(" (permessi del file).")
                                            : QString::fromUtf8(" (permessi della cartella)."));
}

// The shared steps of CREA_CDX and the modules' rebuilds.
struct Rebuild {
    QString name;
    QString title;
    std::vector<xbase::TagDef> tags;
    bool meterBeforeLoop = false;  // CREA_CDX sets 100 ÷ n once more before the first tag
};

int runRebuild(const Rebuild& r, const Progress& progress) {
    // A header that does not hold keeps every open out, this one too: the table is left as it
    // is and the driver hears why, instead of the report of a failed open. So are fields that
    // are not those declared: the tags would be built on what is not there.
    if (const QString damage = headerDamage(r.name); !damage.isEmpty()) {
        progress.fail(r.title, damage);
        return 0;
    }
    // A file of the table the system does not let this user write is left as it is, the index
    // file too, which the rebuild's open leaves closed and would replace with a file of its own.
    if (const QString denied = writeDenied(r.name); !denied.isEmpty()) {
        refuseOpen(denied, false);
        progress.skip(r.title);
        return 0;
    }
    // Exclusive use first: a table others have open keeps its index untouched, and the
    // driver hears that it was left.
    Table table = Table::forRebuild(r.name);
    rt::WorkArea* a = table.area();
    if (!a) {
        progress.skip(r.title);
        return 0;
    }
    // The meter lets the display run, and what the user starts there may close every table:
    // the area is looked up again after each of its steps rather than used after it is gone.
    auto still = [&] {
        a = table.area();
        return a != nullptr;
    };
    // A save's journal finds its rows by their numbers, which a pack changes: while one names
    // the table (a save in progress elsewhere, or a stopped one not yet put back) the index is
    // rebuilt with every row kept where it is.
    const bool keepRows = saveJournalNames(a->table().path());
    progress.text(QStringLiteral("Ricostruzione Indice ") + r.title +
                  QStringLiteral(" in corso ..."));
    progress.percent(0);
    if (!still()) return 0;
    const double step = r.tags.empty() ? 100.0 : 100.0 / static_cast<double>(r.tags.size());
    if (r.meterBeforeLoop) progress.percent(step);
    if (!still()) return 0;
    // Deleted rows are purged and every tag is built in one step, written beside the table
    // and its index and put in place only once all of it is on disk: a tag that cannot be
    // built, or a stop half-way, leaves the old index where it was, never a part of the new.
    try {
        // Rows beyond a count the header lost stay in the table: the count is mended first.
        const std::string mended = a->table().mendCount();
        if (!mended.empty()) progress.mended(QString::fromUtf8(mended.c_str()));
        if (keepRows) {
            a->table().rebuildTags(r.tags);
        } else {
            a->table().pack(r.tags);
            // Rows whose deletion mark was written over, left out and kept aside.
            const std::string aside = a->table().lastPackNote();
            if (!aside.empty()) progress.mended(QString::fromUtf8(aside.c_str()));
        }
    } catch (const xbase::Error& e) {
        // What the rebuild writes beside the table could not be created: nothing was replaced.
        if (e.kind() == xbase::Error::Kind::Denied) {
            refuseOpen(rebuildDenied(r.name, e), false);
            progress.skip(r.title);
            return 0;
        }
        if (e.kind() != xbase::Error::Kind::Damaged)
            throw rt::Failure(
                engineError(e, rt::ErrorInfo::Kind::Argument, QStringLiteral("ORDCREATE")));
        // A damage no rebuild mends (a memo block that cannot be read, two rows sharing a
        // memo): the old files stay as they were, the user hears which one, and the table is
        // only read from now on, as after the start's look.
        const QString damage = QString::fromUtf8(e.what());
        if (!isIndexFile(e.file()) && knownMemoDamage(r.name).isEmpty())
            noteMemoDamage(r.name, damage);
        progress.fail(r.title, damage);
        return 0;
    }
    const int count = static_cast<int>(a->lastRec());
    for (std::size_t i = 0; i < r.tags.size(); ++i) {
        progress.percent(step * static_cast<double>(i + 1));
        if (!still()) return count;
    }
    if (!r.meterBeforeLoop) progress.percent(100);
    return count;
}

}  // namespace

namespace {

struct OpenRefusals {
    OpenRefusal last;  // why the last open failed, when it was not another's use
    int quiet = 0;     // QuietRefusals alive
};

OpenRefusals& refusals() {
    static OpenRefusals r;
    return r;
}

// Refuses an open for a reason that is no other workstation's use: said in a box (`why`, and
// `then` what follows from it) unless a rebuild run keeps it for its summary, and kept for
// lastOpenRefusal().
void refuseOpen(const QString& why, bool damage, const QString& then) {
    rt::setNetErr(false);
    // The first of a step: what kept its tables out, whatever it opened after.
    if (refusals().last.text.isEmpty()) refusals().last = {why, damage};
    if (refusals().quiet == 0) rt::ui().stop(why + then, QStringLiteral("Apertura Archivio"));
}

// A file of the table that the system does not let this user open for writing: an open that
// failed so was refused by the file's permissions (or a disk mounted read-only), not by
// another workstation. Empty when every file opens.
QString writeDenied(const QString& name) {
    const std::string dbf = tablePath(name);
    for (const std::string& file :
         {dbf, xbase::companionPath(dbf, "FPT"), xbase::companionPath(dbf, "CDX")}) {
        try {
            xbase::File::openIfExists(file, xbase::File::Mode::ReadWrite);
        } catch (const xbase::Error& e) {
            if (e.kind() != xbase::Error::Kind::Denied) continue;
            return QStringLiteral("L'archivio ") + name +
                   QString::fromUtf8(
                       " non può essere aperto: il sistema non permette di aprire "
                       "in scrittura il file ") +
                   QFile::decodeName(file.c_str()) +
                   (e.sysErrno() == EROFS ? QString::fromUtf8(" (disco in sola lettura).")
                                          : QString::fromUtf8(" (permessi del file)."));
        }
    }
    return {};
}

}  // namespace

const OpenRefusal& lastOpenRefusal() {
    return refusals().last;
}

void forgetOpenRefusal() {
    refusals().last = {};
}

QuietRefusals::QuietRefusals() {
    ++refusals().quiet;
    forgetOpenRefusal();
}

QuietRefusals::~QuietRefusals() {
    --refusals().quiet;
}

namespace detail {

// APRI_DB's open and retry; withIndex false leaves the index file closed (a rebuild that
// replaces it).
QString openWithRetry(const QString& name, bool exclusive, bool withIndex) {
    int n = rt::freeArea();
    QString alias = aliasFor(name, n);
    if (n == 0) {
        rt::setNetErr(false);
        return alias;
    }
    // A table file that is not there (the start could not create it: a data folder this user
    // cannot write) is said as such, and the caller goes on as for any table it could not open.
    if (!tableExists(name)) {
        refuseOpen(QStringLiteral("L'archivio ") + name +
                       QString::fromUtf8(" non può essere aperto: manca il file ") +
                       QFile::decodeName(tablePath(name).c_str()) +
                       QString::fromUtf8(", che va ripreso da una copia."),
                   true);
        return alias;
    }
    // A table found with a header that does not hold is not opened: the user is told why, and
    // the caller goes on as for any table it could not open, instead of the error report that
    // would end a start.
    if (const QString damage = knownHeaderDamage(name); !damage.isEmpty()) {
        refuseOpen(damage, true,
                   QString::fromUtf8("\nL'archivio non può essere aperto: va ripreso da una "
                                     "copia."));
        return alias;
    }
    auto attempt = [&] {
        // The display runs between the retries, and what the user starts there may take the
        // area: the table then goes to the lowest area still free, never over another table.
        if (rt::area(n)) {
            n = rt::freeArea();
            alias = aliasFor(name, n);
            if (n == 0) {
                rt::setNetErr(false);
                return false;
            }
        }
        return rt::openArea(n, name, alias, exclusive, withIndex) != nullptr;
    };
    bool opened = attempt();
    if (!opened && rt::netErr()) {
        // "In use" only when another open kept this one out: permissions are said as such.
        if (const QString denied = writeDenied(name); !denied.isEmpty()) {
            refuseOpen(denied, false);
            return alias;
        }
        const QString text = QStringLiteral("L'Archivio ") + name +
                             QStringLiteral(" è occupato da un altro utente !");
        if (rt::ui().retryCancel(text, QStringLiteral("Apertura Archivio")))
            opened = retryFor([&] { return attempt() || !rt::netErr(); }) && rt::area(alias);
    }
    // Memos that cannot be trusted: the table is read, never written, until they are put back.
    QString file;
    if (rt::WorkArea* a = opened ? rt::area(alias) : nullptr) {
        if (const QString damage = knownMemoDamage(name, &file); !damage.isEmpty())
            a->table().refuseWrites(QFile::encodeName(file).toStdString(), damage.toStdString());
    }
    return alias;
}

}  // namespace detail

void setRetryClock(RetryClock clock) {
    currentClock() = std::move(clock);
}

const RetryClock& retryClock() {
    return currentClock();
}

std::string tablePath(const QString& name) {
    QString p = name;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return xbase::resolveTablePath(QFile::encodeName(p).toStdString());
}

bool tableExists(const QString& name) {
    return xbase::File::exists(tablePath(name));
}

QString indexFileOf(const QString& name) {
    return QFile::decodeName(xbase::companionPath(tablePath(name), "CDX").c_str());
}

rt::ErrorInfo engineError(const xbase::Error& e, rt::ErrorInfo::Kind kind,
                          const QString& operation) {
    rt::ErrorInfo info;
    info.kind = kind;
    info.subsystem = QStringLiteral("DBFCDX");
    info.description = QString::fromUtf8(e.what());
    info.fileName = QString::fromStdString(e.file());
    info.operation = operation;
    if (e.kind() == xbase::Error::Kind::Damaged) info.subCode = kDamagedFileCode;
    return info;
}

QString aliasFor(const QString& name, int area) {
    QString base = name;
    int cut = std::max(base.lastIndexOf(QLatin1Char('\\')), base.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0) base = base.mid(cut + 1);
    return base.left(3) + QLatin1Char('_') + QString::number(area);
}

QString APRI_DB(const QString& name, int mode) {
    return detail::openWithRetry(name, mode == 1, true);
}

bool R_LOCK(const QString& alias) {
    rt::WorkArea* a = rt::area(alias);
    if (!a) return false;
    if (a->lock()) return true;
    if (!rt::ui().retryCancel(QStringLiteral("Il Record è occupato da un altro utente !"),
                              QStringLiteral("Modifica Record")))
        return false;
    // The display runs between the retries and may close the table (its window closed): the
    // area is looked up again at every attempt, and a table gone ends the retries.
    bool gone = false;
    const bool locked = retryFor([&] {
        rt::WorkArea* now = rt::area(alias);
        gone = now == nullptr;
        return gone || now->lock();
    });
    return locked && !gone;
}

Progress Progress::of(rt::MeterBox* box) {
    if (!box) return {};
    return {[box](const QString& s) { box->setText(s); }, [box](double p) { box->setPercent(p); }};
}

namespace {

MissingTables& missingTables() {
    static MissingTables tables;
    return tables;
}

// Where the data folder lies, as the messages name it.
QString dataFolderName() {
    return QDir::toNativeSeparators(QDir::currentPath());
}

}  // namespace

void createMissingTable(const QString& name, const FieldList& fields, const QString& title) {
    const std::string dbf = tablePath(name);
    const bool memo = std::any_of(fields.begin(), fields.end(),
                                  [](const xbase::FieldDef& f) { return f.type == 'M'; });
    QStringList kept;
    std::string index;
    try {
        for (const char* kind : {"FPT", "CDX"}) {
            const std::string file = xbase::companionPath(dbf, kind);
            // A memo file the new table does not replace stays where it is, as it is.
            if (!xbase::File::exists(file) || (kind[0] == 'F' && !memo)) continue;
            kept << QFile::decodeName(file.c_str()) + QLatin1Char(' ') +
                        QString::fromUtf8(xbase::keepFileAside(file).c_str());
            if (kind[0] == 'C') index = file;
        }
        xbase::createDbf(dbf, fields);
    } catch (const xbase::Error& e) {
        if (e.kind() != xbase::Error::Kind::Denied)
            throw rt::Failure(
                engineError(e, rt::ErrorInfo::Kind::WriteError, QStringLiteral("DBCREATE")));
        // A data folder this user cannot write: the table stays missing, every open of it says
        // so, and the program goes on with the others.
        missingTables().notes
            << QStringLiteral("Manca il file ") + QFile::decodeName(dbf.c_str()) +
                   QStringLiteral(" dell'archivio ") + title +
                   QString::fromUtf8(
                       ", e non può essere creato: il sistema non permette di scrivere nella "
                       "cartella dei dati ") +
                   dataFolderName() +
                   (e.sysErrno() == EROFS ? QStringLiteral(" (disco in sola lettura).")
                                          : QStringLiteral(" (permessi della cartella).")) +
                   QString::fromUtf8(
                       " L'archivio non può essere aperto finché il file non è "
                       "ripreso da una copia.");
        return;
    }
    if (!index.empty()) QFile::remove(QFile::decodeName(index.c_str()));
    if (kept.isEmpty()) return;
    missingTables().replaced << QFile::decodeName(dbf.c_str());
    missingTables().notes << QStringLiteral("Mancava il file ") + QFile::decodeName(dbf.c_str()) +
                                 QStringLiteral(": l'archivio ") + title +
                                 QString::fromUtf8(
                                     " è stato creato vuoto. I file che ne restavano sono "
                                     "conservati: ") +
                                 kept.join(QStringLiteral("; ")) + QLatin1Char('.');
}

MissingTables takeMissingTables() {
    return std::exchange(missingTables(), {});
}

int CREA_DBF(const QString& name, const FieldList& fields, const QString& title) {
    int count = 0;
    if (!tableExists(name)) {
        auto box = rt::ui().boxMsg(QString(), QStringLiteral("Generazione Archivio ") + title +
                                                  QStringLiteral(" in corso ..."));
        createMissingTable(name, fields, title);
        // Not made in a data folder that cannot be written: there is no index to build for it.
        if (!tableExists(name)) return 0;
        ++count;
    }
    if (!QFile::exists(indexFileOf(name))) ++count;
    return count;
}

int CREA_CDX(const QString& name, const std::vector<TagEntry>& tags, const QString& title,
             const Progress& progress) {
    std::vector<TagEntry> sorted = tags;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TagEntry& a, const TagEntry& b) { return a.number < b.number; });
    // The first entry decides whether third elements are read at all.
    const bool readThird = !tags.empty() && tags.front().third.has_value();
    Rebuild r{name, title, {}, true};
    for (const TagEntry& e : sorted) {
        xbase::TagDef d;
        d.name = QStringLiteral("VORKEL%1").arg(e.number, 3, 10, QLatin1Char('0')).toStdString();
        d.keyExpr = e.key.toStdString();
        const QString third = readThird && e.third ? e.third->trimmed() : QString();
        if (third.compare(QLatin1String("UNIQUE"), Qt::CaseInsensitive) == 0)
            d.unique = true;
        else if (!third.isEmpty())
            d.forExpr = third.toStdString();
        r.tags.push_back(std::move(d));
    }
    return runRebuild(r, progress);
}

int rebuildIndex(const QString& name, const std::vector<NamedTag>& tags, const QString& title,
                 const Progress& progress) {
    Rebuild r{name, title, {}, false};
    for (const NamedTag& t : tags)
        r.tags.push_back({t.name.toStdString(), t.key.toStdString(), "", false, t.descending});
    return runRebuild(r, progress);
}

}  // namespace data
