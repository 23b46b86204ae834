#include "print/FileXls.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace print {

namespace {

std::vector<XlsFont> gFonts;
QStringList gFormats;
std::function<bool(const QString&)> gOpen;

// Unicode of the Windows-1252 bytes 0x80 to 0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char toCp1252(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return char(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == u) return char(0x80 + i);
    return '?';
}

class Bytes {
  public:
    Bytes& u8(int v) {
        b_.append(char(v & 0xFF));
        return *this;
    }
    Bytes& u16(int v) {
        u8(v);
        return u8(v >> 8);
    }
    Bytes& u32(quint32 v) {
        u16(int(v & 0xFFFF));
        return u16(int(v >> 16));
    }
    Bytes& f64(double d) {
        char raw[8];
        const quint64 bits = std::bit_cast<quint64>(d);
        qToLittleEndian(bits, raw);
        b_.append(raw, 8);
        return *this;
    }
    Bytes& raw(const QByteArray& a) {
        b_.append(a);
        return *this;
    }
    const QByteArray& data() const { return b_; }

  private:
    QByteArray b_;
};

QByteArray fontRecord(const XlsFont& f) {
    const QByteArray name = xlsText(f.face).left(255);
    const int options =
        (f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) | (f.strikeOut ? 8 : 0);
    return Bytes().u16(f.height).u8(options).u8(0).u8(int(name.size())).raw(name).data();
}

QByteArray formatRecord(const QString& text) {
    const QByteArray t = xlsText(text).left(255);
    return Bytes().u8(int(t.size())).raw(t).data();
}

long long tickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---- the lists -------------------------------------------------------------------------

int XLSFONT(const QString& face, int points, bool bold, bool italic, bool underline,
            bool strikeOut) {
    const XlsFont f{points * 20, bold, italic, underline, strikeOut, face};
    auto it = std::find(gFonts.begin(), gFonts.end(), f);
    if (it == gFonts.end()) {
        gFonts.push_back(f);
        return int(gFonts.size());
    }
    return int(it - gFonts.begin()) + 1;
}

int XLSFORMAT(const QString& format) {
    const int i = int(gFormats.indexOf(format));
    if (i >= 0) return i + 1;
    gFormats << format;
    return int(gFormats.size());
}

const std::vector<XlsFont>& xlsFonts() {
    return gFonts;
}
const QStringList& xlsFormats() {
    return gFormats;
}

void clearXlsListsForTests() {
    gFonts.clear();
    gFormats.clear();
}

QString CHANGEPICTURE(const QString& picture, char type) {
    if (type == 'N') {
        const int dot = int(picture.indexOf(QLatin1Char('.')));
        if (dot < 0) return QStringLiteral("#,##0");
        QString after = picture.mid(dot + 1);
        after.remove(QLatin1Char(' '));
        return QStringLiteral("#,##0.") + QString(after.size(), QLatin1Char('0'));
    }
    if (type == 'D') return QStringLiteral("dd/mm/yyyy");
    return QStringLiteral("General");
}

void setOpenDocumentHook(std::function<bool(const QString&)> hook) {
    gOpen = std::move(hook);
}
bool openDocument(const QString& path) {
    return gOpen ? gOpen(path) : false;
}

long xlsDateSerial(const rt::Date& date) {
    return date.jdn() - rt::Date::fromYmd(1900, 1, 1).jdn() + 2;
}

QByteArray xlsText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) out.append(toCp1252(c));
    return out;
}

// ---- the file --------------------------------------------------------------------------

TFileXLS::TFileXLS(const QString& name, bool autoCalc, int iterations, bool protect, bool autoexec)
    : cName(name.isEmpty() ? QString::number(tickCount()) + QStringLiteral(".xls") : name),
      lProtect(protect),
      lAutoexec(autoexec),
      file_(cName) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        rt::ui().alert(QStringLiteral("Impossibile creare il file ") + cName);
        return;
    }
    created_ = true;
    record(0x0009, Bytes().u16(0x0005).u16(0x0010).data());           // BOF
    record(0x000D, Bytes().u16(autoCalc ? 1 : 0).data());             // CALCMODE
    record(0x000C, Bytes().u16(iterations ? iterations : 1).data());  // CALCCOUNT
    record(0x000F, Bytes().u16(1).data());                            // REFMODE
    record(0x0011, Bytes().u16(iterations ? 1 : 0).data());           // ITERATION
    record(0x0010, Bytes().f64(0.001).data());                        // DELTA
    record(0x000E, Bytes().u16(1).data());                            // PRECISION
    record(0x0022, Bytes().u16(0).data());                            // 1904
    record(0x0025, Bytes().u16(0x80FF).data());                       // DEFAULTROWHEIGHT
    record(0x0031, fontRecord(XlsFont{}));                            // FONT
    for (std::size_t i = 0; i < 3; ++i)
        record(0x0031, fontRecord(i < gFonts.size() ? gFonts[i] : XlsFont{}));
    record(0x0040, Bytes().u16(0).data());                    // BACKUP
    record(0x001F, Bytes().u16(1).data());                    // FORMATCOUNT
    record(0x001E, formatRecord(QStringLiteral("General")));  // FORMAT
    for (const QString& f : gFormats) record(0x001E, formatRecord(f));
}

TFileXLS::~TFileXLS() {
    if (!ended_ && file_.isOpen()) file_.close();
}

void TFileXLS::record(int number, const QByteArray& data) {
    if (!file_.isOpen()) return;
    const QByteArray bytes = Bytes().u16(number).u16(int(data.size())).raw(data).data();
    if (file_.write(bytes) != bytes.size()) failed_ = true;
}

void TFileXLS::_Col(int first, int last, double width, bool hidden) {
    if (last <= 0) last = first;
    const long units = hidden ? 0 : std::lround((width + 0.72) * 256);
    record(0x0024, Bytes()
                       .u8(std::clamp(first - 1, 0, 255))
                       .u8(std::clamp(last - 1, 0, 255))
                       .u16(int(std::clamp<long>(units, 0, 0xFFFF)))
                       .data());
}

void TFileXLS::cell(int number, int row, int col, bool hidden, bool locked, int font, int format,
                    bool shaded, int border, int align, const QByteArray& value) {
    // The cell's font takes two bits and its format six: a format beyond 63 cannot be
    // named in the cell and is written as General rather than spilling into the font.
    const int fontBits = std::clamp(font, 0, 3) << 6;
    const int formatBits = (format >= 0 && format <= 63) ? format : 0;
    const int attr1 = (hidden ? 0x80 : 0) | (locked ? 0x40 : 0);
    const int attr3 = (shaded ? 0x80 : 0) | (border & 0x78) | (align & 0x07);
    record(number, Bytes()
                       .u16(row - 1)
                       .u16(col - 1)
                       .u8(attr1)
                       .u8(fontBits | formatBits)
                       .u8(attr3)
                       .raw(value)
                       .data());
}

void TFileXLS::Say(int row, int col, const rt::Value& value, bool hidden, bool locked, int font,
                   int format, bool shaded, int border, int align) {
    // Cells outside the sheet (rows 1..65536, columns 1..256) cannot be written.
    if (row < 1 || row > 65536 || col < 1 || col > 256) return;
    auto put = [&](int number, const QByteArray& data) {
        cell(number, row, col, hidden, locked, font, format, shaded, border, align, data);
    };
    switch (value.type()) {
        case rt::Value::Type::Number: {
            const rt::Decimal d = value.number();
            if (d == d.trunc(0) && d >= rt::Decimal() && d <= rt::Decimal::fromInt(65535))
                put(0x0002, Bytes().u16(int(d.toInt())).data());
            else
                put(0x0003, Bytes().f64(d.toDouble()).data());
            break;
        }
        case rt::Value::Type::Text: {
            const QByteArray t = xlsText(value.text()).left(255);
            put(0x0004, Bytes().u8(int(t.size())).raw(t).data());
            break;
        }
        case rt::Value::Type::Date: {
            const rt::Date date = value.date();
            if (date.isEmpty()) {
                put(0x0001, {});
                break;
            }
            const long serial = xlsDateSerial(date);
            if (serial >= 0 && serial <= 65535)
                put(0x0002, Bytes().u16(int(serial)).data());
            else
                put(0x0003, Bytes().f64(double(serial)).data());
            break;
        }
        case rt::Value::Type::Logical:
            put(0x0005, Bytes().u8(value.logical() ? 1 : 0).u8(0).data());
            break;
        case rt::Value::Type::Empty:
            put(0x0001, {});
            break;
    }
}

void TFileXLS::AddBreak(const QString& kind, const std::vector<int>& numbers) {
    std::vector<int>& list =
        kind.trimmed().toUpper() == QLatin1String("VERTICAL") ? aVBreaks : aHBreaks;
    for (int n : numbers)
        if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
    std::sort(list.begin(), list.end());
}

void TFileXLS::SetDisplay(int top, int left, int bottom, int right, bool hidden, bool showFormulas,
                          bool gridLines, bool headings, bool zeroHidden) {
    record(0x003D, Bytes()
                       .u16(left * 20)
                       .u16(top * 20)
                       .u16((right - left + 1) * 20)
                       .u16((bottom - top + 1) * 20)
                       .u8(hidden ? 1 : 0)
                       .data());
    record(0x003E, Bytes()
                       .u8(showFormulas ? 1 : 0)
                       .u8(gridLines ? 1 : 0)
                       .u8(headings ? 1 : 0)
                       .u8(0)
                       .u8(zeroHidden ? 0 : 1)
                       .u16(0)
                       .u16(0)
                       .u8(1)
                       .u32(0)
                       .data());
}

bool TFileXLS::End() {
    if (ended_ || !file_.isOpen()) return false;
    auto breaks = [](const std::vector<int>& list) {
        Bytes b;
        b.u16(int(list.size()));
        for (int n : list) b.u16(n);
        return b.data();
    };
    record(0x001B, breaks(aHBreaks));
    record(0x001A, breaks(aVBreaks));
    record(0x0012, Bytes().u16(lProtect ? 1 : 0).data());
    record(0x000A, {});
    if (!file_.flush()) failed_ = true;
    file_.close();
    ended_ = true;
    if (failed_) {
        // A full disk leaves a file no spreadsheet can read: say so, and open nothing.
        rt::ui().alert(QStringLiteral("Impossibile scrivere il file ") + cName);
        return false;
    }
    return lAutoexec ? openDocument(cName) : true;
}

}  // namespace print
