// What a write relies on in the memo file, looked at before the write: a memo file damaged
// while the program runs (cut, written over, another table's copied over it) is never written
// into, which would make it look sound, and the damage is noted beside it so that every open,
// in every process, keeps refusing writes until the file is put back from a copy.
#include <algorithm>
#include <cstdio>
#include <fstream>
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

}  // namespace

void lookAtMemosBeforeNextWrites() {
    ++memoLookRound();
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

std::string Table::memoWriteFault(std::vector<std::uint32_t>& rows,
                                  const std::vector<std::uint32_t>& noted, bool* whole) {
    // While another program appends a memo, its header and its end may not agree yet: the
    // memos the rows point to, all written before their rows, are looked at without the end.
    locks::Held other, own;
    const bool held = fpt_.holdAllocation(other, own);
    if (whole) *whole = held;
    if (const std::string& head = fpt_.rereadHeader(); !head.empty()) return head;
    const std::vector<int> fields = memoFields();
    if (fields.empty()) return {};
    refreshCount();
    const std::uint32_t count = header_.recordCount;
    std::uint64_t usedEnd = 0;
    std::string fault;
    // A table as small as those the start looks at whole is looked at whole here too.
    if (static_cast<std::uint64_t>(count) * header_.recordSize <= kWholeCheckBytes) {
        fault = checkEveryMemo(fields, usedEnd, &rows);
    } else {
        // The row about to change is looked at as the file holds it, with its neighbours,
        // whose memos were written about the same time.
        const std::uint32_t around = !eof_ && recno_ <= count ? recno_ : 0;
        std::vector<MemoPointer> pointers;
        fault = sampleMemoPointers(64, 8, around, fields, pointers, &rows, noted);
        int faults = 0;
        if (fault.empty()) fault = checkMemoPointers(pointers, 4096, 1, faults, &usedEnd, &rows);
    }
    return fault.empty() && held ? memoEndFault(usedEnd) : fault;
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

const std::string& Table::noteMemoDamage(const std::string& fault,
                                         const std::vector<std::uint32_t>& rows) {
    refuseWrites(fpt_.path(), fault);
    std::vector<std::uint32_t> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Written whole under another name and then put in place: a reader never meets half a note.
    const std::string note = memoNotePath();
    const std::string part = note + ".tmp";
    {
        std::ofstream out(part, std::ios::trunc);
        if (!out) return refusal_;
        out << fault << "\nrecord:";
        for (std::uint32_t r : sorted) out << ' ' << r;
        out << '\n';
        if (!out.flush()) {
            std::remove(part.c_str());
            return refusal_;
        }
    }
    if (std::rename(part.c_str(), note.c_str()) != 0) std::remove(part.c_str());
    return refusal_;
}

void Table::lookAtMemoNote() {
    const std::string note = memoNotePath();
    if (note.empty() || !File::exists(note)) return;
    const MemoNote noted = readNote(note);
    std::vector<std::uint32_t> rows;
    std::string fault;
    try {
        fault = memoWriteFault(rows, noted.rows);
    } catch (const Error& e) {
        if (e.kind() != Error::Kind::Damaged) {
            // Not to be looked at now (another program appending a memo): the note holds.
            notedFault_ =
                noted.said.empty() ? "Il file " + fpt_.path() + " è danneggiato" : noted.said;
            refuseWrites(fpt_.path(), notedFault_);
            return;
        }
        fault = e.what();
    }
    if (fault.empty()) {
        std::remove(note.c_str());
        return;
    }
    notedFault_ = fault;
    refuseWrites(fpt_.path(), fault);
}

}  // namespace xbase
