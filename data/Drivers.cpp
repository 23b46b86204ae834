#include "data/Drivers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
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
};

Registrations& registry() {
    static Registrations r;
    return r;
}

// The row counts of the last GEN_CDX that IND_DBF reports.
struct KeptCounts {
    int registers = 0, customers = 0, suppliers = 0, products = 0, movements = 0;
};
KeptCounts& kept() {
    static KeptCounts k;
    return k;
}

// Whether the index file can be read: a damaged one, or one sorted by a collation we do not
// write, cannot. It is read under the index lock, so that a workstation writing it right now
// is not taken for damage.
bool indexReadable(const QString& path) {
    const std::string file = QFile::encodeName(path).toStdString();
    try {
        xbase::File guard = xbase::File::open(file, xbase::File::Mode::ReadOnly);
        if (!xbase::locks::waitLock(guard, xbase::locks::kIndex, xbase::File::LockType::Shared))
            return true;
        xbase::CdxFile index;
        index.open(file, false);
        return true;
    } catch (const xbase::Error& e) {
        return e.kind() != xbase::Error::Kind::Damaged;
    }
}

// An index file that cannot be read is rebuilt like a missing one: every open of its table
// would fail, and at start that ends the program before "Verifica Archivi" can be reached.
bool indexFileMissing(const QString& table) {
    const QString path = indexFileOf(table);
    return !QFile::exists(path) || !indexReadable(path);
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

void clearRegistrations() {
    registry() = Registrations();
    kept() = KeptCounts();
}

int GEN_DBF() {
    int total = 0;
    bool missingIndex = false;
    for (const QString& prefix : creatorOrder()) {
        auto it = registry().creators.constFind(prefix);
        if (it == registry().creators.constEnd()) continue;
        total += it->run();
        // The ledger and due-date creators do not count their index files; this covers them.
        for (const QString& table : it->tables)
            if (indexFileMissing(table)) missingIndex = true;
    }
    if (total > 0 || missingIndex) GEN_CDX();
    return total;
}

void GEN_CDX() {
    auto box = rt::ui().meterBox(QStringLiteral("Verifica Archivi"));
    box->setText(QString());
    box->setPercent(0);
    rt::closeAllAreas();
    const Progress progress = Progress::of(box.get());
    KeptCounts counts;
    for (const QString& prefix : indexBuilderOrder()) {
        auto it = registry().builders.constFind(prefix);
        if (it == registry().builders.constEnd()) continue;
        const int rows = (*it)(progress);
        if (prefix == QLatin1String("ACC")) counts.registers = rows;
        if (prefix == QLatin1String("CLI")) counts.customers = rows;
        if (prefix == QLatin1String("FOR")) counts.suppliers = rows;
        if (prefix == QLatin1String("ENE")) counts.products = rows;
        if (prefix == QLatin1String("MOV")) counts.movements = rows;
    }
    kept() = counts;
    for (const QString& name : recomputationOrder()) {
        auto it = registry().recomputations.constFind(name);
        if (it != registry().recomputations.constEnd()) (*it)(progress);
    }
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
    QStringList lines;
    lines << QStringLiteral("Verifica Archivi e Ricostruzioni Indici completata in ") + elapsed +
                 QStringLiteral(" !")
          << QStringLiteral("In Archivio ci sono:")
          << QString::number(k.registers) + QStringLiteral(" CODICI ACCISE")
          << QString::number(k.customers) + QStringLiteral(" CLIENTI")
          << QString::number(k.suppliers) + QStringLiteral(" FORNITORI")
          << QString::number(k.products) + QStringLiteral(" PRODOTTI")
          << QString::number(k.movements) + QStringLiteral(" MOVIMENTI");
    rt::ui().info(lines.join(QLatin1Char('\n')), title);
}

}  // namespace data
