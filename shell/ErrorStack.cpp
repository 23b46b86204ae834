#include "shell/ErrorStack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <map>
#include <memory>

namespace shell {

namespace {

constexpr int kMaxLevels = 72;

QString demangle(const char* name) {
    if (!name || !*name) return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? QString::fromUtf8(out.get()) : QString::fromUtf8(name);
}

// A position-independent object is looked up by its offset from the load address, a fixed
// executable by the absolute address.
bool isPositionIndependent(const QString& path) {
    static QHash<QString, bool> cache;
    if (auto it = cache.find(path); it != cache.end()) return it.value();
    bool pie = true;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(18);
        if (head.size() == 18 && head.startsWith("\x7f"
                                                 "ELF"))
            pie = quint8(head[16]) == 3;
    }
    cache.insert(path, pie);
    return pie;
}

// Frames already named, by address: the same calls fail again and naming them is slow.
QHash<const void*, CallFrame>& knownFrames() {
    static QHash<const void*, CallFrame> cache;
    return cache;
}

// "ns::Class::method(int) const" → "ns::Class::method": the report names calls, not their
// signatures.
QString withoutParameters(QString name) {
    name = name.trimmed();
    for (const char* q : {" const", " volatile", " &&", " &"})
        if (name.endsWith(QLatin1String(q))) name.chop(int(qstrlen(q)));
    if (!name.endsWith(u')')) return name;
    int depth = 0;
    for (int i = name.size() - 1; i >= 0; --i) {
        if (name[i] == u')') ++depth;
        if (name[i] == u'(' && --depth == 0) return i > 0 ? name.left(i) : name;
    }
    return name;
}

int& namingWait() {
    static int msecs = 10000;
    return msecs;
}

struct Pending {
    size_t index;
    quintptr address;
};

// Runs addr2line over one object for a batch of addresses (argument list, no shell); false when
// it did not finish in time.
bool resolveWithAddr2line(const QString& tool, const QString& object,
                          const std::vector<Pending>& items, std::vector<CallFrame>& frames) {
    QStringList args{QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"), object};
    for (const auto& p : items) args << QStringLiteral("0x") + QString::number(p.address, 16);
    QProcess proc;
    proc.start(tool, args);
    if (!proc.waitForFinished(namingWait())) {
        proc.kill();
        proc.waitForFinished(1000);
        return false;
    }
    const QStringList lines =
        QString::fromUtf8(proc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (size_t i = 0; i < items.size() && int(2 * i + 1) < lines.size(); ++i) {
        CallFrame& f = frames[items[i].index];
        const QString fn = lines[int(2 * i)].trimmed();
        const QString where = lines[int(2 * i + 1)].trimmed();
        if (fn != QLatin1String("??")) f.function = withoutParameters(fn);
        const int colon = where.lastIndexOf(u':');
        const QString file = colon > 0 ? where.left(colon) : where;
        const QString num = where.mid(colon + 1).section(u' ', 0, 0);
        // Without line tables (a build without debug information) the tool still knows the
        // source file from the symbol table but not the line ("file.cpp:?"): the frame then
        // keeps its object's name, and the function's name is what the report gives.
        bool known = false;
        const int line = num.toInt(&known);
        if (!file.isEmpty() && file != QLatin1String("??") && known && line > 0) {
            f.module = QFileInfo(file).fileName();
            f.line = line;
        }
    }
    return true;
}

}  // namespace

std::vector<CallFrame> describeCallStack(const std::vector<const void*>& stack) {
    std::vector<CallFrame> frames;
    std::map<QString, std::vector<Pending>> byObject;
    std::vector<const void*> unknown;
    for (const void* addr : stack) {
        if (int(frames.size()) >= kMaxLevels) break;
        if (auto it = knownFrames().find(addr); it != knownFrames().end()) {
            frames.push_back(it.value());
            unknown.push_back(nullptr);
            continue;
        }
        unknown.push_back(addr);
        CallFrame frame;
        frame.function = QStringLiteral("??");
        Dl_info info{};
        if (dladdr(addr, &info) && info.dli_fname) {
            QString object = QString::fromLocal8Bit(info.dli_fname);
            // The program itself may be named as it was started, relative to a folder
            // that is no longer the current one.
            if (!QFileInfo(object).isAbsolute())
                object = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
            frame.module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
            if (info.dli_sname) frame.function = withoutParameters(demangle(info.dli_sname));
            // The return address points after the call; one byte back lies inside it.
            quintptr a = reinterpret_cast<quintptr>(addr) - 1;
            if (isPositionIndependent(object)) a -= reinterpret_cast<quintptr>(info.dli_fbase);
            byObject[object].push_back({frames.size(), a});
        }
        frames.push_back(frame);
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
    if (!tool.isEmpty())
        for (const auto& [object, items] : byObject)
            if (!resolveWithAddr2line(tool, object, items, frames))
                // Named another time, when the tool may be quicker: not kept unnamed.
                for (const Pending& p : items) unknown[p.index] = nullptr;
    for (size_t i = 0; i < frames.size(); ++i)
        if (unknown[i]) knownFrames().insert(unknown[i], frames[i]);
    return frames;
}

void setNamingWait(int msecs) {
    namingWait() = msecs;
}

QStringList calledFromLines(const std::vector<CallFrame>& frames) {
    QStringList out;
    for (const auto& f : frames)
        out << QStringLiteral("   Called from: %1 => %2(%3)").arg(f.module, f.function).arg(f.line);
    return out;
}

}  // namespace shell
