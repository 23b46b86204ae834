// What the engine does with damage it cannot mend by itself: bytes that are no row are kept
// aside in NAME.DBF.resto, never lost; rows whose deletion mark was written over are no rows;
// and a table whose memos cannot be trusted is only read.
#include <algorithm>
#include <cstdio>

#include "xbase/TableInternal.h"

namespace xbase {

namespace {

constexpr std::uint32_t kRescueBatchRows = 4096;
constexpr std::size_t kRowsNamed = 12;

// Row numbers for a message, runs joined: "5, 9-14, 20", and how many more past a dozen.
std::string rowList(const std::vector<std::uint32_t>& rows) {
    std::string out;
    std::size_t named = 0, i = 0;
    for (; i < rows.size() && named < kRowsNamed; ++named) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        out += (out.empty() ? "" : ", ") + std::to_string(rows[i]);
        if (j > i) out += "-" + std::to_string(rows[j]);
        i = j + 1;
    }
    std::size_t left = 0;
    for (; i < rows.size(); ++i) ++left;
    if (left > 0) out += " e altri " + std::to_string(left);
    return out;
}

}  // namespace

std::string damagedMarkText(const std::vector<std::uint32_t>& rows, Table::DamagedMark seen) {
    const bool one = rows.size() == 1;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", seen.mark);
    return (one ? "il record " : "i record ") + rowList(rows) + (one ? " ha" : " hanno") +
           " un segno di cancellazione che non è né uno spazio né \"*\" (" + hex +
           (one ? ")" : " nel record " + std::to_string(seen.recno) + ")");
}

namespace {

// The file bytes are kept aside in: what an earlier mend put there stays, the new bytes go after
// it. `before` gets its size.
File openAside(const std::string& aside, std::uint64_t& before) {
    File out = File::openIfExists(aside, File::Mode::ReadWrite);
    if (!out.isOpen()) out = File::create(aside);
    before = out.size();
    return out;
}

std::string asideSaid(const std::string& aside, std::uint64_t before, bool one) {
    if (before == 0) return (one ? "copiato in " : "copiati in ") + aside;
    return (one ? "aggiunto in fondo a " : "aggiunti in fondo a ") + aside + " (dopo i " +
           std::to_string(before) + " byte che vi erano già)";
}

}  // namespace

std::string Table::keepAside(const std::uint8_t* bytes, std::size_t n, bool one) {
    const std::string aside = path() + ".resto";
    std::uint64_t before = 0;
    File out = openAside(aside, before);
    out.writeAt(before, bytes, n);
    out.sync();
    return asideSaid(aside, before, one);
}

std::string keepFileAside(const std::string& file) {
    const std::string aside = file + ".resto";
    const File in = File::open(file, File::Mode::ReadOnly);
    std::uint64_t before = 0;
    File out = openAside(aside, before);
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    for (std::uint64_t at = 0;;) {
        const std::size_t got = in.readAt(at, piece.data(), piece.size());
        if (got == 0) break;
        out.writeAt(before + at, piece.data(), got);
        at += got;
    }
    out.sync();
    return asideSaid(aside, before, true);
}

std::string Table::damagedMarks(const std::vector<std::uint32_t>& rows) const {
    if (rows.empty()) return {};
    return "Il file " + path() + " è danneggiato: " + damagedMarkText(rows, damagedMarkSeen_) +
           (rows.size() == 1 ? " (scritto sopra): non è un record"
                             : " (scritto sopra): non sono record") +
           " dell'archivio";
}

std::vector<std::uint32_t> Table::rowsWithDamagedMark(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> out;
    const std::size_t size = header_.recordSize;
    std::vector<std::uint8_t> batch;
    for (std::uint32_t from = first; from <= last; from += kRescueBatchRows) {
        const std::uint32_t n = std::min(kRescueBatchRows, last - from + 1);
        batch.resize(static_cast<std::size_t>(n) * size);
        dbf_.readExact(header_.headerSize + static_cast<std::uint64_t>(from - 1) * size,
                       batch.data(), batch.size());
        rowsRead_ += n;
        for (std::uint32_t k = 0; k < n; ++k) {
            if (!damagedMark(batch[k * size])) continue;
            damagedMarkSeen_ = {from + k, batch[k * size]};
            out.push_back(from + k);
        }
        if (last - from < kRescueBatchRows) break;
    }
    return out;
}

std::string Table::verifyRows() {
    commit();
    refreshCount();
    if (header_.recordCount == 0) return {};
    return damagedMarks(rowsWithDamagedMark(1, header_.recordCount));
}

std::string Table::spotCheckRows(std::uint32_t lastRows, std::uint32_t spread) {
    commit();
    refreshCount();
    const std::uint32_t count = header_.recordCount;
    if (count == 0) return {};
    if (static_cast<std::uint64_t>(count) * header_.recordSize <= kWholeCheckBytes)
        return damagedMarks(rowsWithDamagedMark(1, count));
    // The last rows in one read, where a stop or a copy shows first, and a few spread over the
    // table; a walk passes over what lies between.
    std::vector<std::uint32_t> rows =
        rowsWithDamagedMark(count - std::min(lastRows, count) + 1, count);
    const std::uint64_t gaps = spread > 1 ? spread - 1 : 1;
    for (std::uint32_t i = 0; i < spread; ++i) {
        const auto r =
            1 + static_cast<std::uint32_t>(static_cast<std::uint64_t>(count - 1) * i / gaps);
        if (r > count - std::min(lastRows, count)) break;
        for (std::uint32_t bad : rowsWithDamagedMark(r, r)) rows.push_back(bad);
    }
    std::sort(rows.begin(), rows.end());
    return damagedMarks(rows);
}

void Table::refuseWrites(const std::string& file, const std::string& why) {
    refusalFile_ = file;
    refusal_ = why;
}

void Table::refuseDamagedWrites() const {
    refuseDamagedCount();
    const std::string tail = "; non si può modificare finché il file non è ripreso da una copia";
    if (!refusal_.empty()) throw Error(Error::Kind::Damaged, refusalFile_, refusal_ + tail);
    // A memo file this open found not to be the table's, or damaged throughout.
    if (!memoRefusal_.empty()) throw Error(Error::Kind::Damaged, fpt_.path(), memoRefusal_ + tail);
}

}  // namespace xbase
