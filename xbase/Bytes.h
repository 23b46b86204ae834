/*
 * Reads and writes 16- and 32-bit unsigned integers in little- or big-endian order at any byte
 * address. It builds each value from single bytes, so neither alignment nor the machine's own byte
 * order matters. It also gives a helper for copying short byte runs.
 */
#pragma once
#include <cstdint>
#include <cstring>

namespace xbase::bytes {

// Bytes {0x34, 0x12} read as 0x1234. The shift is done in int, then narrowed back to 16 bits.
inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// The same four bytes taken the other way round: {0x12, 0x34, 0x56, 0x78} gives 0x12345678.
inline std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLe32(std::uint8_t* p, std::uint32_t v) {
    // Writes the lowest byte first; each cast keeps only the low 8 bits of its shift.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void putBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// Copies a few bytes (a field, a key) eight at a time: for such short runs a call of memcpy
// costs more than the copy.
inline void copyShort(void* to, const void* from, std::size_t n) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    // For n = 13, this copies one 8-byte block, then 5 single bytes.
    for (; n >= 8; n -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
    for (; n > 0; --n) *d++ = *s++;
}

}  // namespace xbase::bytes
