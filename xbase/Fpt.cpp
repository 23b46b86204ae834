#include "xbase/Fpt.h"

#include <cstring>
#include <vector>

#include "xbase/Bytes.h"
#include "xbase/Fail.h"
#include "xbase/Locks.h"

namespace xbase {

using namespace bytes;

void FptFile::open(const std::string& path, bool writable) {
    open(File::open(path, writable ? File::Mode::ReadWrite : File::Mode::ReadOnly));
}

void FptFile::open(File file) {
    file_ = std::move(file);
    // The whole header in one read: a file shorter than it does not hold.
    std::uint8_t head[kHeaderSize];
    if (file_.readAt(0, head, sizeof head) < sizeof head)
        damaged(file_.path(), "intestazione del file memo incompleta");
    takeHeader(head);
}

const std::string& FptFile::rereadHeader() {
    if (file_.readAt(0, head_.data(), head_.size()) < head_.size()) {
        headerProblem_ =
            "Il file " + file_.path() + " è danneggiato: intestazione del file memo incompleta";
        return headerProblem_;
    }
    takeHeader(head_.data());
    return headerProblem_;
}

void FptFile::takeHeader(const std::uint8_t* head) {
    const std::uint32_t bs = be16(head + 6);
    // A block size of 0 stands for single bytes in files written by Visual FoxPro.
    blockSize_ = bs == 0 ? 1 : bs;
    nextFree_ = be32(head);
    // The next free block lies past the header in every file a program wrote: one inside it
    // means a header zeroed or written over, whose block size cannot be trusted either.
    headerProblem_.clear();
    if (static_cast<std::uint64_t>(nextFree_) * blockSize_ < kHeaderSize)
        headerProblem_ = "Il file " + file_.path() +
                         " è danneggiato: intestazione del file memo non valida (primo blocco "
                         "libero " +
                         std::to_string(nextFree_) + ", blocchi di " + std::to_string(bs) +
                         " byte)";
}

void FptFile::refuseDamagedHeader() const {
    if (!headerProblem_.empty()) throw Error(Error::Kind::Damaged, path(), headerProblem_);
}

void FptFile::create(const std::string& path, std::uint32_t blockSize) {
    std::vector<std::uint8_t> head(kHeaderSize, 0);
    putBe32(head.data(), (kHeaderSize + blockSize - 1) / blockSize);
    putBe16(head.data() + 6, static_cast<std::uint16_t>(blockSize));
    File f = File::create(path);
    f.writeAt(0, head.data(), head.size());
}

std::uint32_t FptFile::readNextFree() const {
    std::uint8_t b[4];
    file_.readExact(0, b, 4);
    return be32(b);
}

std::uint32_t FptFile::check(std::uint32_t block, std::uint64_t size, const std::uint8_t* read,
                             bool text) const {
    if (block == 0) return 0;
    refuseDamagedHeader();
    const std::uint64_t at = static_cast<std::uint64_t>(block) * blockSize_;
    if (at < kHeaderSize || at + 8 > size)
        damaged(path(), "blocco memo " + std::to_string(block) + " fuori dal file");
    std::uint8_t own[8];
    if (read == nullptr) file_.readExact(at, own, sizeof own);
    const std::uint8_t* head = read != nullptr ? read : own;
    const std::uint32_t type = be32(head);
    const std::uint32_t length = be32(head + 4);
    // Pictures (0), texts (1) and objects (2) are the types programs write; anything else is
    // not the start of a memo (a pointer into another memo's data). A block of zeros is a
    // picture of no bytes, which no program writes: a block zeroed by a damage.
    if (type > 2 || (type == 0 && length == 0))
        damaged(path(), "il blocco memo " + std::to_string(block) + " non è l'inizio di un memo");
    // Every program writes the memos of text fields as texts: a picture or an object there is
    // the memo of another field, of another table.
    if (text && type != kTextType)
        damaged(path(), "il blocco memo " + std::to_string(block) + " non è un memo di testo");
    if (length > size - at - 8)
        damaged(path(), "lunghezza del memo nel blocco " + std::to_string(block) + " errata");
    return length;
}

void FptFile::read(std::uint32_t block, std::string& out, bool text) const {
    out.clear();
    if (block == 0) return;
    const std::uint32_t length = check(block, file_.size(), nullptr, text);
    out.resize(length);
    file_.readExact(static_cast<std::uint64_t>(block) * blockSize_ + 8, out.data(), length);
}

void FptFile::lockAllocation(locks::Held& other, locks::Held& own, File::LockType type) {
    auto busy = [&] {
        return Error(Error::Kind::Lock, path(),
                     "Il file " + path() + " è occupato da un altro utente");
    };
    // Byte 0 is where other programs lock the allocation; the byte earlier versions of this
    // program locked is taken with it, after it, so two allocators never wait on each other.
    if (!locks::waitLock(file_, locks::kMemoAllocation, type, wait_)) throw busy();
    other = locks::Held(file_, locks::kMemoAllocation);
    if (!locks::waitLock(file_, locks::kMemoAllocationOwn, type, wait_)) throw busy();
    own = locks::Held(file_, locks::kMemoAllocationOwn);
}

bool FptFile::holdAllocation(locks::Held& other, locks::Held& own) {
    if (!shared_) return true;
    for (std::uint64_t at : {locks::kMemoAllocation, locks::kMemoAllocationOwn}) {
        if (!file_.tryLock(at, 1, File::LockType::Shared)) {
            other.release();
            return false;
        }
        (at == locks::kMemoAllocation ? other : own) = locks::Held(file_, at);
    }
    return true;
}

std::uint32_t FptFile::append(std::string_view data, std::uint32_t type) {
    if (data.empty()) return 0;
    refuseDamagedHeader();
    locks::Held other, own;
    if (shared_) {
        lockAllocation(other, own);
        nextFree_ = readNextFree();
    }
    const std::uint32_t firstUsable = (kHeaderSize + blockSize_ - 1) / blockSize_;
    std::uint32_t block = nextFree_ < firstUsable ? firstUsable : nextFree_;
    // A next-free block beyond the end (a header written by another program) would leave a
    // hole; the end of the file is where a new memo surely does not overlap an old one.
    const std::uint64_t size = file_.size();
    const std::uint64_t endBlock = (size + blockSize_ - 1) / blockSize_;
    if (block < endBlock) block = static_cast<std::uint32_t>(endBlock);

    const std::uint64_t total = 8 + data.size();
    const std::uint64_t blocks = (total + blockSize_ - 1) / blockSize_;
    if (block + blocks > 0xFFFFFFFFull) usage(path(), "File memo troppo grande");
    std::vector<std::uint8_t> buf(blocks * blockSize_, 0);
    putBe32(buf.data(), type);
    putBe32(buf.data() + 4, static_cast<std::uint32_t>(data.size()));
    std::memcpy(buf.data() + 8, data.data(), data.size());
    // The memo first, the header after: a stop in between leaves unused space, never a
    // header pointing past the data.
    file_.writeAt(static_cast<std::uint64_t>(block) * blockSize_, buf.data(), buf.size());
    nextFree_ = static_cast<std::uint32_t>(block + blocks);
    std::uint8_t next[4];
    putBe32(next, nextFree_);
    file_.writeAt(0, next, 4);
    return block;
}

void FptFile::clear() {
    headerProblem_.clear();
    nextFree_ = (kHeaderSize + blockSize_ - 1) / blockSize_;
    std::vector<std::uint8_t> head(kHeaderSize, 0);
    putBe32(head.data(), nextFree_);
    putBe16(head.data() + 6, static_cast<std::uint16_t>(blockSize_));
    file_.writeAt(0, head.data(), head.size());
    file_.truncate(kHeaderSize);
}

}  // namespace xbase
