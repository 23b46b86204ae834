#include "runtime/Cp850.h"

#include <algorithm>
#include <array>

namespace rt {

namespace {

// Upper half of the page, 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct Reverse {
    std::array<short, 0x10000> code{};
    Reverse() {
        code.fill(-1);
        for (int i = 0; i < 128; ++i) code[static_cast<std::size_t>(i)] = static_cast<short>(i);
        for (int i = 0; i < 128; ++i) code[kHigh[i]] = static_cast<short>(0x80 + i);
    }
};

const Reverse& reverse() {
    static const Reverse r;
    return r;
}

}  // namespace

char16_t cp850ToUnicode(unsigned char b) {
    return b < 0x80 ? char16_t(b) : kHigh[b - 0x80];
}

int unicodeToCp850(char16_t ch) {
    return reverse().code[ch];
}

QString fromCp850(std::string_view bytes) {
    QString out;
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* p = out.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        p[i] = QChar(cp850ToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

std::string toCp850(const QString& text) {
    const Reverse& r = reverse();
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        int code = r.code[c.unicode()];
        out.push_back(code < 0 ? '?' : static_cast<char>(code));
    }
    return out;
}

QString firstOutsideCp850(const QString& text) {
    const Reverse& r = reverse();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return text.mid(i, 2);
        if (r.code[c.unicode()] < 0) return QString(c);
    }
    return {};
}

QString describeCharacter(const QString& ch) {
    const char32_t code = ch.size() == 2 && ch[0].isHighSurrogate()
                              ? QChar::surrogateToUcs4(ch[0], ch[1])
                              : (ch.isEmpty() ? 0 : ch[0].unicode());
    const QString hex =
        QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("\"") + ch + QStringLiteral("\" (U+") + hex + QLatin1Char(')');
}

int widestCp850Char(const std::function<int(const QString&)>& width) {
    int widest = 0;
    for (int c = 32; c < 256; ++c)
        widest = std::max(
            widest,
            width(QString(10, QChar(cp850ToUnicode(static_cast<unsigned char>(c))))) / 10 + 1);
    return widest;
}

}  // namespace rt
