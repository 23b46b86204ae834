#include "data/Drivers.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTime>
#include <cerrno>

#include "data/DocumentSave.h"
#include "data/TableCheck.h"
#include "runtime/Frame.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "xbase/Cdx.h"
#include "xbase/Error.h"
#include "xbase/File.h"
#include "xbase/Locks.h"
#include "xbase/Paths.h"
#include "xbase/Table.h"

namespace data {

namespace {

struct CreatorEntry {
    Creator run;
    QStringList tables;
};

struct Registrations {
    QHash<QString, CreatorEntry> creators;         // by prefix, upper case
    QHash<QString, IndexBuilder> builders;         // by prefix
    QHash<QString, Recomputation> recomputations;  // by name
    QHash<QString, QString> recomputationTitles;   // by name
    QHash<QString, DatedRecomputation> dated;      // by name
    QHash<QString, std::vector<QString>> keys;     // declared tag keys by table, upper case
};

Registrations& registry() {
    static Registrations r;
    return r;
}

// The row counts of the last GEN_CDX that IND_DBF reports, the tables it had to leave and
// what it mended besides the indexes.
struct KeptCounts {
    int registers = 0, customers = 0, suppliers = 0, products = 0, movements = 0;
    QStringList skipped;      // titles of the tables left as they were: held elsewhere
    QStringList failed;       // the same, damaged beyond a rebuild: "title: damage"
    QStringList denied;       // the same, a file the system does not let us write: "title: why"
    QStringList skippedMain;  // prefixes of the counted tables among them
    QStringList mended;       // row counts mended
    QString folder;           // why nothing was rebuilt: the data folder cannot be written
};
KeptCounts& kept() {
    static KeptCounts k;
    return k;
}

const std::vector<QString>* declaredKeys(const QString& table) {
    QString base = table;
    const int cut =
        std::max(base.lastIndexOf(QLatin1Char('\\')), base.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0) base = base.mid(cut + 1);
    auto it = registry().keys.constFind(base.toUpper());
    return it == registry().keys.constEnd() ? nullptr : &*it;
}

// Why no rebuild can be done in the data folder (the working folder): the system does not let
// this user create and replace files there, as every rebuild does beside the old ones. Empty
// when it does, or when that cannot be told beforehand (the rebuilds then say what they meet).
QString folderDenied() {
    const QString folder = QDir::currentPath();
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    const int err = errno;
    if (err != EACCES && err != EPERM && err != EROFS) return {};
    return QString::fromUtf8(
               "Nessun archivio è stato ricostruito perché il sistema non permette di "
               "scrivere nella cartella dei dati ") +
           QDir::toNativeSeparators(folder) +
           (err == EROFS ? QStringLiteral(" (disco in sola lettura)")
                         : QStringLiteral(" (permessi della cartella)")) +
           QString::fromUtf8(": ogni archivio è stato lasciato com'era.");
}

// The index builders of these prefixes, in the drivers' order, in the box "Verifica
// Archivi", then (`recompute`) the recomputations of derived data. In a data folder that
// cannot be written nothing is done: every table stays as it was, and the outcome says why.
void rebuild(const QSet<QString>* only, bool recompute = true) {
    if (const QString why = folderDenied(); !why.isEmpty()) {
        KeptCounts counts;
        counts.folder = why;
        for (const QString& prefix : indexBuilderOrder())
            if (!only || only->contains(prefix)) counts.skippedMain << prefix;
        kept() = counts;
        return;
    }
    auto box = rt::ui().meterBox(QStringLiteral("Verifica Archivi"));
    box->setText(QString());
    box->setPercent(0);
    rt::closeAllAreas();
    Progress progress = Progress::of(box.get());
    KeptCounts counts;
    QString current;
    progress.setSkipped = [&counts, &current](const QString& title) {
        // A table its damage or its file's permissions kept out is not "in use": said as it is.
        const OpenRefusal& why = lastOpenRefusal();
        if (!why.text.isEmpty())
            (why.damage ? counts.failed : counts.denied) << title + QStringLiteral(": ") + why.text;
        else if (!counts.skipped.contains(title))
            counts.skipped << title;
        if (!counts.skippedMain.contains(current)) counts.skippedMain << current;
    };
    progress.setFailed = [&counts, &current](const QString& title, const QString& damage) {
        counts.failed << title + QStringLiteral(": ") + damage;
        if (!counts.skippedMain.contains(current)) counts.skippedMain << current;
    };
    progress.setMended = [&counts](const QString& line) { counts.mended << line; };
    for (const QString& prefix : indexBuilderOrder()) {
        if (only && !only->contains(prefix)) continue;
        auto it = registry().builders.constFind(prefix);
        if (it == registry().builders.constEnd()) continue;
        current = prefix;
        QuietRefusals quiet;
        const int rows = (*it)(progress);
        if (prefix == QLatin1String("ACC")) counts.registers = rows;
        if (prefix == QLatin1String("CLI")) counts.customers = rows;
        if (prefix == QLatin1String("FOR")) counts.suppliers = rows;
        if (prefix == QLatin1String("ENE")) counts.products = rows;
        if (prefix == QLatin1String("MOV")) counts.movements = rows;
    }
    if (!recompute) {
        kept() = counts;
        return;
    }
    // A recomputation that had to leave its table names it; no index prefix goes with it.
    current.clear();
    for (const QString& name : recomputationOrder()) {
        auto it = registry().recomputations.constFind(name);
        if (it == registry().recomputations.constEnd()) continue;
        QuietRefusals quiet;
        try {
            (*it)(progress);
        } catch (const rt::Failure& f) {
            // A table whose writes its damage refuses (memos that cannot be trusted): the
            // totals written from it stay as they were, and the others are recomputed.
            if (!damagedFileFailure(f.info())) throw;
            QString title = registry().recomputationTitles.value(name);
            if (title.isEmpty()) title = tableOfFile(f.info().fileName);
            counts.failed << title + QStringLiteral(": ") + f.info().description;
        }
    }
    counts.skippedMain.removeAll(QString());
    kept() = counts;
}

// The registered table whose table, index or memo file `file` names (as an engine error names
// it, relative to the data folder or not), with the prefix of its module; empty when none.
QString registeredTableOf(const QString& file, QString& prefix) {
    const QString wanted = QFileInfo(file).absoluteFilePath();
    for (auto it = registry().creators.constBegin(); it != registry().creators.constEnd(); ++it) {
        for (const QString& table : it->tables) {
            const QString dbf = QFile::decodeName(tablePath(table).c_str());
            const QString files[] = {
                dbf, indexFileOf(table),
                QFile::decodeName(xbase::companionPath(tablePath(table), "FPT").c_str())};
            for (const QString& f : files) {
                if (QFileInfo(f).absoluteFilePath().compare(wanted, Qt::CaseInsensitive) != 0)
                    continue;
                prefix = it.key();
                return QFileInfo(dbf).completeBaseName().toUpper();
            }
        }
    }
    return {};
}

// What the last rebuild did besides its indexes, and what it could not do, as lines for the
// user; `done` first when everything asked was rebuilt.
QStringList rebuildOutcome(const QString& done) {
    const KeptCounts& k = kept();
    QStringList lines;
    if (!k.folder.isEmpty())
        lines << k.folder;
    else if (!done.isEmpty() && k.skipped.isEmpty() && k.failed.isEmpty() && k.denied.isEmpty())
        lines << done;
    if (!k.mended.isEmpty()) lines << QStringLiteral("Correzioni:") << k.mended;
    if (!k.failed.isEmpty())
        lines << QStringLiteral("Archivi non ricostruiti perché danneggiati:") << k.failed
              << QString::fromUtf8(
                     "Verifica Archivi non ripara questi danni: riprendere quei "
                     "file da una copia di sicurezza.");
    if (!k.denied.isEmpty())
        lines << QString::fromUtf8(
                     "Archivi non ricostruiti perché il sistema non ne permette "
                     "la scrittura:")
              << k.denied;
    if (!k.skipped.isEmpty())
        lines << QStringLiteral("Archivi non ricostruiti perché in uso da un altro utente:")
              << k.skipped;
    return lines;
}

}  // namespace

const QStringList& creatorOrder() {
    static const QStringList order = {"XCOMU", "ACC",  "CLI",  "FOR", "ENE",  "UFF",  "TDC", "NAZ",
                                      "OPE",   "CCA",  "CSC",  "PRD", "TRB",  "TRC",  "POS", "ERR",
                                      "MOV",   "DNS",  "RAP",  "ART", "IVA",  "PAG",  "CTR", "ABN",
                                      "PRT",   "VET",  "CND",  "EMI", "RIM",  "MCAR", "RET", "MSCA",
                                      "MCLI",  "MFOR", "SCAD", "BUO", "MBUO", "FAT",  "NOT", "DTA"};
    return order;
}

const QStringList& indexBuilderOrder() {
    static const QStringList order = {
        "XCOMU", "ACC",  "CLI", "FOR",  "ENE",  "UFF",  "TDC",  "TRC", "NAZ", "OPE",
        "CCA",   "CSC",  "PRD", "TRB",  "POS",  "ERR",  "MOV",  "DNS", "RAP", "ART",
        "IVA",   "PAG",  "CTR", "ABN",  "PRT",  "VET",  "CND",  "EMI", "RIM", "MCAR",
        "RET",   "MSCA", "BUO", "MBUO", "MFOR", "MCLI", "SCAD", "FAT", "NOT", "DTA"};
    return order;
}

const QStringList& recomputationOrder() {
    static const QStringList order = {"VER_ENE", "VER_ART", "VER_BUO", "VER_CONT"};
    return order;
}

void registerCreator(const QString& prefix, Creator creator, const QStringList& tables) {
    registry().creators.insert(prefix.toUpper(), {std::move(creator), tables});
}

void registerIndexBuilder(const QString& prefix, IndexBuilder builder) {
    registry().builders.insert(prefix.toUpper(), std::move(builder));
}

void registerRecomputation(const QString& name, Recomputation recompute, const QString& title) {
    registry().recomputations.insert(name.toUpper(), std::move(recompute));
    registry().recomputationTitles.insert(name.toUpper(), title);
}

void registerDatedRecomputation(const QString& name, DatedRecomputation recompute) {
    registry().dated.insert(name.toUpper(), std::move(recompute));
}

bool runDatedRecomputation(const QString& name, const Progress& progress, const rt::Date& upTo) {
    auto it = registry().dated.constFind(name.toUpper());
    if (it == registry().dated.constEnd() || !*it) return false;
    return (*it)(progress, upTo);
}

void declareIndex(const QString& table, const std::vector<QString>& keys) {
    registry().keys.insert(table.toUpper(), keys);
}

void declareTable(const TableLayout& layout) {
    declareIndex(layout.name, layout.tags);
    declareFields(layout.name, layout.fields);
}

bool indexTrusted(const QString& table) {
    // Rows another program holds while it writes them are no damage, and are not waited for
    // here: the start's look at every table waits for them once.
    TableChecks checks;
    return checks.at(checks.look(table, declaredKeys(table))).sound();
}

void clearRegistrations() {
    registry() = Registrations();
    kept() = KeptCounts();
    forgetDeclaredFields();
}

// Before a look at the indexes or a rebuild: a save stopped half-way is put back first, by
// the row numbers its journal holds, which a pack would change.
void settleStoppedSaves() {
    recoverStoppedSaves(DamagedIndex::Rebuild);
}

int GEN_DBF() {
    settleStoppedSaves();
    int total = 0;
    QSet<QString> missing;
    QStringList found;  // the damage found, naming the files
    QStringList left;   // tables whose damage no rebuild mends: "NAME: what was done"
    QStringList held;   // rows another program held while writing them: "NAME.DBF: n record"
    // Every table is looked at first, and the rows another program holds in any of them are
    // waited for once, not table after table.
    TableChecks checks;
    struct Looked {
        QString prefix, table;
        std::size_t at;  // the place of the table's check
    };
    std::vector<Looked> looked;
    for (const QString& prefix : creatorOrder()) {
        auto it = registry().creators.constFind(prefix);
        if (it == registry().creators.constEnd()) continue;
        const int made = it->run();
        total += made;
        if (made > 0) missing.insert(prefix);
        for (const QString& table : it->tables)
            // A table its creator could not make (a data folder that cannot be written) is said
            // there, and has nothing to look at or to rebuild.
            if (tableExists(table))
                looked.push_back({prefix, table, checks.look(table, declaredKeys(table))});
    }
    checks.lookAgainAtHeldRows();
    // The ledger and due-date creators do not count their index files; this covers them, and an
    // index file that cannot be used, or that does not hold the table's rows, or a table that
    // lost count of its rows, counts as missing: their use would end in an error, and at start
    // that ends the program before "Verifica Archivi" is reached.
    for (const Looked& l : looked) {
        const TableCheck& check = checks.at(l.at);
        const QFileInfo file(QFile::decodeName(tablePath(l.table).c_str()));
        if (check.heldRows > 0)
            held << file.fileName() + QStringLiteral(": ") + QString::number(check.heldRows) +
                        QStringLiteral(" record");
        if (check.sound()) continue;
        if (!check.problem.isEmpty()) found << check.problem;
        // A header or a memo file that does not hold is never used to rewrite the table.
        if (check.beyondRebuild)
            left << file.completeBaseName().toUpper() +
                        QStringLiteral(": l'archivio è stato lasciato com'era");
        else
            missing.insert(l.prefix);
    }
    // Tables created in place of missing ones that left files behind (kept aside, not lost):
    // no total is recomputed from them while they are empty, or the rows that other tables
    // derive from the missing one (the ledger's invoice rows) would go too.
    const MissingTables missingTables = takeMissingTables();
    QStringList created = missingTables.notes;
    if (!missingTables.replaced.isEmpty()) {
        QStringList back;
        for (const QString& dbf : missingTables.replaced) back << QFileInfo(dbf).fileName();
        created << QString::fromUtf8(
                       "Nulla è stato ricalcolato da un archivio creato vuoto: i totali degli "
                       "altri archivi restano com'erano. Riprendere da una copia ") +
                       back.join(QStringLiteral(", ")) +
                       QString::fromUtf8(
                           " con i file che lo accompagnano e solo dopo eseguire Utility → "
                           "Verifica Archivi.");
    }
    // Only what is missing is rebuilt: the other index files are sound.
    kept() = KeptCounts();
    if (!missing.isEmpty()) rebuild(&missing, missingTables.replaced.isEmpty());
    kept().failed << left;
    const bool outcome = !found.isEmpty() || !created.isEmpty() || !kept().folder.isEmpty();
    if (outcome || !held.isEmpty()) {
        QStringList lines;
        if (!found.isEmpty())
            lines << QStringLiteral("All'avvio sono stati trovati archivi danneggiati:") << found;
        lines << created;
        if (!held.isEmpty())
            lines << QString::fromUtf8(
                         "All'avvio alcuni record non sono stati controllati perché un altro "
                         "programma li tiene bloccati mentre li scrive:")
                  << held;
        // "Rebuilt" only when something was: a table that could not be made has no index.
        if (outcome)
            lines << rebuildOutcome(missing.isEmpty()
                                        ? QString()
                                        : QStringLiteral("Gli indici sono stati ricostruiti."));
        rt::ui().info(lines.join(QLatin1Char('\n')), QStringLiteral("Verifica Archivi"));
    }
    return total;
}

void GEN_CDX() {
    settleStoppedSaves();
    rebuild(nullptr);
}

void IND_DBF() {
    const QString title = QStringLiteral("Verifica Archivi");
    if (!rt::ui().yesNo(QStringLiteral("Confermi Verifica Archivi e Ricostruzione Indici ?"),
                        title))
        return;
    rt::frame().closeAllChildren();
    QElapsedTimer clock;
    clock.start();
    GEN_CDX();
    const QString elapsed =
        QTime(0, 0).addMSecs(static_cast<int>(clock.elapsed())).toString("hh:mm:ss");
    const KeptCounts& k = kept();
    // A table left as it was has no count of its own: saying 0 would tell of rows lost.
    auto count = [&k](const char* prefix, int rows, const char* what) {
        if (k.skippedMain.contains(QLatin1String(prefix)))
            return QString::fromLatin1(what) + QStringLiteral(": archivio non ricostruito");
        return QString::number(rows) + QLatin1Char(' ') + QString::fromLatin1(what);
    };
    QStringList lines;
    lines << QStringLiteral("Verifica Archivi e Ricostruzioni Indici completata in ") + elapsed +
                 QStringLiteral(" !")
          << QStringLiteral("In Archivio ci sono:") << count("ACC", k.registers, "CODICI ACCISE")
          << count("CLI", k.customers, "CLIENTI") << count("FOR", k.suppliers, "FORNITORI")
          << count("ENE", k.products, "PRODOTTI") << count("MOV", k.movements, "MOVIMENTI");
    const QStringList outcome = rebuildOutcome(QString());
    if (!outcome.isEmpty()) lines << QString() << outcome;
    rt::ui().info(lines.join(QLatin1Char('\n')), title);
}

QString tableOfFile(const QString& file) {
    QString prefix;
    return registeredTableOf(file, prefix);
}

bool rebuildMends(const QString& file) {
    QString prefix;
    const QString table = registeredTableOf(file, prefix);
    if (table.isEmpty()) return false;
    const QString suffix = QFileInfo(file).suffix();
    // An index is rebuilt from the rows, unless the table's own header (its fields) keeps the
    // rebuild out.
    if (suffix.compare(QLatin1String("CDX"), Qt::CaseInsensitive) == 0)
        return headerDamage(table).isEmpty();
    if (suffix.compare(QLatin1String("DBF"), Qt::CaseInsensitive) != 0) return false;
    // Of a table file, only a header that lost count of the rows: its other faults keep the
    // table from being opened at all, by a rebuild too.
    try {
        xbase::OpenOptions o;
        o.readOnly = true;
        o.withIndex = false;
        return !xbase::Table::open(tablePath(table), o)->countProblem().empty();
    } catch (const xbase::Error&) {
        return false;
    }
}

QStringList rebuildTable(const QString& table) {
    QString prefix;
    const QString found = registeredTableOf(tablePath(table).c_str(), prefix);
    if (found.isEmpty()) return {};
    settleStoppedSaves();
    QSet<QString> only{prefix};
    rebuild(&only, false);
    return rebuildOutcome(QStringLiteral("L'indice dell'archivio ") + found +
                          QStringLiteral(" è stato ricostruito."));
}

bool rebuildIndexes(const QStringList& tables, QStringList& lines) {
    QSet<QString> only;
    QStringList names;
    for (const QString& table : tables) {
        QString prefix;
        const QString found = registeredTableOf(tablePath(table).c_str(), prefix);
        if (found.isEmpty()) {
            lines << table + QStringLiteral(": archivio sconosciuto");
            return false;
        }
        only.insert(prefix);
        names << found;
    }
    if (only.isEmpty()) return true;
    rebuild(&only, false);
    const KeptCounts& k = kept();
    lines << rebuildOutcome(QStringLiteral("Indici ricostruiti: ") +
                            names.join(QStringLiteral(", ")) + QLatin1Char('.'));
    return k.skipped.isEmpty() && k.failed.isEmpty() && k.denied.isEmpty() && k.folder.isEmpty();
}

QStringList registeredTables() {
    QStringList tables;
    for (const QString& prefix : creatorOrder()) {
        auto it = registry().creators.constFind(prefix);
        if (it != registry().creators.constEnd()) tables << it->tables;
    }
    return tables;
}

void mendingDamage(const std::function<void()>& step) {
    QSet<QString> rebuilt;
    for (;;) {
        try {
            step();
            return;
        } catch (const rt::Failure& f) {
            const rt::ErrorInfo& e = f.info();
            QString prefix;
            const QString table =
                damagedFileFailure(e) ? registeredTableOf(e.fileName, prefix) : QString();
            if (table.isEmpty() || rebuilt.contains(prefix) || !rebuildMends(e.fileName)) throw;
            rebuilt.insert(prefix);
            QSet<QString> only{prefix};
            rebuild(&only, false);
            QStringList lines;
            lines << QStringLiteral("All'avvio è stato trovato un archivio danneggiato:")
                  << e.description
                  << rebuildOutcome(QStringLiteral("L'indice dell'archivio ") + table +
                                    QStringLiteral(" è stato ricostruito."));
            rt::ui().info(lines.join(QLatin1Char('\n')), QStringLiteral("Verifica Archivi"));
        }
    }
}

}  // namespace data
