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

QByteArray recordBytes(int number, const QByteArray& data) {
    return Bytes().u16(number).u16(int(data.size())).raw(data).data();
}

const QString kDateFormat = QStringLiteral("dd/mm/yyyy");

// The Windows code page of the texts (xlsText), so readers need not guess it.
constexpr int kCodePage = 1252;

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
    auto head = [this](int number, const QByteArray& data) {
        header_ += recordBytes(number, data);
    };
    head(0x0009, Bytes().u16(0x0005).u16(0x0010).data());           // BOF
    head(0x000D, Bytes().u16(autoCalc ? 1 : 0).data());             // CALCMODE
    head(0x000C, Bytes().u16(iterations ? iterations : 1).data());  // CALCCOUNT
    head(0x000F, Bytes().u16(1).data());                            // REFMODE
    head(0x0011, Bytes().u16(iterations ? 1 : 0).data());           // ITERATION
    head(0x0010, Bytes().f64(0.001).data());                        // DELTA
    head(0x000E, Bytes().u16(1).data());                            // PRECISION
    head(0x0022, Bytes().u16(0).data());                            // 1904
    head(0x0025, Bytes().u16(0x80FF).data());                       // DEFAULTROWHEIGHT
    head(0x0042, Bytes().u16(kCodePage).data());                    // CODEPAGE
    head(0x0031, fontRecord(XlsFont{}));                            // FONT
    for (std::size_t i = 0; i < 3; ++i)
        head(0x0031, fontRecord(i < gFonts.size() ? gFonts[i] : XlsFont{}));
    head(0x0040, Bytes().u16(0).data());                    // BACKUP
    head(0x001F, Bytes().u16(1).data());                    // FORMATCOUNT
    head(0x001E, formatRecord(QStringLiteral("General")));  // FORMAT
    for (const QString& f : gFormats) head(0x001E, formatRecord(f));
    // A date cell written without a format takes dd/mm/yyyy: the list's own entry, or one
    // more FORMAT after the list, written only when such a cell comes.
    const int listed = int(gFormats.indexOf(kDateFormat));
    dateFormatListed_ = listed >= 0;
    dateFormat_ = dateFormatListed_ ? listed + 1 : int(gFormats.size()) + 1;
    if (dateFormat_ > 63) dateFormat_ = 0;
    xfIndex(0, 0, 0);  // the plain cell's XF comes first
}

TFileXLS::~TFileXLS() {
    if (ended_ || !file_.isOpen()) return;
    // Never ended: what was to fill it failed half-way (a damaged index met by the walk over
    // the rows). The file holds nothing yet, and an empty file no spreadsheet can read is not
    // left in the folder for the user to find.
    file_.close();
    file_.remove();
}

void TFileXLS::record(int number, const QByteArray& data) {
    if (!file_.isOpen() || ended_) return;
    body_ += recordBytes(number, data);
}

int TFileXLS::xfIndex(int protection, int fontAndFormat, int style) {
    const quint32 key = quint32(protection) << 16 | quint32(fontAndFormat) << 8 | quint32(style);
    auto it = std::find(xf_.begin(), xf_.end(), key);
    if (it != xf_.end()) return int(it - xf_.begin());
    xf_.push_back(key);
    return int(xf_.size()) - 1;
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
    const int protection = (hidden ? 0x80 : 0) | (locked ? 0x40 : 0);
    const int attr3 = (shaded ? 0x80 : 0) | (border & 0x78) | (align & 0x07);
    const int xf = xfIndex(protection, fontBits | formatBits, attr3);
    // The cell holds six bits of the XF index; 63 says an IXFE record before it names it.
    if (xf >= 63) record(0x0044, Bytes().u16(xf).data());  // IXFE
    record(number, Bytes()
                       .u16(row - 1)
                       .u16(col - 1)
                       .u8(protection | std::min(xf, 63))
                       .u8(fontBits | formatBits)
                       .u8(attr3)
                       .raw(value)
                       .data());
}

void TFileXLS::Say(int row, int col, const rt::Value& value, bool hidden, bool locked, int font,
                   int format, bool shaded, int border, int align) {
    // Cells outside the sheet cannot be written. A sheet of this format has 16384 rows:
    // readers refuse or cut a file with more, so the rows beyond are left out and the
    // user is told at the end.
    if (row < 1 || col < 1 || col > 256) return;
    if (row > kXlsMaxRows) {
        rowsLeftOut_ = true;
        return;
    }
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
            if (format == 0 && dateFormat_ > 0) {
                format = dateFormat_;
                dateFormatUsed_ = true;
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
    ended_ = true;
    QByteArray all = header_;
    if (dateFormatUsed_ && !dateFormatListed_)
        all += recordBytes(0x001E, formatRecord(kDateFormat));  // FORMAT
    for (quint32 key : xf_) {
        // XF: font index, a byte not used, format and protection, alignment and borders.
        const int fontAndFormat = int(key >> 8) & 0xFF;
        all += recordBytes(0x0043, Bytes()
                                       .u8(fontAndFormat >> 6)
                                       .u8(0)
                                       .u8((fontAndFormat & 0x3F) | int(key >> 16))
                                       .u8(int(key) & 0xFF)
                                       .data());
    }
    all += body_;
    header_.clear();
    body_.clear();
    if (file_.write(all) != all.size() || !file_.flush()) failed_ = true;
    file_.close();
    if (failed_) {
        // A full disk leaves a file no spreadsheet can read: say so, and open nothing.
        rt::ui().alert(QStringLiteral("Impossibile scrivere il file ") + cName);
        return false;
    }
    if (rowsLeftOut_)
        rt::ui().alert(QStringLiteral("Il file ") + cName +
                       QStringLiteral(" contiene solo le prime %1 righe: il formato del foglio "
                                      "non ne ammette di piu'.")
                           .arg(kXlsMaxRows));
    return lAutoexec ? openDocument(cName) : true;
}

}  // namespace print
