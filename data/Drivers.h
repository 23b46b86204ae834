#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "data/TableAccess.h"
#include "data/TableLayout.h"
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
// `title`: what the recomputation writes, as "Verifica Archivi" names it when a damage keeps it
// from writing ("Prodotti Energetici").
void registerRecomputation(const QString& name, Recomputation recompute, const QString& title = {});
// A recomputation that counts only the rows registered up to a date and writes into the copy
// GEN_TEMP made instead of the table itself (VER_ART for the inventory at a date): false when
// it could not run. Run by name: false when nothing is registered under it or it failed.
using DatedRecomputation = std::function<bool(const Progress&, const rt::Date&)>;
void registerDatedRecomputation(const QString& name, DatedRecomputation recompute);
bool runDatedRecomputation(const QString& name, const Progress& progress, const rt::Date& upTo);
// The key expressions of a table's tags 1, 2, … as its module declares them. At start an
// index file that lacks one of them (by number) is rebuilt like a missing one.
void declareIndex(const QString& table, const std::vector<QString>& keys);
// The same, and the table's fields (data/TableCheck.h: declareFields), from its layout.
void declareTable(const TableLayout& layout);
// Whether the index file is there, can be read, holds every tag declared for the table and
// holds the table's rows where its tags say (a look at a few rows: data/TableCheck.h), and
// whether the table counts its rows. A reader that runs before the start's rebuild opens the
// table without its index when this is false.
bool indexTrusted(const QString& table);
// Forgets every registration (tests).
void clearRegistrations();

// Creates every missing table; rebuilds the index files of the tables that were created or
// whose index file is missing, unreadable, short of a declared tag or not holding the rows, or
// whose header lost count of its rows (those only, in the drivers' order), then recomputes the
// derived data. Damage found is told afterwards, with what was done. Returns the creators'
// total.
int GEN_DBF();
// Closes every table, rebuilds every index file and recomputes the derived data in the box
// "Verifica Archivi".
void GEN_CDX();
// The menu's "Verifica Archivi": asks, closes the child windows, runs GEN_CDX and tells how
// long it took, how many rows the main tables hold and which tables it had to leave as they
// were because another workstation had them open.
void IND_DBF();

// The registered table (its base name, upper case) whose table, index or memo file `file` is,
// as an engine error names it; empty when the file belongs to no table of the data folder.
QString tableOfFile(const QString& file);
// Whether a rebuild of its table mends the damage an engine error tells of in `file`: the
// index file of a registered table, or its table file whose header lost count of its rows.
bool rebuildMends(const QString& file);
// Rebuilds the index files of the module of `table` alone, as the start does for a damaged
// one (every table is closed first, the count of rows mended); returns the lines that tell
// the user what was done and what could not be.
QStringList rebuildTable(const QString& table);
// Rebuilds the index files of the modules of these tables (base names) as the start does
// for a damaged one, without the recomputations: true when every one was rebuilt; `lines`
// hears what was done and what could not be.
bool rebuildIndexes(const QStringList& tables, QStringList& lines);
// Runs a step of the start. When it fails on damage that a rebuild mends (rebuildMends) in a
// registered table, that table is rebuilt as at start, the user is told, and the step runs
// again; for each module once. Other failures go on up.
void mendingDamage(const std::function<void()>& step);

// The tables the registered creators make, in the creators' order: those the start looks at.
QStringList registeredTables();

// The creators and index builders in the order the drivers run them.
const QStringList& creatorOrder();
const QStringList& indexBuilderOrder();
const QStringList& recomputationOrder();

}  // namespace data
