#include "runtime/Cipher.h"

#include <bit>
#include <cstdint>

namespace rt {

namespace {

std::uint8_t keyByte(std::string_view key, std::size_t j) {
    return key.empty() ? 0 : static_cast<std::uint8_t>(key[j % key.size()]);
}

}  // namespace

std::string encipher(std::string_view text, std::string_view key) {
    std::string out(text.size(), '\0');
    const auto n = static_cast<std::uint8_t>(text.size() & 0xFF);
    for (std::size_t j = 0; j < text.size(); ++j) {
        auto t = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[j]) ^ n);
        auto r = std::rotl(t, static_cast<int>(j % 8));
        out[j] = static_cast<char>(r ^ keyByte(key, j));
    }
    return out;
}

std::string decipher(std::string_view data, std::string_view key) {
    std::string out(data.size(), '\0');
    const auto n = static_cast<std::uint8_t>(data.size() & 0xFF);
    for (std::size_t j = 0; j < data.size(); ++j) {
        auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(data[j]) ^ keyByte(key, j));
        out[j] = static_cast<char>(std::rotr(c, static_cast<int>(j % 8)) ^ n);
    }
    return out;
}

}  // namespace rt
