#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/Failure.h"
#include "runtime/MemFile.h"
#include "support/TempDir.h"

using rt::Decimal;
using rt::MemVars;
using rt::Value;

namespace {

// A record header as the format lays it out: name in 11 zero-padded bytes, type letter with
// the high bit set, length and decimals bytes, the rest zero.
std::string header(const char* name, unsigned char type, unsigned char b16, unsigned char b17) {
    std::string h(32, '\0');
    std::memcpy(h.data(), name, std::strlen(name));
    h[11] = static_cast<char>(type);
    h[16] = static_cast<char>(b16);
    h[17] = static_cast<char>(b17);
    return h;
}

std::string dbl(double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return out;
}

std::string text(const char* name, const std::string& value) {
    std::size_t len = value.size() + 1;
    return header(name, 0xC3, len & 0xFF, len >> 8) + value + std::string(1, '\0');
}

const std::string kEnd(1, '\x1A');

rt::ErrorInfo failureOf(const std::string& bytes) {
    try {
        rt::parseMem(bytes, QStringLiteral("CONFIG.MEM"));
    } catch (const rt::Failure& f) {
        return f.info();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

std::string readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().toStdString();
}

}  // namespace

TEST(MemFile, ReadsEveryTypeOfAFileBuiltByteByByte) {
    const std::string dateTime = "\x01\x02\x03\x04\x05\x06\x07\x08";
    const std::string file =
        text("C_CITTA", "Citt\x85") +                  // CP850 à
        header("C_DATA", 0xC4, 1, 0) + dbl(2451545) +  // 1-1-2000
        header("C_NODATE", 0xC4, 1, 0) + dbl(0) + header("C_OPER", 0xCC, 1, 0) +
        std::string(1, '\1') + header("C_PESO", 0xCE, 15, 4) + dbl(0.8355) +
        header("C_PROG", 0xCE, 10, 0) + dbl(42) + header("C_PSWD", 0xCC, 1, 0) +
        std::string(1, '\0') + header("C_STAMPA", 0xD4, 1, 0) + dateTime + kEnd;

    MemVars vars = rt::parseMem(file, QStringLiteral("X.MEM"));

    ASSERT_EQ(vars.size(), 8u);
    EXPECT_EQ(vars.value("C_CITTA"), Value(QStringLiteral("Città")));
    EXPECT_EQ(vars.value("C_DATA").date(), rt::Date::fromYmd(2000, 1, 1));
    EXPECT_TRUE(vars.value("C_NODATE").isDate());
    EXPECT_TRUE(vars.value("C_NODATE").date().isEmpty());
    EXPECT_EQ(vars.value("C_OPER"), Value(true));
    EXPECT_EQ(vars.value("C_PSWD"), Value(false));
    EXPECT_EQ(vars.value("C_PESO").number(), rt::Decimal::parseOrZero("0.8355"));
    EXPECT_EQ(vars.value("C_PROG").number(), Decimal::fromInt(42));
    EXPECT_EQ(vars.find("C_STAMPA")->storedType(), 'T');
    // Nothing read is changed on the way back: widths, decimals, the date-time's bytes.
    EXPECT_EQ(rt::encodeMem(vars, QString()), file);
}

TEST(MemFile, WritesEachTypeExactly) {
    struct Case {
        const char* what;
        Value value;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", Value(QStringLiteral("ACME")), text("C_X", "ACME")},
        {"text in code page 850", Value(QStringLiteral("Città")), text("C_X", "Citt\x85")},
        {"empty text", Value(QString()), text("C_X", "")},
        {"fifty blanks", Value(QString(50, ' ')),
         header("C_X", 0xC3, 51, 0) + std::string(50, ' ') + std::string(1, '\0')},
        {"whole number", Value(7), header("C_X", 0xCE, 10, 0) + dbl(7)},
        {"negative whole number", Value(-40), header("C_X", 0xCE, 10, 0) + dbl(-40)},
        {"one decimal", Value(Decimal::parseOrZero("12.5")),
         header("C_X", 0xCE, 12, 1) + dbl(12.5)},
        {"four decimals", Value(Decimal::parseOrZero("0.8355")),
         header("C_X", 0xCE, 15, 4) + dbl(0.8355)},
        {"more than ten digits", Value(12345678901LL),
         header("C_X", 0xCE, 11, 0) + dbl(12345678901.0)},
        {"date", Value(rt::Date::fromYmd(2000, 1, 1)), header("C_X", 0xC4, 1, 0) + dbl(2451545)},
        {"empty date", Value(rt::Date()), header("C_X", 0xC4, 1, 0) + dbl(0)},
        {"true", Value(true), header("C_X", 0xCC, 1, 0) + std::string(1, '\1')},
        {"false", Value(false), header("C_X", 0xCC, 1, 0) + std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        MemVars vars;
        vars.set("C_X", c.value);
        EXPECT_EQ(rt::encodeMem(vars, "C_"), c.bytes + kEnd) << c.what;
        EXPECT_EQ(rt::parseMem(c.bytes + kEnd, "X.MEM").value("C_X"), c.value) << c.what;
    }
}

TEST(MemFile, WritesThePrefixSortedByNameAndLeavesOutWhatTheFormatCannotHold) {
    MemVars vars;
    vars.set("c_zeta", 1);                         // names are stored in capitals
    vars.set("C_TMCONCLIX", QStringLiteral("A"));  // only ten characters count
    vars.set("C_ALFA", 2);
    vars.set("W_ALTRO", 3);         // another prefix
    vars.set("C_NIENTE", Value());  // no value
    vars.set("C_LUNGO", QString(rt::kMemMaxText + 1, 'x'));
    vars.set("C_LIMITE", QString(rt::kMemMaxText, 'x'));

    const std::string limit = header("C_LIMITE", 0xC3, 0xFF, 0x7F) +
                              std::string(rt::kMemMaxText, 'x') + std::string(1, '\0');
    EXPECT_EQ(rt::encodeMem(vars, "C_"), header("C_ALFA", 0xCE, 10, 0) + dbl(2) + limit +
                                             text("C_TMCONCLI", "A") +
                                             header("C_ZETA", 0xCE, 10, 0) + dbl(1) + kEnd);
    EXPECT_EQ(rt::encodeMem(vars, "w_"), header("W_ALTRO", 0xCE, 10, 0) + dbl(3) + kEnd);
    EXPECT_EQ(vars.value("c_tmconcli"), Value(QStringLiteral("A")));
}

TEST(MemFile, ReadingStopsWhenLessThanAHeaderRemains) {
    EXPECT_EQ(rt::parseMem("", "X.MEM").size(), 0u);
    EXPECT_EQ(rt::parseMem(kEnd, "X.MEM").size(), 0u);
    const std::string tail(31, '\x55');
    EXPECT_EQ(rt::parseMem(text("C_A", "B") + tail, "X.MEM").size(), 1u);
}

TEST(MemFile, RefusesADamagedFileWithTheRestoreError) {
    const std::string good = text("C_A", "OK");
    struct Case {
        const char* what;
        std::string bytes;
        QString text;
    };
    const Case cases[] = {
        {"type without the high bit", header("C_X", 'C', 2, 0) + "A" + kEnd,
         "Restore failed, unsupported type: 67 for: 'C_X'"},
        {"unknown type", good + header("C_Y", 0xC1, 1, 0) + kEnd,
         "Restore failed, unsupported type: 193 for: 'C_Y'"},
        {"text length past the end", header("C_X", 0xC3, 0x10, 0x01) + "ABC" + kEnd,
         "Restore failed for: 'C_X'"},
        {"number cut short", good + header("C_N", 0xCE, 10, 0) + "1234",
         "Restore failed for: 'C_N'"},
        {"logical without its byte", good + header("C_L", 0xCC, 1, 0), "Restore failed for: 'C_L'"},
        {"last text cut short", good + text("C_LAST", "ABCDEFGH").substr(0, 36),
         "Restore failed for: 'C_LAST'"},
    };
    for (const Case& c : cases) {
        rt::ErrorInfo info = failureOf(c.bytes);
        EXPECT_EQ(info.description, c.text) << c.what;
        EXPECT_EQ(info.kind, rt::ErrorInfo::Kind::ReadError) << c.what;
        EXPECT_EQ(info.fileName, "CONFIG.MEM") << c.what;
        EXPECT_FALSE(info.canRetry || info.canDefault || info.canSubstitute) << c.what;
    }
}

TEST(MemFile, EveryCutOfAFileReadsOrFailsCleanly) {
    MemVars vars;
    vars.set("C_A", QString(300, 'a'));
    vars.set("C_B", Decimal::parseOrZero("1.5"));
    vars.set("C_C", rt::Date::fromYmd(2024, 2, 29));
    vars.set("C_D", true);
    const std::string file = rt::encodeMem(vars, "C_");
    for (std::size_t n = 0; n <= file.size(); ++n) {
        try {
            rt::parseMem(std::string_view(file).substr(0, n), "X.MEM");
        } catch (const rt::Failure& f) {
            EXPECT_EQ(f.info().kind, rt::ErrorInfo::Kind::ReadError);
        }
    }
    EXPECT_EQ(rt::parseMem(file, "X.MEM").size(), 4u);
}

TEST(MemFile, OddStoredValuesReadSafely) {
    // Day numbers no calendar can show read as the empty date and numbers no decimal can hold
    // as 0; a logical byte other than 0 is true; a zero text length is an empty text; an
    // unterminated name stops at ten characters.
    const std::string file =
        header("C_BIG", 0xCE, 10, 0) + dbl(-1e30) + header("C_INF", 0xCE, 10, 0) + dbl(INFINITY) +
        header("C_NAN", 0xC4, 1, 0) + dbl(std::nan("")) + header("C_NEG", 0xC4, 1, 0) + dbl(-5) +
        header("C_HUGE", 0xC4, 1, 0) + dbl(1e300) + header("C_L", 0xCC, 1, 0) + "\x07" +
        header("C_T", 0xC3, 0, 0) + header("C_NAME_LONGX", 0xCC, 1, 0) + std::string(1, '\0') +
        kEnd;
    MemVars vars = rt::parseMem(file, "X.MEM");
    EXPECT_EQ(vars.value("C_BIG"), Value(0));
    EXPECT_EQ(vars.value("C_INF"), Value(0));
    EXPECT_TRUE(vars.value("C_NAN").date().isEmpty());
    EXPECT_TRUE(vars.value("C_NEG").date().isEmpty());
    EXPECT_TRUE(vars.value("C_HUGE").date().isEmpty());
    EXPECT_EQ(vars.value("C_L"), Value(true));
    EXPECT_EQ(vars.value("C_T"), Value(QString()));
    EXPECT_TRUE(vars.contains("C_NAME_LON"));
    EXPECT_EQ(rt::encodeMem(vars, "C_BIG"), file.substr(0, 40) + kEnd);  // kept as stored
}

TEST(MemFile, ChangedValuesAreWrittenAfresh) {
    const std::string file = header("C_PROG", 0xCE, 5, 0) + dbl(99) + kEnd;
    MemVars vars = rt::parseMem(file, "X.MEM");
    EXPECT_EQ(rt::encodeMem(vars, "C_"), file);
    vars.set("C_PROG", 1);
    EXPECT_EQ(rt::encodeMem(vars, "C_"), header("C_PROG", 0xCE, 10, 0) + dbl(1) + kEnd);
}

TEST(MemFile, SaveReplacesTheFileWholeAndLeavesNothingBehind) {
    test::TempDir dir;
    const QString path = dir.file("VIDIMA.MEM");
    EXPECT_FALSE(rt::loadMem(path).has_value());

    MemVars first;
    first.set("V_PAGINA", 1);
    rt::saveMem(path, first, "V_");
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    MemVars second;
    second.set("V_PAGINA", QString(1000, 'z'));
    rt::saveMem(path, second, "V_");

    // A reader that opened the old file still reads all of it; the name now holds the new one.
    EXPECT_EQ(reader.readAll().toStdString(), rt::encodeMem(first, "V_"));
    EXPECT_EQ(readAll(path), rt::encodeMem(second, "V_"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"VIDIMA.MEM"});
    EXPECT_EQ(rt::loadMem(path)->value("V_PAGINA"), Value(QString(1000, 'z')));
}

TEST(MemFile, SaveIntoAMissingFolderFailsAndCreatesNothing) {
    test::TempDir dir;
    MemVars vars;
    vars.set("C_A", 1);
    try {
        rt::saveMem(dir.file("manca/CONFIG.MEM"), vars, "C_");
        FAIL() << "no failure";
    } catch (const rt::Failure& f) {
        EXPECT_EQ(f.info().kind, rt::ErrorInfo::Kind::WriteError);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
