#include <gtest/gtest.h>

#include <string>

#include "runtime/Cipher.h"

namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out.push_back(static_cast<char>(b));
    return out;
}

}  // namespace

// Vectors worked out by hand from c[j] = rotl(t[j] XOR (n mod 256), j mod 8) XOR k[j mod m].
TEST(Cipher, KnownVectors) {
    struct Case {
        const char* what;
        std::string text, key, cipher;
    };
    const Case cases[] = {
        // n = 2: 'A'^2 = 0x43 ^ 'K' = 0x08; 'B'^2 = 0x40, rotl 1 = 0x80, ^ 'K' = 0xCB.
        {"two bytes", "AB", "K", bytes({0x08, 0xCB})},
        // n = 9, every t^n = 0x01: rotl gives 01 02 04 ... 80 then 01 again (j mod 8), and the
        // key "AB" cycles under it.
        {"rotation wraps at eight", std::string(9, '\x08'), "AB",
         bytes({0x40, 0x40, 0x45, 0x4A, 0x51, 0x62, 0x01, 0xC2, 0x40})},
        // An operator's password padded to ten: 'P'^10 = 0x5A ^ 'A' = 0x1B;
        // 'I'^10 = 0x43, rotl 1 = 0x86, ^ 'B' = 0xC4; blank^10 = 0x2A, rotl 5 = 0x45, ^ 'F' = 0x03.
        {"password of ten", "PIPPO     ", "ABCDEFGH1234", std::string("\x1B\xC4", 2)},
        {"empty text", "", "ABCDEFGH1234", ""},
    };
    for (const Case& c : cases) {
        std::string out = rt::encipher(c.text, c.key);
        EXPECT_EQ(out.substr(0, c.cipher.size()), c.cipher) << c.what;
        EXPECT_EQ(out.size(), c.text.size()) << c.what;
        EXPECT_EQ(rt::decipher(out, c.key), c.text) << c.what;
    }
    EXPECT_EQ(static_cast<unsigned char>(rt::encipher("PIPPO     ", "ABCDEFGH1234")[5]), 0x03);
}

TEST(Cipher, LengthCountsModulo256) {
    // 257 bytes of 0x01: n mod 256 = 1 cancels every byte, leaving the key itself.
    std::string text(257, '\x01');
    std::string out = rt::encipher(text, "XY");
    for (std::size_t j = 0; j < out.size(); ++j) {
        ASSERT_EQ(out[j], j % 2 ? 'Y' : 'X') << j;
    }
    EXPECT_EQ(rt::decipher(out, "XY"), text);
}

TEST(Cipher, EveryByteValueComesBackAndAnEmptyKeyDoesNotFail) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (const char* key : {"ABCDEFGH1234", "k", ""}) {
        std::string out = rt::encipher(all, key);
        EXPECT_NE(out, all) << key;
        EXPECT_EQ(rt::decipher(out, key), all) << key;
    }
}
