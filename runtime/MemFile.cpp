#include "runtime/MemFile.h"

#include <QFile>
#include <QSaveFile>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

#include "runtime/Cp850.h"
#include "runtime/Failure.h"

namespace rt {

namespace {

constexpr std::size_t kHeader = 32;
constexpr std::size_t kNameBytes = 10;
constexpr unsigned char kEndByte = 0x1A;
constexpr unsigned char kFlag = 0x80;  // type letters are stored with the high bit set
// Beyond 31-12-9999 a stored day number is not a date the program can show.
constexpr double kLastJdn = 5373484;
// Whole numbers are written with this integer width, as the format has always had it.
constexpr int kIntWidth = 10;

[[noreturn]] void fail(ErrorInfo::Kind kind, const QString& text, const QString& fileName,
                       const QString& operation) {
    ErrorInfo info;
    info.kind = kind;
    info.subsystem = QStringLiteral("MEM");
    info.description = text;
    info.fileName = fileName;
    info.operation = operation;
    throw Failure(info);
}

[[noreturn]] void cutShort(const QString& name, const QString& fileName) {
    fail(ErrorInfo::Kind::ReadError, QStringLiteral("Restore failed for: '%1'").arg(name), fileName,
         QStringLiteral("RESTORE"));
}

double readDouble(std::string_view b) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(b[i]);
    return std::bit_cast<double>(bits);
}

std::string doubleBytes(double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

// Beyond what the exact decimal holds a stored number is damage: it reads as 0 (as a NaN
// does) and is written back as it was while nobody changes it.
constexpr double kLargestNumber = 1e25;

Value numberFromDouble(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= kLargestNumber) return Value(Decimal());
    return Value(Decimal::fromDouble(v));
}

Value dateFromDouble(double jdn) {
    if (!std::isfinite(jdn) || jdn < 1 || jdn > kLastJdn) return Value(Date());
    return Value(Date::fromJdn(static_cast<long>(jdn)));
}

// How many bytes of data follow a header of this type, -1 for a type outside the format.
long dataLength(unsigned char type, unsigned char b16, unsigned char b17) {
    switch (type) {
        case 'C' | kFlag:
            return b16 | (b17 << 8);
        case 'N' | kFlag:
        case 'D' | kFlag:
        case 'T' | kFlag:
            return 8;
        case 'L' | kFlag:
            return 1;
        default:
            return -1;
    }
}

Value decode(char type, std::string_view data) {
    switch (type) {
        case 'C':
            return Value(fromCp850(data.substr(0, data.empty() ? 0 : data.size() - 1)));
        case 'N':
            return numberFromDouble(readDouble(data));
        case 'D':
            return dateFromDouble(readDouble(data));
        case 'L':
            return Value(data[0] != 0);
        default:
            return Value();  // date-time: carried as stored
    }
}

// The name in a record's header: up to ten characters, ended by a zero byte when shorter.
QString recordName(std::string_view header) {
    std::string_view raw = header.substr(0, kNameBytes);
    return fromCp850(raw.substr(0, std::min(raw.find('\0'), raw.size())));
}

struct Record {
    char type = 0;
    unsigned char b16 = 0, b17 = 0;
    std::string data;
};

void numberFormat(Decimal d, Record& r) {
    int decimals = d.decimals();
    std::string whole = d.trunc(0).toString();
    int width = std::max<int>(kIntWidth, static_cast<int>(whole.size()));
    r.b16 = static_cast<unsigned char>(width + (decimals > 0 ? decimals + 1 : 0));
    r.b17 = static_cast<unsigned char>(decimals);
}

// The record of a value set by the program; false when the format cannot hold it.
bool recordOf(const Value& v, Record& r) {
    switch (v.type()) {
        case Value::Type::Text: {
            if (v.text().size() > kMemMaxText) return false;
            r.type = 'C';
            r.data = toCp850(v.text());
            r.data.push_back('\0');
            r.b16 = static_cast<unsigned char>(r.data.size() & 0xFF);
            r.b17 = static_cast<unsigned char>(r.data.size() >> 8);
            return true;
        }
        case Value::Type::Number:
            r.type = 'N';
            numberFormat(v.number(), r);
            r.data = doubleBytes(v.number().toDouble());
            return true;
        case Value::Type::Date:
            r.type = 'D';
            r.b16 = 1;
            r.data = doubleBytes(static_cast<double>(v.date().jdn()));
            return true;
        case Value::Type::Logical:
            r.type = 'L';
            r.b16 = 1;
            r.data.assign(1, v.logical() ? '\1' : '\0');
            return true;
        case Value::Type::Empty:
            return false;
    }
    return false;
}

bool storedRecord(const MemVar& var, Record& r) {
    r.type = var.storedType();
    r.b16 = var.storedLength();
    r.b17 = var.storedDecimals();
    r.data = var.storedData();
    return r.type != 'C' || static_cast<long>(r.data.size()) - 1 <= kMemMaxText;
}

void appendRecord(std::string& out, const QString& name, const Record& r) {
    std::string header(kHeader, '\0');
    std::string n = toCp850(name.left(static_cast<int>(kNameBytes)));
    std::memcpy(header.data(), n.data(), n.size());
    header[11] = static_cast<char>(static_cast<unsigned char>(r.type) | kFlag);
    header[16] = static_cast<char>(r.b16);
    header[17] = static_cast<char>(r.b17);
    out += header;
    out += r.data;
}

}  // namespace

MemVar::MemVar(const QString& name, const Value& value)
    : name_(MemVars::key(name)), value_(value) {}

MemVar MemVar::fromRecord(const QString& name, char type, unsigned char b16, unsigned char b17,
                          std::string data, const Value& value) {
    MemVar v(name, value);
    v.storedType_ = type;
    v.stored16_ = b16;
    v.stored17_ = b17;
    v.storedData_ = std::move(data);
    return v;
}

QString MemVars::key(const QString& name) {
    return name.left(static_cast<int>(kNameBytes)).toUpper();
}

void MemVars::set(const QString& name, const Value& value) {
    QString k = key(name);
    vars_[k] = MemVar(k, value);
}

void MemVars::put(const MemVar& var) {
    vars_[key(var.name())] = var;
}

void MemVars::remove(const QString& name) {
    vars_.erase(key(name));
}

bool MemVars::contains(const QString& name) const {
    return vars_.count(key(name)) > 0;
}

const MemVar* MemVars::find(const QString& name) const {
    auto it = vars_.find(key(name));
    return it == vars_.end() ? nullptr : &it->second;
}

Value MemVars::value(const QString& name) const {
    const MemVar* v = find(name);
    return v ? v->value() : Value();
}

MemVars parseMem(std::string_view bytes, const QString& fileName) {
    MemVars vars;
    std::size_t pos = 0;
    // The end byte alone is shorter than a header and ends the loop.
    while (bytes.size() - pos >= kHeader) {
        std::string_view h = bytes.substr(pos, kHeader);
        pos += kHeader;
        QString name = recordName(h);
        auto type = static_cast<unsigned char>(h[11]);
        auto b16 = static_cast<unsigned char>(h[16]);
        auto b17 = static_cast<unsigned char>(h[17]);
        long len = dataLength(type, b16, b17);
        if (len < 0) {
            fail(ErrorInfo::Kind::ReadError,
                 QStringLiteral("Restore failed, unsupported type: %1 for: '%2'")
                     .arg(type)
                     .arg(name),
                 fileName, QStringLiteral("RESTORE"));
        }
        if (bytes.size() - pos < static_cast<std::size_t>(len)) cutShort(name, fileName);
        std::string_view data = bytes.substr(pos, static_cast<std::size_t>(len));
        pos += static_cast<std::size_t>(len);
        char letter = static_cast<char>(type & ~kFlag);
        vars.put(
            MemVar::fromRecord(name, letter, b16, b17, std::string(data), decode(letter, data)));
    }
    return vars;
}

QString memFault(std::string_view bytes) {
    if (bytes.empty()) return QStringLiteral("il file è vuoto");
    std::set<QString> seen;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t left = bytes.size() - pos;
        if (left == 0) return QStringLiteral("manca il segno di fine file");
        if (static_cast<unsigned char>(bytes[pos]) == kEndByte)
            return left == 1 ? QString()
                             : QStringLiteral("ci sono dati dopo il segno di fine file");
        if (left < kHeader) return QStringLiteral("l'ultimo dato è troncato");
        std::string_view h = bytes.substr(pos, kHeader);
        const QString name = MemVars::key(recordName(h));
        const long len =
            dataLength(static_cast<unsigned char>(h[11]), static_cast<unsigned char>(h[16]),
                       static_cast<unsigned char>(h[17]));
        if (len < 0) return QStringLiteral("il dato %1 è di un tipo sconosciuto").arg(name);
        if (left - kHeader < static_cast<std::size_t>(len))
            return QStringLiteral("il dato %1 è troncato").arg(name);
        if (!seen.insert(name).second)
            return QStringLiteral("il dato %1 compare due volte").arg(name);
        pos += kHeader + static_cast<std::size_t>(len);
    }
}

std::string encodeMem(const MemVars& vars, const QString& prefix) {
    std::string out;
    QString p = prefix.toUpper();
    for (const auto& [name, var] : vars) {
        if (name.isEmpty() || !name.startsWith(p)) continue;
        Record r;
        bool ok = var.storedType() ? storedRecord(var, r) : recordOf(var.value(), r);
        if (ok) appendRecord(out, name, r);
    }
    out.push_back(static_cast<char>(kEndByte));
    return out;
}

std::optional<MemVars> loadMem(const QString& path) {
    QFile f(path);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) {
        fail(ErrorInfo::Kind::OpenError, QStringLiteral("Impossibile aprire il file %1").arg(path),
             path, QStringLiteral("RESTORE"));
    }
    QByteArray all = f.readAll();
    return parseMem(std::string_view(all.constData(), static_cast<std::size_t>(all.size())), path);
}

void saveMem(const QString& path, const MemVars& vars, const QString& prefix) {
    std::string bytes = encodeMem(vars, prefix);
    QSaveFile f(path);
    bool ok =
        f.open(QIODevice::WriteOnly) && f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                            static_cast<qint64>(bytes.size());
    if (!ok) f.cancelWriting();
    if (!f.commit() || !ok) {
        fail(ErrorInfo::Kind::WriteError,
             QStringLiteral("Impossibile scrivere il file %1").arg(path), path,
             QStringLiteral("SAVE"));
    }
}

}  // namespace rt
