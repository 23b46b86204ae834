// What a write relies on in the memo file, looked at before the write: a memo file damaged
// while the program runs (cut, written over, another table's copied over it) is never written
// into, which would make it look sound, and the damage is noted beside it so that every open,
// in every process, keeps refusing writes until the file is put back.
//
// Other xBase programs keep a list of free blocks in the memo file: when a note grows there they
// write the new memo, free the old blocks (which later writes take again) and write the row's new
// pointer only when they commit, under the row's lock. Until then the row points at blocks that
// may hold anything: a row another open holds proves nothing, as for the index checks, and is
// passed over, looked at again later and counted, never taken for damage.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "xbase/Bytes.h"
#include "xbase/TableInternal.h"

namespace xbase {

namespace {

std::uint64_t& memoLookRound() {
    static std::uint64_t round = 0;
    return round;
}

// A note of memo damage: the damage as it was said (its first line) and the rows it was
// found at.
struct MemoNote {
    std::string said;
    std::vector<std::uint32_t> rows;
};

MemoNote readNote(const std::string& note) {
    MemoNote out;
    std::ifstream in(note);
    std::getline(in, out.said);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("record:", 0) != 0) continue;
        std::istringstream numbers(line.substr(7));
        for (unsigned long r = 0; numbers >> r;)
            if (r > 0 && r <= 0xFFFFFFFFul) out.rows.push_back(static_cast<std::uint32_t>(r));
    }
    return out;
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The temporary files of note writers stopped before they put their note in place: named after
// the note, a name of each writer's own between (NAME.FPT.danno.1234-9f3a.tmp), or the one name
// earlier versions of this program used (NAME.FPT.danno.tmp).
std::vector<std::filesystem::path> stoppedNoteWrites(const std::string& note) {
    namespace fs = std::filesystem;
    std::vector<fs::path> out;
    const fs::path path(note);
    const std::string prefix = path.filename().string() + ".";
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        if (name == prefix + "tmp" ||
            (name.size() > prefix.size() + 4 && name.compare(name.size() - 4, 4, ".tmp") == 0))
            out.push_back(it->path());
    }
    return out;
}

// Why a file could not be written in the data folder, as the user can act on it.
std::string writeFailure(int err) {
    if (err == EACCES || err == EPERM) return "permessi della cartella";
    if (err == EROFS) return "disco in sola lettura";
    if (err == ENOSPC || err == EDQUOT) return "disco pieno";
    return std::strerror(err);
}

// Writes the note whole under a temporary name of this writer's own, then puts it in place: a
// reader never meets half a note, and two writers never write into one file. Empty when done,
// else why it could not be.
std::string writeNote(const std::string& note, const std::string& text) {
    static std::mt19937 names(std::random_device{}());
    std::string part;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        char own[32];
        std::snprintf(own, sizeof own, ".%d-%08x.tmp", static_cast<int>(::getpid()),
                      static_cast<unsigned>(names()));
        part = note + own;
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return writeFailure(errno);
    }
    if (fd < 0) return writeFailure(EEXIST);
    std::size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    ::close(fd);
    if (err == 0 && std::rename(part.c_str(), note.c_str()) != 0) err = errno;
    if (err == 0) return {};
    std::remove(part.c_str());
    return writeFailure(err);
}

// What a look at a small table's memo file found sound, by file (device and inode): the file's
// size, time and header then, and the rows it passed over because another open held them. A
// later look that finds the file so, or grown by memos appended after those only, needs no look
// at every row again.
struct MemoFileState {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // ns
    std::int64_t looked = 0;    // ns, this workstation's clock
    std::array<std::uint8_t, FptFile::kHeaderSize> header{};
    std::vector<std::uint32_t> passedOver;
};

struct MemoFileStates {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, MemoFileState> files;
};

MemoFileStates& memoFileStates() {
    static MemoFileStates states;
    return states;
}

// Enough for every memo file of a data folder, and of a few folders looked at one after the
// other; past it the oldest knowledge is simply dropped (a whole look again).
constexpr std::size_t kMemoFilesKept = 256;
// Memos followed from the end a look found to the end there is now: the appends of a few saves.
constexpr int kAppendsFollowed = 64;
// A file's time is kept coarsely (by the system's tick, by the second on some shares): a file
// written this shortly before it was found sound may have been written again within the same
// tick, unseen, and is not taken as unchanged by its time.
constexpr std::int64_t kTimeGrain = 2'000'000'000;

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::uint32_t nextFreeOf(const std::array<std::uint8_t, FptFile::kHeaderSize>& header) {
    return bytes::be32(header.data());
}

}  // namespace

// Exclusive use of the memo file's allocation, on an open of the file of its own (the table's
// open may be read-only), for as long as it lives: the note of damage beside the memo file is
// written and removed only so, and no memo is appended meanwhile. Nothing to hold in an
// exclusive open, where nobody else writes.
class Table::NoteHold {
  public:
    explicit NoteHold(const Table& t) {
        if (t.options_.exclusive) {
            had_ = true;
            return;
        }
        try {
            file_ = File::open(t.fpt_.path(), File::Mode::ReadWrite);
        } catch (const Error&) {
            return;  // a memo file this user cannot write
        }
        if (!locks::waitLock(file_, locks::kMemoAllocation, File::LockType::Exclusive,
                             t.options_.lockWait))
            return;
        other_ = locks::Held(file_, locks::kMemoAllocation);
        if (!locks::waitLock(file_, locks::kMemoAllocationOwn, File::LockType::Exclusive,
                             t.options_.lockWait))
            return;
        own_ = locks::Held(file_, locks::kMemoAllocationOwn);
        had_ = true;
    }
    explicit operator bool() const { return had_; }

  private:
    File file_;
    locks::Held other_, own_;
    bool had_ = false;
};

std::string lookUnderMemoAllocation(FptFile& fpt, std::chrono::milliseconds wait,
                                    const std::function<std::string(bool held)>& look) {
    locks::Held other, own;
    const bool held = fpt.holdAllocation(other, own);
    std::string fault = look(held);
    if (fault.empty() || held) return fault;
    File& file = fpt.file();
    if (!locks::waitLock(file, locks::kMemoAllocation, File::LockType::Shared, wait)) return fault;
    other = locks::Held(file, locks::kMemoAllocation);
    if (!locks::waitLock(file, locks::kMemoAllocationOwn, File::LockType::Shared, wait))
        return fault;
    own = locks::Held(file, locks::kMemoAllocationOwn);
    return look(true);
}

void lookAtMemosBeforeNextWrites() {
    ++memoLookRound();
}

void forgetMemoFileLooks() {
    MemoFileStates& s = memoFileStates();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.files.clear();
}

std::string Table::memoNotePath() const {
    return fpt_.isOpen() ? fpt_.path() + ".danno" : std::string();
}

void Table::checkMemosBeforeWrite() {
    if (!fpt_.isOpen() || memoLookRound_ == memoLookRound()) return;
    std::vector<std::uint32_t> rows;
    bool whole = true;
    const std::string fault = memoWriteFault(rows, {}, &whole);
    if (fault.empty()) {
        // Looked at again at the next write when another program's append kept the end out.
        if (whole) memoLookRound_ = memoLookRound();
        return;
    }
    noteMemoDamage(fault, rows);
    refuseDamagedWrites();
}

void Table::passOverHeldMemo(std::uint32_t recno) {
    const bool seen = std::any_of(heldSeen_.begin(), heldSeen_.end(), [recno](const HeldEntry& e) {
        return e.tag == 0 && e.recno == recno;
    });
    if (!seen) heldSeen_.push_back({0, recno, std::nullopt});
}

void Table::forgetHeldMemos() {
    std::erase_if(heldSeen_, [](const HeldEntry& e) { return e.tag == 0; });
}

bool Table::memoUnderWay(const MemoPointer& p) const {
    Table& self = const_cast<Table&>(*this);
    if (options_.exclusive || p.recno == 0 || p.recno > header_.recordCount) return false;
    auto held = [&self, &p] {
        if (!self.heldElsewhere(p.recno)) return false;
        self.passOverHeldMemo(p.recno);
        return true;
    };
    if (held()) return true;
    // Let go since it was read: a write that ended meanwhile points elsewhere now.
    std::vector<std::uint8_t> row(header_.recordSize);
    const std::uint64_t at =
        header_.headerSize + static_cast<std::uint64_t>(p.recno - 1) * header_.recordSize;
    if (dbf_.readAt(at, row.data(), row.size()) < row.size()) return false;
    try {
        const std::uint32_t block = memoBlock(p.field, row.data());
        if (block == p.block) return false;
        fpt_.check(block, fpt_.file().size(), nullptr,
                   header_.fields[static_cast<std::size_t>(p.field)].type == 'M');
        return true;
    } catch (const Error& e) {
        if (e.kind() != Error::Kind::Damaged) throw;
        return held();
    }
}

bool Table::memoFileKnownSound(std::vector<std::uint32_t>& passedOver) const {
    struct stat st {};
    if (::fstat(fpt_.file().fd(), &st) != 0) return false;
    MemoFileStates& s = memoFileStates();
    MemoFileState was;
    {
        const std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.files.find({st.st_dev, st.st_ino});
        if (it == s.files.end()) return false;
        was = it->second;
    }
    const std::uint8_t* now = fpt_.lastHeader();
    const auto modified =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    // Block size and whatever else the header keeps (another program's list of free blocks):
    // changed, memos may have been written anywhere.
    if (std::memcmp(was.header.data() + 4, now + 4, FptFile::kHeaderSize - 4) != 0) return false;
    const std::uint64_t blockSize = fpt_.blockSize();
    const std::uint64_t from = nextFreeOf(was.header) * blockSize;
    const std::uint64_t to = static_cast<std::uint64_t>(bytes::be32(now)) * blockSize;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == was.size && nanoseconds(st.st_mtim) == was.modified && from == to &&
        was.modified + kTimeGrain <= was.looked) {
        passedOver.insert(passedOver.end(), was.passedOver.begin(), was.passedOver.end());
        return true;
    }
    // Grown: the memos appended since, head to head from the old end to the new next free block.
    // Anything else (cut, written inside, a next free block that did not move) is looked at whole.
    if (size < was.size || to <= from) return false;
    auto roundUp = [blockSize](std::uint64_t at) {
        return (at + blockSize - 1) / blockSize * blockSize;
    };
    std::uint64_t at = from;
    bool pastOldEnd = false;
    for (int step = 0; step < kAppendsFollowed && at < to; ++step) {
        std::uint8_t head[8];
        if (at + 8 > size) return false;
        fpt_.file().readExact(at, head, sizeof head);
        const std::uint32_t type = bytes::be32(head);
        const std::uint64_t end = at + 8 + bytes::be32(head + 4);
        if (type > 2 || (type == 0 && end == at + 8) || end > to || end > size) {
            // This program appends after the file's end when the file ran past its next free
            // block; nowhere else may an appended memo begin.
            if (pastOldEnd || roundUp(was.size) <= at) return false;
            at = roundUp(was.size);
            pastOldEnd = true;
            continue;
        }
        at = roundUp(end);
    }
    if (at != to) return false;
    passedOver.insert(passedOver.end(), was.passedOver.begin(), was.passedOver.end());
    return true;
}

void Table::rememberMemoFile() const {
    MemoFileState state;
    struct stat st {};
    if (::fstat(fpt_.file().fd(), &st) != 0) return;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.modified = nanoseconds(st.st_mtim);
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    state.looked = nanoseconds(clock);
    std::memcpy(state.header.data(), fpt_.lastHeader(), FptFile::kHeaderSize);
    for (const HeldEntry& e : heldSeen_)
        if (e.tag == 0) state.passedOver.push_back(e.recno);
    MemoFileStates& s = memoFileStates();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (s.files.size() >= kMemoFilesKept && !s.files.count({st.st_dev, st.st_ino})) s.files.clear();
    s.files[{st.st_dev, st.st_ino}] = std::move(state);
}

std::string Table::memoWriteFault(std::vector<std::uint32_t>& rows,
                                  const std::vector<std::uint32_t>& noted, bool* whole,
                                  bool holding) {
    // While another program appends a memo, its header and its end may not agree yet: the
    // memos the rows point to are looked at without the end.
    auto look = [&](bool held) -> std::string {
        if (whole) *whole = held;
        rows.clear();
        if (const std::string& head = fpt_.rereadHeader(); !head.empty()) return head;
        const std::vector<int> fields = memoFields();
        if (fields.empty()) return {};
        refreshCount();
        forgetHeldMemos();
        const std::uint32_t count = header_.recordCount;
        std::uint64_t usedEnd = 0;
        std::string fault;
        // A table as small as those the start looks at whole is looked at whole here too, once
        // for each state of its memo file this process has not seen sound: a file unchanged
        // since, or grown by appends only, is looked at where the write relies on it, as a large
        // one always is.
        const bool small =
            static_cast<std::uint64_t>(count) * header_.recordSize <= kWholeCheckBytes;
        std::vector<std::uint32_t> again = noted;
        if (small && !(held && memoFileKnownSound(again))) {
            fault = checkEveryMemo(fields, usedEnd, &rows);
        } else {
            // The row about to change is looked at as the file holds it, with its neighbours,
            // whose memos were written about the same time; so are the last rows, a few spread
            // over the table, and those passed over before while another program held them.
            const std::uint32_t around = !eof_ && recno_ <= count ? recno_ : 0;
            std::vector<MemoPointer> pointers;
            fault = sampleMemoPointers(64, 8, around, fields, pointers, &rows, again);
            int faults = 0;
            if (fault.empty())
                fault = checkMemoPointers(pointers, 4096, 1, faults, &usedEnd, &rows);
        }
        if (!held) return fault;
        if (fault.empty()) fault = memoEndFault(usedEnd);
        if (fault.empty() && small) rememberMemoFile();
        return fault;
    };
    return holding ? look(true) : lookUnderMemoAllocation(fpt_, options_.lockWait, look);
}

std::string Table::memoEndFault(std::uint64_t usedEnd) const {
    const std::uint64_t blockSize = fpt_.blockSize();
    const std::uint64_t size = fpt_.file().size();
    const std::uint64_t claimed = static_cast<std::uint64_t>(fpt_.nextFree()) * blockSize;
    // Other programs leave the last block of the last memo short: the file may end anywhere in
    // it, never before the memo's own end.
    if (size >= claimed) return {};
    auto roundUp = [blockSize](std::uint64_t at) {
        return (at + blockSize - 1) / blockSize * blockSize;
    };
    // The memos after those looked at follow each other up to the next free block: walked
    // head to head, a few at most, until one runs past the file's end or the file ends where
    // the header still counts blocks in use. A head that begins no memo (blocks freed and
    // taken again by another program) leaves the walk without a verdict.
    std::uint64_t at = roundUp(std::max<std::uint64_t>(usedEnd, FptFile::kHeaderSize));
    for (int step = 0; step < 256 && at < claimed; ++step) {
        if (at + 8 > size)
            return "Il file " + fpt_.path() + " è danneggiato: finisce al byte " +
                   std::to_string(size) +
                   ", mentre la sua intestazione conta i memo fino al blocco " +
                   std::to_string(fpt_.nextFree()) + ": ne manca la fine";
        std::uint8_t head[8];
        fpt_.file().readExact(at, head, sizeof head);
        const std::uint32_t type = bytes::be32(head);
        const std::uint64_t end = at + 8 + bytes::be32(head + 4);
        if (type > 2 || (type == 0 && end == at + 8) || end > claimed) return {};
        if (end > size)
            return "Il file " + fpt_.path() + " è danneggiato: il memo nel blocco " +
                   std::to_string(at / blockSize) + " finisce al byte " + std::to_string(end) +
                   ", oltre la fine del file (" + std::to_string(size) + " byte)";
        at = roundUp(end);
    }
    return {};
}

std::string Table::lookAgainAtHeldMemos(const std::vector<std::uint32_t>& rows) {
    if (rows.empty() || !fpt_.isOpen()) return {};
    const std::vector<int> fields = memoFields();
    std::vector<std::uint32_t> at;
    const std::string fault = lookUnderMemoAllocation(fpt_, options_.lockWait, [&](bool) {
        at.clear();
        std::vector<MemoPointer> pointers;
        std::vector<std::uint8_t> row(header_.recordSize);
        for (std::uint32_t r : rows) {
            if (r > header_.recordCount) continue;
            // Still held once the wait is over: counted, not looked at.
            if (heldElsewhere(r)) {
                passOverHeldMemo(r);
                continue;
            }
            dbf_.readExact(header_.headerSize + static_cast<std::uint64_t>(r - 1) * row.size(),
                           row.data(), row.size());
            if (std::string fault = addMemoPointers(row.data(), r, fields, pointers, &at);
                !fault.empty())
                return fault;
        }
        int faults = 0;
        return checkMemoPointers(pointers, 8, 1, faults, nullptr, &at);
    });
    return fault.empty() ? fault : noteMemoDamage(fault, at);
}

const std::string& Table::noteMemoDamage(const std::string& fault,
                                         const std::vector<std::uint32_t>& rows) {
    refuseWrites(fpt_.path(), fault);
    const std::string note = memoNotePath();
    // Under the memo file's allocation, as every writer and remover of the note: the rows
    // another workstation noted stay noted beside these, and no open that finds the damage gone
    // removes a note written meanwhile.
    const NoteHold hold(*this);
    std::vector<std::uint32_t> sorted = rows;
    if (File::exists(note))
        for (std::uint32_t r : readNote(note).rows) sorted.push_back(r);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The files named as the data folder holds them: every workstation reads the note, whatever
    // path this open was given (a command line's).
    std::string said = fault;
    for (const std::string& given : {fpt_.path(), path()}) {
        const std::string name = fileName(given);
        for (std::size_t at = said.find(given); !given.empty() && at != std::string::npos;
             at = said.find(given, at + name.size()))
            said.replace(at, given.size(), name);
    }
    std::ostringstream text;
    text << said << "\nrecord:";
    for (std::uint32_t r : sorted) text << ' ' << r;
    text << '\n';
    if (hold)
        for (const auto& stopped : stoppedNoteWrites(note)) std::filesystem::remove(stopped);
    if (const std::string failed = writeNote(note, text.str()); !failed.empty())
        refuseWrites(fpt_.path(), fault + "; la nota del danno " + fileName(note) +
                                      " non può essere scritta (" + failed +
                                      "): le altre postazioni non ne sono avvisate");
    return refusal_;
}

void Table::settleStoppedNoteWrites() {
    const std::string note = memoNotePath();
    if (note.empty() || stoppedNoteWrites(note).empty()) return;
    const NoteHold hold(*this);
    if (!hold) return;
    for (const auto& stopped : stoppedNoteWrites(note)) std::filesystem::remove(stopped);
}

void Table::lookAtMemoNote() {
    const std::string note = memoNotePath();
    if (note.empty() || !File::exists(note)) return;
    // Looked at and removed under the allocation, as it is written (noteMemoDamage).
    const NoteHold hold(*this);
    const MemoNote noted = readNote(note);
    std::vector<std::uint32_t> rows;
    std::string fault;
    bool looked = static_cast<bool>(hold);
    try {
        if (looked) fault = memoWriteFault(rows, noted.rows, nullptr, true);
    } catch (const Error& e) {
        if (e.kind() == Error::Kind::Damaged)
            fault = e.what();
        else
            looked = false;
    }
    const bool passedOver = std::any_of(heldSeen_.begin(), heldSeen_.end(),
                                        [](const HeldEntry& e) { return e.tag == 0; });
    if (looked && fault.empty() && !passedOver) {
        std::remove(note.c_str());
        for (const auto& stopped : stoppedNoteWrites(note)) std::filesystem::remove(stopped);
        return;
    }
    // Not to be looked at now (another program appending a memo, or holding a noted row): the
    // note holds.
    if (fault.empty())
        fault = noted.said.empty() ? "Il file " + fpt_.path() + " è danneggiato" : noted.said;
    notedFault_ = fault;
    refuseWrites(fpt_.path(), fault);
}

}  // namespace xbase
