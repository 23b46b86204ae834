/*
 * Turns save-journal records into bytes and back. header() starts a file and encode() frames each
 * Record as payload length, CRC-32 and payload. parse() walks those frames with Reader and
 * decode(). It stops quietly at a torn tail and reports Damaged when a bad frame has more after
 * it. Every multi-byte number is little-endian, both written and read.
 */
#include "data/Journal.h"

#include <array>
#include <cstring>

namespace data::journal {

namespace {

constexpr char kMagic[8] = {'Q', 'U', 'I', 'L', 'M', 'A', 'R', 'J'};

// Built once, on the first call, then shared by every crc32() call so that each byte costs a
// single table lookup.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Least significant byte first: 0x01020304 is written as 04 03 02 01. Reader::u32 reads it back
// the same way.
void putU32(QByteArray& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.append(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void putU64(QByteArray& out, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) out.append(static_cast<char>((v >> (8 * k)) & 0xFF));
}
// A 32-bit length prefix followed by the raw bytes. Reader::bytes depends on this same layout.
void putBytes(QByteArray& out, const char* data, std::size_t n) {
    putU32(out, static_cast<std::uint32_t>(n));
    out.append(data, static_cast<qsizetype>(n));
}
void putText(QByteArray& out, const QString& s) {
    const QByteArray u = s.toUtf8();
    putBytes(out, u.constData(), static_cast<std::size_t>(u.size()));
}

// Reads a payload field by field; any read past its end marks it bad.
class Reader {
  public:
    Reader(const char* p, std::size_t n) : p_(p), n_(n) {}
    // Demands that the whole payload was consumed, so a payload with bytes left over is rejected
    // just like one cut short.
    bool ok() const { return ok_ && at_ == n_; }
    std::uint32_t u32() {
        if (!take(4)) return 0;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p_[at_ - 4 + k])) << (8 * k);
        return v;
    }
    // Same order as putU64: the low word comes first.
    std::uint64_t u64() {
        const std::uint64_t low = u32();
        const std::uint64_t high = u32();
        return low | (high << 32);
    }
    std::uint8_t u8() { return take(1) ? static_cast<std::uint8_t>(p_[at_ - 1]) : 0; }
    std::string bytes() {
        const std::uint32_t len = u32();
        // When the length read failed, ok_ is already false, so take() refuses even a length of 0
        // and the result is empty.
        if (!take(len)) return {};
        return std::string(p_ + at_ - len, len);
    }
    QString text() {
        const std::string b = bytes();
        return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    }

  private:
    // Written as a subtraction so that at_ + k can never overflow. A failure sticks, and every
    // later read returns 0 or empty.
    bool take(std::size_t k) {
        if (!ok_ || n_ - at_ < k) {
            ok_ = false;
            return false;
        }
        at_ += k;
        return true;
    }
    const char* p_;
    std::size_t n_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

bool decode(const char* p, std::size_t n, Record& r) {
    Reader in(p, n);
    const std::uint8_t kind = in.u8();
    // The kind is checked before the cast, so a byte outside 1..5 never becomes a Kind.
    if (kind < 1 || kind > 5) return false;
    r.kind = static_cast<Kind>(kind);
    switch (r.kind) {
        case Kind::Begin:
            r.text = in.text();
            r.host = in.text();
            r.pid = static_cast<std::int64_t>(in.u64());
            break;
        case Kind::Lock:
            r.text = in.text();
            break;
        case Kind::Append:
            r.table = in.bytes();
            r.recno = in.u32();
            r.size = in.u32();
            break;
        case Kind::Write:
            r.table = in.bytes();
            r.recno = in.u32();
            r.appended = in.u8() != 0;
            r.before = in.bytes();
            r.after = in.bytes();
            break;
        case Kind::Undo:
            break;
    }
    // Only a payload read exactly to its end counts as a good record.
    return in.ok();
}

}  // namespace

std::uint32_t crc32(const char* data, std::size_t size) {
    const auto& t = crcTable();
    // Starts with all bits set and inverts at the end, so an empty input gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = t[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray header() {
    // 8 magic bytes plus a 4-byte version, which makes kHeaderSize's 12.
    QByteArray h(kMagic, sizeof kMagic);
    putU32(h, kVersion);
    return h;
}

QByteArray encode(const Record& r) {
    QByteArray payload;
    payload.append(static_cast<char>(r.kind));
    switch (r.kind) {
        case Kind::Begin:
            putText(payload, r.text);
            putText(payload, r.host);
            putU64(payload, static_cast<std::uint64_t>(r.pid));
            break;
        case Kind::Lock:
            putText(payload, r.text);
            break;
        case Kind::Append:
            putBytes(payload, r.table.data(), r.table.size());
            putU32(payload, r.recno);
            putU32(payload, r.size);
            break;
        case Kind::Write:
            putBytes(payload, r.table.data(), r.table.size());
            putU32(payload, r.recno);
            payload.append(r.appended ? '\1' : '\0');
            putBytes(payload, r.before.data(), r.before.size());
            putBytes(payload, r.after.data(), r.after.size());
            break;
        case Kind::Undo:
            break;
    }
    // The frame is 8 bytes longer than the payload. An Undo, whose payload is the kind byte alone,
    // is 9 bytes in all.
    QByteArray out;
    out.reserve(payload.size() + 8);
    putU32(out, static_cast<std::uint32_t>(payload.size()));
    putU32(out, crc32(payload.constData(), static_cast<std::size_t>(payload.size())));
    out.append(payload);
    return out;
}

Contents parse(const QByteArray& bytes) {
    Contents c;
    // With no header at all, status stays Empty, as it is by default.
    if (bytes.isEmpty()) return c;
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0) {
        // A header cut short by a stop before anything was journaled announces nothing.
        if (bytes.size() < kHeaderSize &&
            std::memcmp(
                bytes.constData(), kMagic,
                std::min<std::size_t>(sizeof kMagic, static_cast<std::size_t>(bytes.size()))) == 0)
            return c;
        c.status = Contents::Status::Damaged;
        c.problem = QStringLiteral("il file non è un giornale dei salvataggi");
        return c;
    }
    // The magic has already matched here and at least 12 bytes exist, so this 4-byte read cannot
    // fail.
    Reader version(bytes.constData() + sizeof kMagic, 4);
    const std::uint32_t v = version.u32();
    if (v != kVersion) {
        c.status = Contents::Status::OtherVersion;
        c.problem = QStringLiteral("è stato scritto da un'altra versione del programma (formato ") +
                    QString::number(v) + QLatin1Char(')');
        return c;
    }
    const std::size_t n = static_cast<std::size_t>(bytes.size());
    std::size_t at = kHeaderSize;
    while (at < n) {
        const char* p = bytes.constData() + at;
        if (n - at < 8) break;  // a record cut short by the stop
        Reader head(p, 8);
        const std::uint32_t len = head.u32();
        const std::uint32_t crc = head.u32();
        // n - at is at least 8 here, so this subtraction cannot wrap.
        if (len > n - at - 8) break;  // cut short, or its length is what was being written
        Record r;
        const bool good = crc32(p + 8, len) == crc && decode(p + 8, len, r);
        if (!good) {
            // Only a bad frame reaching exactly the end of the file is treated as the torn last
            // write. For example, zero bytes left by a stop read as len 0 and CRC 0, which matches
            // an empty payload. decode then rejects kind 0, and that frame is dropped only if it
            // is the last one.
            if (at + 8 + len == n) break;  // the last record, torn by the stop
            c.status = Contents::Status::Damaged;
            c.problem = QStringLiteral("un record a metà del file è danneggiato");
            // Nothing is returned from a damaged file, not even the good records before the
            // damage.
            c.records.clear();
            c.offsets.clear();
            return c;
        }
        c.records.push_back(std::move(r));
        c.offsets.push_back(at);
        at += 8 + len;
        // When the tail is dropped, end stays at the close of the last good record. It is 0 when
        // there is none.
        c.end = at;
    }
    // A header with no whole record after it is reported as Empty, the same as an empty file.
    c.status = c.records.empty() ? Contents::Status::Empty : Contents::Status::Ok;
    return c;
}

}  // namespace data::journal
