#include "data/Drivers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTime>

#include "runtime/Frame.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "xbase/Cdx.h"
#include "xbase/Error.h"
#include "xbase/File.h"
#include "xbase/Locks.h"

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
    QHash<QString, DatedRecomputation> dated;      // by name
    QHash<QString, std::vector<QString>> keys;     // declared tag keys by table, upper case
};

Registrations& registry() {
    static Registrations r;
    return r;
}

// The row counts of the last GEN_CDX that IND_DBF reports, and the tables it had to leave.
struct KeptCounts {
    int registers = 0, customers = 0, suppliers = 0, products = 0, movements = 0;
    QStringList skipped;      // titles of the tables left as they were
    QStringList skippedMain;  // prefixes of the counted tables among them
};
KeptCounts& kept() {
    static KeptCounts k;
    return k;
}

// Key expressions compare as the engine reads them: letter case and blanks do not matter.
QString normalizedKey(const QString& key) {
    QString out;
    for (QChar c : key)
        if (!c.isSpace()) out += c.toUpper();
    return out;
}

// Whether the index file can be read and holds, by number, every tag its table's module
// declares: a damaged one, one sorted by a collation we do not write, or one a tool left
// without its tags, cannot be used. It is read under the index lock, so that a workstation
// writing it right now is not taken for damage.
bool indexUsable(const QString& path, const std::vector<QString>* declared) {
    const std::string file = QFile::encodeName(path).toStdString();
    try {
        xbase::File guard = xbase::File::open(file, xbase::File::Mode::ReadOnly);
        if (!xbase::locks::waitLock(guard, xbase::locks::kIndex, xbase::File::LockType::Shared))
            return true;
        xbase::CdxFile index;
        index.open(file, false);
        if (!declared) return true;
        if (index.tagCount() < static_cast<int>(declared->size())) return false;
        for (std::size_t n = 0; n < declared->size(); ++n) {
            const QString stored =
                QString::fromStdString(index.tagInfo(static_cast<int>(n + 1)).keyExpr);
            if (normalizedKey(stored) != normalizedKey((*declared)[n])) return false;
        }
        return true;
    } catch (const xbase::Error& e) {
        return e.kind() != xbase::Error::Kind::Damaged;
    }
}

const std::vector<QString>* declaredKeys(const QString& table) {
    QString base = table;
    const int cut =
        std::max(base.lastIndexOf(QLatin1Char('\\')), base.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0) base = base.mid(cut + 1);
    auto it = registry().keys.constFind(base.toUpper());
    return it == registry().keys.constEnd() ? nullptr : &*it;
}

// The index builders of these prefixes, in the drivers' order, in the box "Verifica
// Archivi", then the recomputations of derived data.
void rebuild(const QSet<QString>* only) {
    auto box = rt::ui().meterBox(QStringLiteral("Verifica Archivi"));
    box->setText(QString());
    box->setPercent(0);
    rt::closeAllAreas();
    Progress progress = Progress::of(box.get());
    KeptCounts counts;
    QString current;
    progress.setSkipped = [&counts, &current](const QString& title) {
        if (!counts.skipped.contains(title)) counts.skipped << title;
        if (!counts.skippedMain.contains(current)) counts.skippedMain << current;
    };
    for (const QString& prefix : indexBuilderOrder()) {
        if (only && !only->contains(prefix)) continue;
        auto it = registry().builders.constFind(prefix);
        if (it == registry().builders.constEnd()) continue;
        current = prefix;
        const int rows = (*it)(progress);
        if (prefix == QLatin1String("ACC")) counts.registers = rows;
        if (prefix == QLatin1String("CLI")) counts.customers = rows;
        if (prefix == QLatin1String("FOR")) counts.suppliers = rows;
        if (prefix == QLatin1String("ENE")) counts.products = rows;
        if (prefix == QLatin1String("MOV")) counts.movements = rows;
    }
    // A recomputation that had to leave its table names it; no index prefix goes with it.
    current.clear();
    for (const QString& name : recomputationOrder()) {
        auto it = registry().recomputations.constFind(name);
        if (it != registry().recomputations.constEnd()) (*it)(progress);
    }
    counts.skippedMain.removeAll(QString());
    kept() = counts;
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

void registerRecomputation(const QString& name, Recomputation recompute) {
    registry().recomputations.insert(name.toUpper(), std::move(recompute));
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

bool indexTrusted(const QString& table) {
    const QString path = indexFileOf(table);
    return QFile::exists(path) && indexUsable(path, declaredKeys(table));
}

void clearRegistrations() {
    registry() = Registrations();
    kept() = KeptCounts();
}

int GEN_DBF() {
    int total = 0;
    QSet<QString> missing;
    for (const QString& prefix : creatorOrder()) {
        auto it = registry().creators.constFind(prefix);
        if (it == registry().creators.constEnd()) continue;
        const int made = it->run();
        total += made;
        if (made > 0) missing.insert(prefix);
        // The ledger and due-date creators do not count their index files; this covers them,
        // and an index file that cannot be used counts as missing: every open of its table
        // would fail, and at start that ends the program before "Verifica Archivi" is reached.
        for (const QString& table : it->tables)
            if (!indexTrusted(table)) missing.insert(prefix);
    }
    // Only what is missing is rebuilt: the other index files are sound.
    if (!missing.isEmpty()) rebuild(&missing);
    return total;
}

void GEN_CDX() {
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
    if (!k.skipped.isEmpty()) {
        lines << QString()
              << QStringLiteral("Archivi non ricostruiti perché in uso da un altro utente:");
        lines << k.skipped;
    }
    rt::ui().info(lines.join(QLatin1Char('\n')), title);
}

}  // namespace data
