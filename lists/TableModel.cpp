#include "lists/TableModel.h"

#include "runtime/Cp850.h"
#include "runtime/Picture.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "xbase/Expr.h"
#include "xbase/KeyCodec.h"
#include "xbase/Table.h"

namespace lists {

TableListModel::TableListModel(QString alias, Columns columns, QString prefix)
    : alias_(std::move(alias)), columns_(std::move(columns)), prefix_(std::move(prefix)) {
    rt::WorkArea* a = area();
    for (const XBRW_COLDEF& col : columns_) {
        const int f = a ? a->table().fieldIndex(rt::toCp850(col.field)) : -1;
        fields_.push_back(f);
        if (f < 0) {
            samples_ << QString();
            codes_.push_back(0);
            continue;
        }
        const auto& def = a->table().fields()[static_cast<std::size_t>(f)];
        samples_ << cellSample(def.type, static_cast<int>(def.width), def.decimals, col.field,
                               prefix_, col.picture);
        // A picture's template may add characters to the code as stored.
        const int shown = static_cast<int>(
            rt::transform(rt::Value(QString(def.width, QLatin1Char('X'))), col.picture).size());
        codes_.push_back(def.type == 'C' ? cellCodeLength(def.type, std::max<int>(def.width, shown))
                                         : 0);
    }
}

rt::WorkArea* TableListModel::area() const {
    return rt::area(alias_);
}

rt::ListColumn TableListModel::column(int c) const {
    if (c < 0 || c >= columnCount()) return {};
    const XBRW_COLDEF& d = columns_[static_cast<std::size_t>(c)];
    rt::ListColumn column{d.header, d.width, d.right ? rt::CellAlign::Right : rt::CellAlign::Left,
                          d.order};
    column.sample = samples_.value(c);
    column.codeLength =
        c < static_cast<int>(codes_.size()) ? codes_[static_cast<std::size_t>(c)] : 0;
    return column;
}

rt::Value TableListModel::value(int c) const {
    rt::WorkArea* a = area();
    if (!a || a->eof() || c < 0 || c >= columnCount()) return {};
    int f = fields_[static_cast<std::size_t>(c)];
    return f < 0 ? rt::Value() : a->get(f);
}

QString TableListModel::cell(int c) const {
    rt::WorkArea* a = area();
    if (!a || a->eof() || c < 0 || c >= columnCount()) return {};
    int f = fields_[static_cast<std::size_t>(c)];
    if (f < 0) return {};
    const XBRW_COLDEF& d = columns_[static_cast<std::size_t>(c)];
    int decimals = a->table().fields()[static_cast<std::size_t>(f)].decimals;
    return cellText(a->get(f), d.field, prefix_, d.picture, decimals);
}

bool TableListModel::atEnd() const {
    rt::WorkArea* a = area();
    return !a || a->eof();
}

void TableListModel::goTop() {
    if (rt::WorkArea* a = area()) a->goTop();
}

void TableListModel::goBottom() {
    if (rt::WorkArea* a = area()) a->goBottom();
}

long TableListModel::skip(long n) {
    rt::WorkArea* a = area();
    if (!a) return 0;
    long moved = 0;
    if (n > 0) {
        if (a->eof()) return 0;
        while (moved < n) {
            a->skip(1);
            if (a->eof()) {
                a->skip(-1);
                break;
            }
            ++moved;
        }
    } else if (n < 0) {
        if (a->eof()) {
            // Past the last row (a search that found nothing): the last row is one back.
            a->goBottom();
            if (a->eof()) return 0;
            --moved;
        }
        while (moved > n) {
            a->skip(-1);
            if (a->bof()) break;
            --moved;
        }
    }
    return moved;
}

rt::ListModel::Bookmark TableListModel::bookmark() const {
    rt::WorkArea* a = area();
    return a && !a->eof() ? a->recno() : 0;
}

bool TableListModel::goTo(Bookmark b) {
    rt::WorkArea* a = area();
    if (!a) return false;
    a->goTo(static_cast<std::uint32_t>(b));
    // One step on and one back puts the cursor on the row when it is still visible, and on
    // a visible neighbour when it was deleted or filtered out meanwhile.
    a->skip(1);
    if (a->eof()) {
        a->goBottom();
    } else {
        a->skip(-1);
    }
    return !a->eof() && a->recno() == b;
}

void TableListModel::setOrder(int order) {
    if (rt::WorkArea* a = area()) {
        if (order >= 0 && order <= a->table().tagCount()) a->selectTag(order);
    }
}

int TableListModel::order() const {
    rt::WorkArea* a = area();
    return a ? a->selectedTag() : 0;
}

void TableListModel::reload() {
    rt::WorkArea* a = area();
    if (!a || a->eof()) return;
    goTo(a->recno());
}

std::optional<double> TableListModel::position() const {
    rt::WorkArea* a = area();
    if (!a || a->eof() || a->selectedTag() != 0) return std::nullopt;
    std::uint32_t last = a->lastRec();
    if (last < 2) return 0.0;
    return static_cast<double>(a->recno() - 1) / static_cast<double>(last - 1);
}

// ---- table operations ------------------------------------------------------------------

namespace {

struct CompiledTest {
    int field = -1;
    FieldTest::Kind kind;
    std::string text;  // code page 850, trimmed as the test compares it
    rt::Decimal number;
    long date = 0;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool holds(const xbase::Table& t, const CompiledTest& test) {
    if (test.field < 0) return false;
    switch (test.kind) {
        case FieldTest::Kind::TrimmedEquals:
            return trimmed(t.fieldBytes(test.field)) == test.text;
        case FieldTest::Kind::StartsWith:
            return t.fieldBytes(test.field).substr(0, test.text.size()) == test.text;
        case FieldTest::Kind::NumberEquals:
            return rt::Decimal::parseOrZero(t.fieldBytes(test.field)) == test.number;
        case FieldTest::Kind::DateEquals:
            return t.fieldDate(test.field) == test.date;
        case FieldTest::Kind::Contains:
            return t.fieldBytes(test.field).find(test.text) != std::string_view::npos;
    }
    return false;
}

// The key range of the period on its tag, when the tag's key begins with the period's date
// field (DTOS(field) on a character tag, the field alone on a date tag); else none, and the
// condition alone keeps the period.
void applyPeriodKeys(xbase::Table& t, const PeriodKeys& period) {
    t.clearScope();
    const int tag = period.tag;
    if (tag < 1 || tag > t.tagCount() || !t.tagError(tag).empty()) return;
    const xbase::CdxTagInfo& info = t.tagInfo(tag);
    if (info.descending) return;
    QString key = QString::fromStdString(info.keyExpr).toUpper();
    key.remove(QLatin1Char(' '));
    const QString field = period.field.toUpper();
    const QString dtos = QStringLiteral("DTOS(") + field + QLatin1Char(')');
    const int f = t.fieldIndex(rt::toCp850(field));
    if (key == field && f >= 0 && t.fields()[static_cast<std::size_t>(f)].type == 'D') {
        t.setScope(tag, xbase::numberKey(static_cast<double>(period.from.jdn())),
                   xbase::numberKey(static_cast<double>(period.to.jdn())));
    } else if (key == dtos || key.startsWith(dtos + QLatin1Char('+')) ||
               key.startsWith(dtos + QLatin1Char('-'))) {
        t.setScope(tag, period.from.dtos(), period.to.dtos());
    }
}

}  // namespace

void applyFilter(const QString& alias, const RowFilter& filter) {
    rt::WorkArea* a = rt::area(alias);
    if (!a) return;
    applyPeriodKeys(a->table(), filter.period);
    if (filter.empty()) {
        a->clearFilter();
        return;
    }
    std::shared_ptr<xbase::Expression> condition;
    if (!rt::isBlank(filter.condition))
        condition =
            std::make_shared<xbase::Expression>(a->table().compile(rt::toCp850(filter.condition)));
    std::vector<CompiledTest> tests;
    for (const FieldTest& f : filter.tests) {
        CompiledTest c;
        c.field = a->table().fieldIndex(rt::toCp850(f.field));
        c.kind = f.kind;
        std::string text = rt::toCp850(f.text);
        const bool trim =
            f.kind == FieldTest::Kind::TrimmedEquals || f.kind == FieldTest::Kind::Contains;
        c.text = trim ? std::string(trimmed(text)) : text;
        c.number = f.number;
        c.date = f.date.jdn();
        tests.push_back(std::move(c));
    }
    a->setFilter([condition, tests](const rt::WorkArea& w) {
        const xbase::Table& t = w.table();
        for (const CompiledTest& c : tests)
            if (!holds(t, c)) return false;
        return !condition || condition->test(t.rowView());
    });
}

char fieldType(const QString& alias, const QString& field) {
    rt::WorkArea* a = rt::area(alias);
    if (!a) return 0;
    int i = a->table().fieldIndex(rt::toCp850(field));
    return i < 0 ? 0 : a->table().fields()[static_cast<std::size_t>(i)].type;
}

int fieldLength(const QString& alias, const QString& field) {
    rt::WorkArea* a = rt::area(alias);
    if (!a) return 0;
    int i = a->table().fieldIndex(rt::toCp850(field));
    return i < 0 ? 0 : static_cast<int>(a->table().fields()[static_cast<std::size_t>(i)].width);
}

namespace {

std::optional<xbase::Expression> tagExpression(rt::WorkArea& a, int tag) {
    xbase::Table& t = a.table();
    if (tag < 1 || tag > t.tagCount() || !t.tagError(tag).empty()) return std::nullopt;
    return t.compile(t.tagInfo(tag).keyExpr);
}

}  // namespace

rt::Value tagKey(const QString& alias, int tag) {
    rt::WorkArea* a = rt::area(alias);
    if (!a || a->eof()) return {};
    auto expr = tagExpression(*a, tag);
    if (!expr) return {};
    const xbase::ExprValue& v = expr->evaluate(a->table().rowView());
    switch (v.type) {
        case xbase::ExprType::Character:
            return rt::fromCp850(v.text);
        case xbase::ExprType::Numeric:
            return rt::Decimal::fromDouble(v.number);
        case xbase::ExprType::Date:
            return rt::Date::fromJdn(v.date);
        case xbase::ExprType::Logical:
            return v.logical;
    }
    return {};
}

bool characterTag(const QString& alias, int tag) {
    rt::WorkArea* a = rt::area(alias);
    if (!a) return false;
    auto expr = tagExpression(*a, tag);
    return expr && expr->type() == xbase::ExprType::Character;
}

bool seekValue(const QString& alias, const rt::Value& value, bool soft) {
    rt::WorkArea* a = rt::area(alias);
    if (!a || a->selectedTag() == 0) return false;
    const bool character = characterTag(alias, a->selectedTag());
    if (character && value.isNumber())
        return a->seek(QString::fromStdString(value.number().toString()), soft);
    if (!character && value.isText()) return a->seek(valNumber(value.text()), soft);
    return a->seek(value, soft);
}

void selectTag(const QString& alias, int tag) {
    rt::WorkArea* a = rt::area(alias);
    if (a && tag >= 0 && tag <= a->table().tagCount()) a->selectTag(tag);
}

int selectedTag(const QString& alias) {
    rt::WorkArea* a = rt::area(alias);
    return a ? a->selectedTag() : 0;
}

}  // namespace lists
