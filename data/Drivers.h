#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "data/TableAccess.h"
#include "runtime/Date.h"

namespace data {

// What the table modules register at start, each under its prefix: the creator
// (prefix + "_DB", returning its count of tables created plus 1 when an index file is
// missing) with the tables it makes, the index builder (prefix + "_IDX", returning the row
// count) and, under their own names, the recomputations of derived data (VER_ENE, VER_ART,
// VER_BUO, VER_CONT). The drivers run what is registered in their fixed order and skip what
// is not (yet) there.
using Creator = std::function<int()>;
using IndexBuilder = std::function<int(const Progress&)>;
using Recomputation = std::function<void(const Progress&)>;

// `tables`: the base names of the tables the creator makes, whose index files GEN_DBF checks.
void registerCreator(const QString& prefix, Creator creator, const QStringList& tables = {});
void registerIndexBuilder(const QString& prefix, IndexBuilder builder);
void registerRecomputation(const QString& name, Recomputation recompute);
// A recomputation that counts only the rows registered up to a date and writes into the copy
// GEN_TEMP made instead of the table itself (VER_ART for the inventory at a date): false when
// it could not run. Run by name: false when nothing is registered under it or it failed.
using DatedRecomputation = std::function<bool(const Progress&, const rt::Date&)>;
void registerDatedRecomputation(const QString& name, DatedRecomputation recompute);
bool runDatedRecomputation(const QString& name, const Progress& progress, const rt::Date& upTo);
// The key expressions of a table's tags 1, 2, … as its module declares them. At start an
// index file that lacks one of them (by number) is rebuilt like a missing one.
void declareIndex(const QString& table, const std::vector<QString>& keys);
// Whether the table's index file is there, can be read, and holds every tag declared for the
// table. A reader that runs before the start's rebuild opens the table without its index
// when this is false.
bool indexTrusted(const QString& table);
// Forgets every registration (tests).
void clearRegistrations();

// Creates every missing table; rebuilds the index files of the tables that were created or
// whose index file is missing, unreadable or short of a declared tag (those only, in the
// drivers' order), then recomputes the derived data. Returns the creators' total.
int GEN_DBF();
// Closes every table, rebuilds every index file and recomputes the derived data in the box
// "Verifica Archivi".
void GEN_CDX();
// The menu's "Verifica Archivi": asks, closes the child windows, runs GEN_CDX and tells how
// long it took, how many rows the main tables hold and which tables it had to leave as they
// were because another workstation had them open.
void IND_DBF();

// The creators and index builders in the order the drivers run them.
const QStringList& creatorOrder();
const QStringList& indexBuilderOrder();
const QStringList& recomputationOrder();

}  // namespace data
