#pragma once
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

// The folder JOURNAL beside the tables, where every save keeps its journal: walked the one way
// every reader of it needs (the recovery of stopped saves, the identity locks, the number
// draws), so that no reader skips what another one reads.
namespace data::journal {

inline constexpr const char* kFolder = "JOURNAL";
inline constexpr const char* kSuffix = ".JNL";

// What a walk could not read, each journal named with why ("Il giornale dei salvataggi
// JOURNAL/PC-12.JNL non può essere letto: …"); empty when it read them all.
struct Walk {
    QStringList unreadable;
};

// Every journal of the data folder: the files with the journal's suffix but `skip` (this
// process's own, when it is not wanted), and none that is empty (it names nothing) unless
// `withEmpty`. `visit` gets each one's path and returns true to end the walk. A
// journal gone meanwhile (its save ended) is passed over; one that `visit` cannot read
// (xbase::Error) is named in the result, and the walk goes on with the others.
Walk walkFolder(const std::filesystem::path& dataFolder, const std::filesystem::path& skip,
                bool withEmpty, const std::function<bool(const std::filesystem::path&)>& visit);

// The whole journal, read without its lock; nothing when it is gone. Throws xbase::Error.
std::optional<QByteArray> readWhole(const std::filesystem::path& journal);

// Whether nobody holds the journal's lock: the save that wrote it stopped. Looked at without
// taking the lock, so that a workstation putting it back is never kept from it. false for a
// journal gone; throws xbase::Error for one that cannot be opened.
bool ownerGone(const std::filesystem::path& journal);

}  // namespace data::journal
