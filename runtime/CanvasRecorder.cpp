#include "runtime/CanvasRecorder.h"

#include <QDataStream>
#include <QFile>
#include <QtEndian>
#include <algorithm>

#include "runtime/Text.h"

namespace rt {

// ---- RecordedPage ----------------------------------------------------------------------

std::vector<const TextCall*> RecordedPage::texts() const {
    std::vector<const TextCall*> out;
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Text) out.push_back(&op.text);
    return out;
}

std::vector<const TextCall*> RecordedPage::textsAtRow(int row) const {
    std::vector<const TextCall*> out;
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Text && op.text.row == row) out.push_back(&op.text);
    std::stable_sort(out.begin(), out.end(),
                     [](const TextCall* a, const TextCall* b) { return a->col < b->col; });
    return out;
}

const TextCall* RecordedPage::findText(const QString& text) const {
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Text && rtrim(op.text.text) == rtrim(text)) return &op.text;
    return nullptr;
}

const TextCall* RecordedPage::findTextContaining(const QString& part) const {
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Text && op.text.text.contains(part)) return &op.text;
    return nullptr;
}

QString RecordedPage::dump() const {
    QStringList lines;
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Text)
            lines << QStringLiteral("%1,%2 [%3] %4")
                         .arg(op.text.row)
                         .arg(op.text.col)
                         .arg(op.text.width)
                         .arg(op.text.text);
    return lines.join(QLatin1Char('\n'));
}

int RecordedPage::count(DrawOp::Kind kind) const {
    return int(std::count_if(ops.begin(), ops.end(),
                             [kind](const DrawOp& op) { return op.kind == kind; }));
}

// ---- CanvasRecorder --------------------------------------------------------------------

CanvasRecorder::CanvasRecorder(DeviceMetrics metrics, Canvas* measureWith)
    : metrics_(metrics), measure_(measureWith) {}

bool CanvasRecorder::startDoc(const QString& documentName) {
    jobs_ << documentName;
    return true;
}

void CanvasRecorder::startPage() {
    pages_.emplace_back();
}

RecordedPage& CanvasRecorder::current() {
    if (pages_.empty()) pages_.emplace_back();
    return pages_.back();
}

void CanvasRecorder::text(const TextCall& call) {
    DrawOp op;
    op.kind = DrawOp::Text;
    op.text = call;
    add(std::move(op));
}

void CanvasRecorder::line(int top, int left, int bottom, int right, const Pen& pen) {
    DrawOp op;
    op.kind = DrawOp::Line;
    op.top = top, op.left = left, op.bottom = bottom, op.right = right;
    op.pen = pen;
    add(std::move(op));
}

void CanvasRecorder::box(int top, int left, int bottom, int right, const Pen& pen) {
    DrawOp op;
    op.kind = DrawOp::Box;
    op.top = top, op.left = left, op.bottom = bottom, op.right = right;
    op.pen = pen;
    add(std::move(op));
}

void CanvasRecorder::roundBox(int top, int left, int bottom, int right, int cornerWidth,
                              int cornerHeight, const Pen& pen, std::optional<ColorRef> brush) {
    DrawOp op;
    op.kind = DrawOp::RoundBox;
    op.top = top, op.left = left, op.bottom = bottom, op.right = right;
    op.cornerWidth = cornerWidth, op.cornerHeight = cornerHeight;
    op.pen = pen;
    op.brush = brush;
    add(std::move(op));
}

void CanvasRecorder::fillRect(int top, int left, int bottom, int right, ColorRef brush) {
    DrawOp op;
    op.kind = DrawOp::FillRect;
    op.top = top, op.left = left, op.bottom = bottom, op.right = right;
    op.brush = brush;
    add(std::move(op));
}

void CanvasRecorder::bitmap(int row, int col, int width, int height, const QString& source,
                            int rasterOp) {
    DrawOp op;
    op.kind = DrawOp::Bitmap;
    op.top = row, op.left = col, op.bottom = row + height, op.right = col + width;
    op.source = source;
    op.rasterOp = rasterOp;
    add(std::move(op));
}

bool CanvasRecorder::metafile(const QString& file, int top, int left, int bottom, int right) {
    if (!QFile::exists(file)) return false;
    DrawOp op;
    op.kind = DrawOp::Metafile;
    op.top = top, op.left = left, op.bottom = bottom, op.right = right;
    op.source = file;
    add(std::move(op));
    return true;
}

int CanvasRecorder::textWidth(const QString& text, const Font& font) {
    return measure_ ? measure_->textWidth(text, font)
                    : approxTextWidth(text, font, metrics_.logPixelY);
}

int CanvasRecorder::textHeight(const Font& font) {
    return measure_ ? measure_->textHeight(font) : approxTextHeight(font, metrics_.logPixelY);
}

void playPage(const RecordedPage& page, Canvas& target) {
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
            case DrawOp::Text:
                target.text(op.text);
                break;
            case DrawOp::Line:
                target.line(op.top, op.left, op.bottom, op.right, op.pen);
                break;
            case DrawOp::Box:
                target.box(op.top, op.left, op.bottom, op.right, op.pen);
                break;
            case DrawOp::RoundBox:
                target.roundBox(op.top, op.left, op.bottom, op.right, op.cornerWidth,
                                op.cornerHeight, op.pen, op.brush);
                break;
            case DrawOp::FillRect:
                target.fillRect(op.top, op.left, op.bottom, op.right, op.brush.value_or(kWhite));
                break;
            case DrawOp::Bitmap:
                target.bitmap(op.top, op.left, op.right - op.left, op.bottom - op.top, op.source,
                              op.rasterOp);
                break;
            case DrawOp::Metafile:
                target.metafile(op.source, op.top, op.left, op.bottom, op.right);
                break;
        }
    }
}

// ---- page files ------------------------------------------------------------------------

namespace {

constexpr quint32 kMagic = 0x51504746;  // "QPGF"
constexpr quint16 kVersion = 1;
// Every op takes at least this many bytes on disk: a count beyond size / kMinOpBytes is
// damage, not a page.
constexpr qint64 kMinOpBytes = 8;

void readFont(QDataStream& s, Font& f) {
    qint32 h, w, wt, cs;
    s >> f.face >> h >> w >> wt >> f.italic >> f.underline >> f.strikeOut >> cs;
    f.height = h, f.width = w, f.weight = wt, f.charSet = cs;
}

void readPen(QDataStream& s, Pen& p) {
    qint32 w, st;
    quint32 c;
    s >> w >> c >> st;
    p.width = w, p.color = c;
    p.style = (st >= Pen::Solid && st <= Pen::Null) ? Pen::Style(st) : Pen::Solid;
}

void readMetrics(QDataStream& s, DeviceMetrics& m) {
    int* fields[] = {&m.horzRes,   &m.vertRes,   &m.horzSize,   &m.vertSize,
                     &m.logPixelX, &m.logPixelY, &m.physWidth,  &m.physHeight,
                     &m.offsetX,   &m.offsetY,   &m.orientation};
    for (int* f : fields) {
        qint32 v;
        s >> v;
        *f = v;
    }
}

bool readOp(QDataStream& s, DrawOp& op) {
    quint8 kind;
    s >> kind;
    if (kind > DrawOp::Metafile) return false;
    op.kind = DrawOp::Kind(kind);
    if (op.kind == DrawOp::Text) {
        TextCall& t = op.text;
        qint32 row, col, width, align;
        quint32 color;
        s >> row >> col >> t.text;
        readFont(s, t.font);
        s >> width >> color >> t.opaque >> align;
        t.row = row, t.col = col, t.width = width, t.color = color, t.align = align;
        return s.status() == QDataStream::Ok;
    }
    qint32 v[6], rop;
    for (qint32& x : v) s >> x;
    op.top = v[0], op.left = v[1], op.bottom = v[2], op.right = v[3];
    op.cornerWidth = v[4], op.cornerHeight = v[5];
    readPen(s, op.pen);
    bool hasBrush;
    quint32 brush;
    s >> hasBrush >> brush >> op.source >> rop;
    op.brush = hasBrush ? std::optional<ColorRef>(brush) : std::nullopt;
    op.rasterOp = rop;
    return s.status() == QDataStream::Ok;
}

// A page file serialised in one buffer, in the layout QDataStream (Qt 6.0) gives it, so
// the files are what they always were: integers big-endian, a bool one byte, a text its
// length in bytes (0xFFFFFFFF for a null text) then UTF-16 big-endian.
class PageWriter {
  public:
    void reserve(qsizetype n) { b_.resize(n); }
    PageWriter& u8(quint8 v) {
        *room(1) = char(v);
        return *this;
    }
    PageWriter& u16(quint16 v) {
        qToBigEndian(v, room(2));
        return *this;
    }
    PageWriter& u32(quint32 v) {
        qToBigEndian(v, room(4));
        return *this;
    }
    PageWriter& i32(qint32 v) { return u32(quint32(v)); }
    PageWriter& flag(bool v) { return u8(v ? 1 : 0); }
    PageWriter& string(const QString& t) {
        if (t.isNull()) return u32(0xFFFFFFFF);
        u32(quint32(t.size()) * 2);
        qToBigEndian<char16_t>(t.utf16(), t.size(), room(t.size() * 2));
        return *this;
    }
    PageWriter& font(const Font& f) {
        string(f.face).i32(f.height).i32(f.width).i32(f.weight);
        return flag(f.italic).flag(f.underline).flag(f.strikeOut).i32(f.charSet);
    }
    PageWriter& pen(const Pen& p) { return i32(p.width).u32(p.color).i32(p.style); }
    PageWriter& op(const DrawOp& op) {
        u8(quint8(op.kind));
        if (op.kind == DrawOp::Text) {
            const TextCall& t = op.text;
            i32(t.row).i32(t.col).string(t.text).font(t.font);
            return i32(t.width).u32(t.color).flag(t.opaque).i32(t.align);
        }
        i32(op.top).i32(op.left).i32(op.bottom).i32(op.right);
        i32(op.cornerWidth).i32(op.cornerHeight).pen(op.pen);
        flag(op.brush.has_value()).u32(op.brush.value_or(0));
        return string(op.source).i32(op.rasterOp);
    }
    QByteArray take() {
        b_.truncate(used_);
        return std::move(b_);
    }

  private:
    // The next n bytes of the buffer, which grows by doubling.
    char* room(qsizetype n) {
        if (used_ + n > b_.size()) b_.resize(std::max(used_ + n, b_.size() * 2));
        char* at = b_.data() + used_;
        used_ += n;
        return at;
    }

    QByteArray b_;
    qsizetype used_ = 0;
};

bool readHeader(QDataStream& s, PageFile& out) {
    quint32 magic;
    quint16 version;
    s >> magic >> version;
    if (s.status() != QDataStream::Ok || magic != kMagic || version != kVersion) return false;
    s >> out.documentName;
    readMetrics(s, out.metrics);
    return s.status() == QDataStream::Ok;
}

}  // namespace

QByteArray pageFileBytes(const QString& documentName, const DeviceMetrics& metrics,
                         const RecordedPage& page) {
    PageWriter w;
    w.reserve(64 + documentName.size() * 2 + qsizetype(page.ops.size()) * 96);
    w.u32(kMagic).u16(kVersion).string(documentName);
    for (int v : {metrics.horzRes, metrics.vertRes, metrics.horzSize, metrics.vertSize,
                  metrics.logPixelX, metrics.logPixelY, metrics.physWidth, metrics.physHeight,
                  metrics.offsetX, metrics.offsetY, metrics.orientation})
        w.i32(v);
    w.u32(quint32(page.ops.size()));
    for (const DrawOp& op : page.ops) w.op(op);
    return w.take();
}

bool writePageFile(const QString& path, const PageFile& file) {
    // A temporary file of the preview: written plainly, without waiting for the disk.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;
    return writePageFile(f, file.documentName, file.metrics, file.page);
}

bool writePageFile(QFileDevice& out, const QString& documentName, const DeviceMetrics& metrics,
                   const RecordedPage& page) {
    const QByteArray bytes = pageFileBytes(documentName, metrics, page);
    const bool written = out.write(bytes) == bytes.size();
    out.close();
    return written && out.error() == QFile::NoError;
}

std::optional<PageFile> readPageFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_0);
    PageFile out;
    if (!readHeader(s, out)) return std::nullopt;
    quint32 n;
    s >> n;
    if (s.status() != QDataStream::Ok || qint64(n) > f.size() / kMinOpBytes) return std::nullopt;
    out.page.ops.resize(n);
    for (DrawOp& op : out.page.ops)
        if (!readOp(s, op)) return std::nullopt;
    return out;
}

std::optional<DeviceMetrics> readPageFileMetrics(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_0);
    PageFile out;
    if (!readHeader(s, out)) return std::nullopt;
    return out.metrics;
}

}  // namespace rt
