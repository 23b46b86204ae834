#include "runtime/WorkArea.h"

#include <QFile>
#include <array>
#include <exception>

#include "runtime/Cp850.h"
#include "runtime/Failure.h"
#include "xbase/Error.h"
#include "xbase/Expr.h"
#include "xbase/KeyCodec.h"
#include "xbase/Locks.h"

namespace rt {

namespace {

struct Areas {
    std::array<std::unique_ptr<WorkArea>, kWorkAreas + 1> slot;  // slot 0 unused
    int current = 1;
    bool netErr = false;
    std::chrono::milliseconds lockWait = xbase::locks::kShortWait;
};

Areas& areas() {
    static Areas a;
    return a;
}

// The error handler raises the network error condition through this hook.
const bool hookInstalled = [] {
    setNetworkErrorHook([] { areas().netErr = true; });
    return true;
}();

ErrorInfo engineError(const xbase::Error& e, ErrorInfo::Kind kind, const QString& operation) {
    ErrorInfo info;
    info.kind = kind;
    info.subsystem = QStringLiteral("DBFCDX");
    info.description = QString::fromUtf8(e.what());
    info.fileName = QString::fromStdString(e.file());
    info.operation = operation;
    // A damaged file gets the sub-code xBase table drivers give a corruption; the data layer
    // tells such failures by it (data::damagedFileFailure) to offer the rebuild of the table.
    if (e.kind() == xbase::Error::Kind::Damaged) info.subCode = 1012;
    info.osCode = e.sysErrno() ? dosErrorCode(e.sysErrno()) : 0;
    if (e.kind() == xbase::Error::Kind::Busy) info.osCode = OS_SHARING_VIOLATION;
    if (e.kind() == xbase::Error::Kind::Denied) info.osCode = OS_ACCESS_DENIED;
    return info;
}

// Runs an engine operation; its failures reach the error handler as Failure.
template <typename F>
auto guarded(const char* operation, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const xbase::Error& e) {
        auto kind = e.kind() == xbase::Error::Kind::Damaged ? ErrorInfo::Kind::ReadError
                                                            : ErrorInfo::Kind::WriteError;
        if (e.kind() == xbase::Error::Kind::Expression || e.kind() == xbase::Error::Kind::Usage)
            kind = ErrorInfo::Kind::Argument;
        throw Failure(engineError(e, kind, QString::fromLatin1(operation)));
    }
}

[[noreturn]] void argumentFailure(const QString& what, const QString& operation) {
    ErrorInfo info;
    info.kind = ErrorInfo::Kind::Argument;
    info.subsystem = QStringLiteral("BASE");
    info.description = what;
    info.operation = operation;
    throw Failure(info);
}

std::string localPath(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFile::encodeName(p).toStdString();
}

// The number as the engine's keys and filters read it from a field: through its text, so a
// decimal seeks exactly the key its stored text gives.
double keyNumber(const Decimal& d) {
    return xbase::parseNumber(d.toString());
}

}  // namespace

WorkArea::WorkArea(int number, QString alias, std::unique_ptr<xbase::Table> table)
    : number_(number), alias_(std::move(alias)), table_(std::move(table)) {
    static std::uint64_t opens = 0;
    generation_ = ++opens;
}

int WorkArea::fieldIndex(const QString& name) const {
    return table_->fieldIndex(name.trimmed().toUpper().toStdString());
}

QString WorkArea::fieldName(int i) const {
    return QString::fromStdString(table_->fields().at(i).name);
}

char WorkArea::fieldType(int i) const {
    return table_->fields().at(i).type;
}

Value WorkArea::get(int i) const {
    if (i < 0 || i >= table_->fieldCount())
        argumentFailure(QStringLiteral("Campo inesistente in ") + alias_,
                        QStringLiteral("FIELDGET"));
    const xbase::FieldInfo& f = table_->fields()[i];
    return guarded("FIELDGET", [&]() -> Value {
        switch (f.type) {
            case 'N':
            case 'F':
                return Decimal::parseOrZero(table_->fieldBytes(i));
            case 'I':
            case 'B':
            case 'Y':
                return Decimal::fromDouble(table_->fieldNumber(i));
            case 'D':
            case 'T':
                return Date::fromJdn(table_->fieldDate(i));
            case 'L':
                return table_->fieldLogical(i);
            case 'M':
                return fromCp850(table_->memo(i));
            default:
                return fromCp850(table_->fieldBytes(i));
        }
    });
}

Value WorkArea::get(const QString& name) const {
    int i = fieldIndex(name);
    if (i < 0)
        argumentFailure(QStringLiteral("Campo inesistente: ") + alias_ + "->" + name,
                        QStringLiteral("FIELDGET"));
    return get(i);
}

void WorkArea::put(int i, const Value& v) {
    if (i < 0 || i >= table_->fieldCount())
        argumentFailure(QStringLiteral("Campo inesistente in ") + alias_,
                        QStringLiteral("FIELDPUT"));
    if (table_->eof()) return;
    const xbase::FieldInfo& f = table_->fields()[i];
    const QString name = QString::fromStdString(f.name);
    auto mismatch = [&] {
        argumentFailure(QStringLiteral("Tipo di dato errato per il campo ") + name,
                        QStringLiteral("FIELDPUT"));
    };
    guarded("FIELDPUT", [&] {
        switch (f.type) {
            case 'N':
            case 'F':
                if (!v.isNumber() && !v.isEmpty()) mismatch();
                table_->setNumericText(i, v.number().toFixed(f.decimals));
                break;
            case 'D':
                if (!v.isDate() && !v.isEmpty()) mismatch();
                table_->setDate(i, static_cast<std::int32_t>(v.date().jdn()));
                break;
            case 'L':
                if (!v.isLogical() && !v.isEmpty()) mismatch();
                table_->setLogical(i, v.logical());
                break;
            case 'M':
                if (!v.isText() && !v.isEmpty()) mismatch();
                table_->setMemo(i, toCp850(v.text()));
                break;
            case 'C':
                if (!v.isText() && !v.isEmpty()) mismatch();
                table_->setFieldBytes(i, toCp850(v.text()));
                break;
            default:
                mismatch();
        }
    });
}

void WorkArea::put(const QString& name, const Value& v) {
    int i = fieldIndex(name);
    if (i < 0)
        argumentFailure(QStringLiteral("Campo inesistente: ") + alias_ + "->" + name,
                        QStringLiteral("FIELDPUT"));
    put(i, v);
}

void WorkArea::goTop() {
    guarded("DBGOTOP", [&] { table_->goTop(); });
}
void WorkArea::goBottom() {
    guarded("DBGOBOTTOM", [&] { table_->goBottom(); });
}
void WorkArea::goTo(std::uint32_t r) {
    guarded("DBGOTO", [&] { table_->goTo(r); });
}
void WorkArea::skip(long n) {
    guarded("DBSKIP", [&] { table_->skip(n); });
}

bool WorkArea::seek(const Value& key, bool soft) {
    return guarded("DBSEEK", [&] {
        switch (key.type()) {
            case Value::Type::Number:
                return table_->seekNumber(keyNumber(key.number()), soft);
            case Value::Type::Date:
                return table_->seekDate(static_cast<std::int32_t>(key.date().jdn()), soft);
            case Value::Type::Logical:
                return table_->seek(key.logical() ? "T" : "F", soft);
            default:
                return table_->seek(toCp850(key.text()), soft);
        }
    });
}

std::uint32_t WorkArea::lastRec() {
    return guarded("LASTREC", [&] { return table_->recordCount(); });
}

void WorkArea::deleteRow() {
    if (table_->eof()) return;
    guarded("DBDELETE", [&] { table_->deleteRow(); });
}

void WorkArea::recall() {
    if (table_->eof()) return;
    guarded("DBRECALL", [&] { table_->recall(); });
}

bool WorkArea::append() {
    setNetErr(false);
    try {
        table_->append();
        return true;
    } catch (const xbase::Error& e) {
        if (e.kind() != xbase::Error::Kind::Lock)
            throw Failure(engineError(e, ErrorInfo::Kind::WriteError, "DBAPPEND"));
        ErrorInfo info = engineError(e, ErrorInfo::Kind::AppendLock, QStringLiteral("DBAPPEND"));
        info.canDefault = true;
        setNetErr(true);  // the condition stands whatever the handler answers
        handleFailure(info);
        return false;
    }
}

bool WorkArea::lock() {
    return guarded("DBRLOCK", [&] { return table_->lockRow(); });
}
void WorkArea::unlock() {
    guarded("DBRUNLOCK", [&] { table_->unlock(); });
}
void WorkArea::commit() {
    guarded("DBCOMMIT", [&] { table_->commit(); });
}
void WorkArea::attachIndex() {
    guarded("DBSETINDEX", [&] { table_->attachIndex(); });
}
void WorkArea::selectTag(int n) {
    guarded("ORDSETFOCUS", [&] { table_->selectTag(n); });
}

void WorkArea::setFilter(const QString& condition) {
    guarded("DBSETFILTER", [&] { table_->setFilter(toCp850(condition)); });
}

void WorkArea::setFilter(std::function<bool(const WorkArea&)> predicate) {
    table_->setFilter([this, p = std::move(predicate)](const xbase::Table&) { return p(*this); });
}

void WorkArea::clearFilter() {
    table_->clearFilter();
}

void WorkArea::forEach(const std::function<void(WorkArea&)>& action) {
    for (goTop(); !eof(); skip()) action(*this);
}

void WorkArea::pack() {
    guarded("DBPACK", [&] { table_->pack(); });
}
void WorkArea::zap() {
    guarded("DBZAP", [&] { table_->zap(); });
}

QString filterLiteral(const QString& text) {
    // Quotes are plain ASCII in both encodings, so quoting the UTF-8 form keeps every other
    // character as it is.
    return QString::fromStdString(xbase::quoteLiteral(text.toStdString()));
}

// ---- the areas

void setEngineLockWait(std::chrono::milliseconds wait) {
    areas().lockWait = wait;
}

bool netErr() {
    return areas().netErr;
}
void setNetErr(bool on) {
    areas().netErr = on;
}

int freeArea() {
    for (int n = 1; n <= kWorkAreas; ++n)
        if (!areas().slot[n]) return n;
    return 0;
}

WorkArea* openArea(int number, const QString& path, const QString& alias, bool exclusive,
                   bool withIndex) {
    (void)hookInstalled;
    setNetErr(false);
    if (number < 1 || number > kWorkAreas)
        argumentFailure(QStringLiteral("Area di lavoro non valida"), QStringLiteral("DBUSEAREA"));
    closeArea(number);
    xbase::OpenOptions options;
    options.exclusive = exclusive;
    options.lockWait = areas().lockWait;
    options.withIndex = withIndex;
    for (;;) {
        try {
            auto table = xbase::Table::open(localPath(path), options);
            areas().slot[number] = std::make_unique<WorkArea>(number, alias, std::move(table));
            areas().current = number;
            return areas().slot[number].get();
        } catch (const xbase::Error& e) {
            ErrorInfo info =
                engineError(e, ErrorInfo::Kind::OpenError, QStringLiteral("DBUSEAREA"));
            info.canDefault = true;
            if (e.kind() == xbase::Error::Kind::Busy || e.kind() == xbase::Error::Kind::Denied) {
                // A table another workstation holds: the caller's retry box, never the error
                // dialog.
                setNetErr(true);
                handleFailure(info);
                return nullptr;
            }
            info.canRetry = true;
            if (handleFailure(info) != FailureChoice::Retry) return nullptr;
        }
    }
}

WorkArea* area(int number) {
    if (number < 1 || number > kWorkAreas) return nullptr;
    return areas().slot[number].get();
}

WorkArea* area(const QString& alias) {
    const QString wanted = alias.trimmed();
    for (int n = 1; n <= kWorkAreas; ++n) {
        WorkArea* a = areas().slot[n].get();
        if (a && a->alias().compare(wanted, Qt::CaseInsensitive) == 0) return a;
    }
    return nullptr;
}

WorkArea* currentArea() {
    return area(areas().current);
}
int currentAreaNumber() {
    return areas().current;
}

void selectArea(int number) {
    if (number >= 1 && number <= kWorkAreas) areas().current = number;
}

bool selectArea(const QString& alias) {
    WorkArea* a = area(alias);
    if (a) areas().current = a->number();
    return a != nullptr;
}

void closeArea(int number) {
    WorkArea* a = area(number);
    if (!a) return;
    std::unique_ptr<WorkArea> gone = std::move(areas().slot[number]);
    guarded("DBCLOSEAREA", [&] { gone->table().close(); });
}

bool closeArea(const QString& alias) {
    WorkArea* a = area(alias);
    if (!a) return false;
    closeArea(a->number());
    return true;
}

void closeAllAreas() {
    // Every area is closed even when one of them fails to write; the first failure is
    // reported after.
    std::exception_ptr first;
    for (int n = 1; n <= kWorkAreas; ++n) {
        try {
            closeArea(n);
        } catch (const Failure&) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

std::vector<WorkArea*> openAreas() {
    std::vector<WorkArea*> out;
    for (int n = 1; n <= kWorkAreas; ++n)
        if (areas().slot[n]) out.push_back(areas().slot[n].get());
    return out;
}

}  // namespace rt
