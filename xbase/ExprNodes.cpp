/*
 * Holds the expression tree nodes. Each node fixes its result type, width and decimals in its
 * constructor, throwing invalid_argument when types do not fit, and eval fills a caller-supplied
 * ExprValue for each row. Literals and fields are leaves. Binary and call nodes evaluate their
 * children into scratch values they own, while not and negate reuse out; so a result that views a
 * child's text stays valid only until the next evaluation. rowBytesPlan lets a character tree made
 * of plain fields, '+' and '-' joins, DTOS, STR and LEFT describe itself as byte steps that
 * runRowBytes replays on a raw row.
 */
#include "xbase/ExprNodes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "xbase/Bytes.h"
#include "xbase/KeyCodec.h"

namespace xbase {

namespace {

const char* typeName(ExprType t) {
    switch (t) {
        case ExprType::Character:
            return "carattere";
        case ExprType::Numeric:
            return "numerico";
        case ExprType::Date:
            return "data";
        case ExprType::Logical:
            return "logico";
    }
    return "?";
}

// Marked noreturn so the type-checking constructors need no value after a failed case.
[[noreturn]] void mismatch(const char* op, ExprType a, ExprType b) {
    throw std::invalid_argument(std::string("tipi non compatibili per ") + op + " (" + typeName(a) +
                                ", " + typeName(b) + ")");
}

std::string_view rtrimmed(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// A date moved by a number of days; an empty date stays empty, and a result outside the
// calendar (year 1 to 9999) is the empty date.
std::int32_t addDays(std::int32_t date, double days) {
    // The empty date stays empty. Day counts that are NaN or of magnitude 1e7 or more also give 0,
    // because the negated comparison is true for them.
    if (date == 0 || !(std::fabs(days) < 1e7)) return 0;
    // Days are truncated toward zero, so adding 1.9 moves the date by 1.
    double r = static_cast<double>(date) + std::trunc(days);
    return (r < 1721426 || r > 5373484) ? 0 : static_cast<std::int32_t>(r);
}

// Tolerance is 1e-9 of the larger magnitude, or absolute below 1. So 0.1 + 0.2 equals 0.3, and
// 1e12 equals 1e12 + 500, since 500 is no more than 1000.
bool nearlyEqual(double a, double b) {
    if (a == b) return true;
    double scale = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= 1e-9 * scale;
}

}  // namespace

// Compares bytes as unsigned over the common prefix, then weighs the longer text's extra bytes
// against a blank. So 'AB' equals 'AB  ', 'AB' is below 'AB!', and 'AB' is above 'AB' followed by
// a tab.
int compareText(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
    // When the extra bytes belong to b, the signs flip so the result still reads as a against b.
    int sign = a.size() > n ? 1 : -1;
    for (char ch : rest) {
        auto u = static_cast<unsigned char>(ch);
        if (u != ' ') return u > ' ' ? sign : -sign;
    }
    return 0;
}

// constant lets CallNode read number and text when resolving a function. Numeric literals report
// width 10 whatever their digits.
LiteralNode::LiteralNode(ExprType type, std::string t, double n, std::int32_t d, bool l)
    : text(std::move(t)), number(n), date(d), logical(l) {
    info.type = type;
    constant = true;
    if (type == ExprType::Character) info.width = static_cast<int>(text.size());
    if (type == ExprType::Date) info.width = 8;
    if (type == ExprType::Logical) info.width = 1;
    if (type == ExprType::Numeric) info.width = 10;
}

void LiteralNode::eval(const RowView&, ExprValue& out) {
    out.type = info.type;
    // The text views this node's own string, so it stays valid as long as the node does.
    out.text = text;
    out.number = number;
    out.date = date;
    out.logical = logical;
}

FieldNode::FieldNode(const FieldInfo& f, int index)
    : type_(f.type), offset_(f.offset), width_(f.width), index_(index) {
    isField = true;
    info.width = static_cast<int>(f.width);
    info.decimals = f.decimals;
    switch (f.type) {
        case 'N':
        case 'F':
        case 'I':
        case 'B':
        case 'Y':
            info.type = ExprType::Numeric;
            break;
        case 'D':
        case 'T':
            info.type = ExprType::Date, info.width = 8;
            break;
        case 'L':
            info.type = ExprType::Logical;
            break;
        default:
            info.type = ExprType::Character;
            break;
    }
    // 11 is the length of the widest 32-bit value in text, -2147483648.
    if (f.type == 'I') info.width = 11;
    if (f.type == 'B' || f.type == 'Y') info.width = 20;
}

void FieldNode::eval(const RowView& row, ExprValue& out) {
    // Reads width_ bytes at offset_, so row.data must cover the whole field.
    const auto* p = row.data + offset_;
    std::string_view raw(reinterpret_cast<const char*>(p), width_);
    switch (type_) {
        case 'N':
        case 'F':
            out.setNumber(parseNumber(raw));
            break;
        case 'D':
            out.setDate(jdnFromDtos(raw));
            break;
        case 'L':
            // Only T, t, Y or y in the first byte is true; a blank or any other byte is false.
            out.setLogical(raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y');
            break;
        case 'I':
            out.setNumber(static_cast<std::int32_t>(bytes::le32(p)));
            break;
        case 'B': {
            // Eight little-endian bytes are assembled into a 64-bit pattern, and memcpy
            // reinterprets it as a double.
            std::uint64_t bits = bytes::le32(p) | (std::uint64_t(bytes::le32(p + 4)) << 32);
            double v;
            std::memcpy(&v, &bits, 8);
            out.setNumber(v);
            break;
        }
        case 'Y': {
            std::uint64_t bits = bytes::le32(p) | (std::uint64_t(bytes::le32(p + 4)) << 32);
            // A signed 64-bit count in ten-thousandths: 123456 stored becomes 12.3456.
            out.setNumber(static_cast<double>(static_cast<std::int64_t>(bits)) / 10000.0);
            break;
        }
        case 'T':
            // Only the first four bytes are read, and they are taken directly as the day number.
            out.setDate(static_cast<std::int32_t>(bytes::le32(p)));
            break;
        case 'M':
            out.buf.clear();
            // Without a memo reader the text stays empty.
            if (row.memo) row.memo->readMemo(index_, row.data, out.buf);
            out.textFromBuf();
            break;
        default:
            out.type = ExprType::Character;
            // The view keeps the stored bytes, trailing blanks included, and lives only as long as
            // the row buffer.
            out.text = raw;
            break;
    }
}

BinaryNode::BinaryNode(Op op, NodePtr left, NodePtr right)
    : op_(op), left_(std::move(left)), right_(std::move(right)) {
    const ResultInfo& l = left_->info;
    const ResultInfo& r = right_->info;
    using T = ExprType;
    switch (op) {
        case Op::Add:
            if (l.type == T::Character && r.type == T::Character)
                info = {T::Character, l.width + r.width, 0};
            else if (l.type == T::Numeric && r.type == T::Numeric)
                info = {T::Numeric, std::max(l.width, r.width), std::max(l.decimals, r.decimals)};
            else if ((l.type == T::Date && r.type == T::Numeric) ||
                     (l.type == T::Numeric && r.type == T::Date))
                info = {T::Date, 8, 0};
            else
                mismatch("+", l.type, r.type);
            break;
        case Op::Sub:
            // Character '-' is the key join, so its width is the sum of both widths, as with '+'.
            if (l.type == T::Character && r.type == T::Character)
                info = {T::Character, l.width + r.width, 0};
            else if (l.type == T::Numeric && r.type == T::Numeric)
                info = {T::Numeric, std::max(l.width, r.width), std::max(l.decimals, r.decimals)};
            else if (l.type == T::Date && r.type == T::Numeric)
                info = {T::Date, 8, 0};
            else if (l.type == T::Date && r.type == T::Date)
                info = {T::Numeric, 10, 0};
            else
                mismatch("-", l.type, r.type);
            break;
        case Op::Mul:
        case Op::Div:
        case Op::Mod:
        case Op::Pow:
            if (l.type != T::Numeric || r.type != T::Numeric)
                mismatch("un calcolo", l.type, r.type);
            info = {T::Numeric, std::max(l.width, r.width), std::max(l.decimals, r.decimals)};
            break;
        case Op::Contains:
            if (l.type != T::Character || r.type != T::Character) mismatch("$", l.type, r.type);
            info = {T::Logical, 1, 0};
            break;
        case Op::And:
        case Op::Or:
            if (l.type != T::Logical || r.type != T::Logical)
                mismatch(op == Op::And ? ".AND." : ".OR.", l.type, r.type);
            info = {T::Logical, 1, 0};
            break;
        default:
            // Comparisons need equal types. Logical values allow only =, == and <>, because
            // compare ranks them only as equal or not.
            if (l.type != r.type) mismatch("un confronto", l.type, r.type);
            if (l.type == T::Logical && op != Op::Eq && op != Op::ExactEq && op != Op::Ne)
                mismatch("un confronto", l.type, r.type);
            info = {T::Logical, 1, 0};
            break;
    }
}

void BinaryNode::arithmetic(ExprValue& out) {
    const double x = a_.number, y = b_.number;
    switch (op_) {
        case Op::Add:
            out.setNumber(x + y);
            break;
        case Op::Sub:
            out.setNumber(x - y);
            break;
        case Op::Mul:
            out.setNumber(x * y);
            break;
        case Op::Div:
            // Division and modulus by zero give 0 instead of infinity or NaN.
            out.setNumber(y == 0 ? 0 : x / y);
            break;
        case Op::Mod:
            out.setNumber(y == 0 ? 0 : std::fmod(x, y));
            break;
        case Op::Pow:
            out.setNumber(std::pow(x, y));
            break;
        default:
            break;
    }
}

bool BinaryNode::compare() {
    int c = 0;
    switch (a_.type) {
        case ExprType::Character:
            // Equality of texts is exact but for trailing blanks, with '=' as with '==':
            // NOME = 'ROSSI' does not hold for ROSSINI, and = '' only for a blank text.
            if (op_ == Op::ExactEq) return rtrimmed(a_.text) == rtrimmed(b_.text);
            if (op_ == Op::Eq || op_ == Op::Ne) {
                const bool eq = rtrimmed(a_.text) == rtrimmed(b_.text);
                return op_ == Op::Eq ? eq : !eq;
            }
            // Ordering goes through compareText, so trailing blanks do not affect it.
            c = compareText(a_.text, b_.text);
            break;
        case ExprType::Numeric:
            // Numeric equality is tolerant, but the ordering below compares exactly.
            if (op_ == Op::Eq || op_ == Op::ExactEq) return nearlyEqual(a_.number, b_.number);
            if (op_ == Op::Ne) return !nearlyEqual(a_.number, b_.number);
            c = a_.number < b_.number ? -1 : (a_.number > b_.number ? 1 : 0);
            break;
        case ExprType::Date:
            c = a_.date < b_.date ? -1 : (a_.date > b_.date ? 1 : 0);
            break;
        case ExprType::Logical:
            c = a_.logical == b_.logical ? 0 : 1;
            break;
    }
    switch (op_) {
        case Op::Eq:
        case Op::ExactEq:
            return c == 0;
        case Op::Ne:
            return c != 0;
        case Op::Lt:
            return c < 0;
        case Op::Le:
            return c <= 0;
        case Op::Gt:
            return c > 0;
        case Op::Ge:
            return c >= 0;
        default:
            return false;
    }
}

void BinaryNode::eval(const RowView& row, ExprValue& out) {
    if (op_ == Op::And || op_ == Op::Or) {
        left_->eval(row, a_);
        // Short-circuit: the right side is not evaluated when the left decides the result.
        if (op_ == Op::And ? !a_.logical : a_.logical) {
            out.setLogical(a_.logical);
            return;
        }
        right_->eval(row, b_);
        out.setLogical(b_.logical);
        return;
    }
    left_->eval(row, a_);
    right_->eval(row, b_);
    if (info.type == ExprType::Logical) {
        if (op_ == Op::Contains)
            out.setLogical(!a_.text.empty() && b_.text.find(a_.text) != std::string_view::npos);
        else
            out.setLogical(compare());
        return;
    }
    if (info.type == ExprType::Character) {
        out.buf.clear();
        if (op_ == Op::Add) {
            out.buf.append(a_.text).append(b_.text);
        } else {
            // The key join: the left part without its trailing blanks, the right part, then
            // those blanks, so the key keeps its width and the parts compare from their start.
            std::string_view head = rtrimmed(a_.text);
            // For example, 'AB  ' - 'CD' gives 'ABCD  ', the same 6 bytes wide as 'AB  ' + 'CD'.
            out.buf.append(head).append(b_.text).append(a_.text.size() - head.size(), ' ');
        }
        out.textFromBuf();
        return;
    }
    if (info.type == ExprType::Date) {
        // Date minus number subtracts days; date plus number and number plus date add them.
        if (a_.type == ExprType::Date)
            out.setDate(addDays(a_.date, op_ == Op::Add ? b_.number : -b_.number));
        else
            out.setDate(addDays(b_.date, a_.number));
        return;
    }
    if (a_.type == ExprType::Date) {
        // Date minus date is the difference of day numbers, so the day after a date minus that
        // date is 1.
        out.setNumber(static_cast<double>(a_.date) - b_.date);
        return;
    }
    arithmetic(out);
}

NotNode::NotNode(NodePtr operand) : operand_(std::move(operand)) {
    if (operand_->info.type != ExprType::Logical)
        throw std::invalid_argument(".NOT. richiede un valore logico");
    info = {ExprType::Logical, 1, 0};
}

void NotNode::eval(const RowView& row, ExprValue& out) {
    // The operand writes straight into out, and the result is flipped in place.
    operand_->eval(row, out);
    out.setLogical(!out.logical);
}

NegateNode::NegateNode(NodePtr operand) : operand_(std::move(operand)) {
    if (operand_->info.type != ExprType::Numeric)
        throw std::invalid_argument("il segno meno richiede un numero");
    // Keeps the operand's width and decimals, so the minus sign takes no extra width.
    info = operand_->info;
}

void NegateNode::eval(const RowView& row, ExprValue& out) {
    operand_->eval(row, out);
    out.setNumber(-out.number);
}

CallNode::CallNode(const FunctionDef& def, std::vector<NodePtr> args)
    : def_(def), args_(std::move(args)) {
    const std::string& p = def.params;
    std::size_t required = 0;
    for (char c : p)
        if (std::isupper(static_cast<unsigned char>(c)) || c == '?') ++required;
    if (args_.size() < required || args_.size() > p.size())
        throw std::invalid_argument("numero di argomenti errato per " + def.name);
    std::vector<ArgInfo> infos;
    for (std::size_t i = 0; i < args_.size(); ++i) {
        const Node& a = *args_[i];
        // Lower-case optional letters are upper-cased here, so they type-check the same as
        // required ones.
        char want = static_cast<char>(std::toupper(static_cast<unsigned char>(p[i])));
        ExprType t = a.info.type;
        bool ok = want == '?' || (want == 'C' && t == ExprType::Character) ||
                  (want == 'N' && t == ExprType::Numeric) || (want == 'D' && t == ExprType::Date) ||
                  (want == 'L' && t == ExprType::Logical);
        if (!ok)
            throw std::invalid_argument("argomento " + std::to_string(i + 1) + " di " + def.name +
                                        " di tipo errato");
        ArgInfo info{t, a.info.width, a.info.decimals, a.constant, a.isField, 0, {}};
        // Constant values travel to resolve so it can fix widths from them, as STR and LEFT do.
        if (a.constant) {
            const auto& lit = static_cast<const LiteralNode&>(a);
            info.number = lit.number;
            info.text = lit.text;
        }
        infos.push_back(std::move(info));
    }
    info = def.resolve(infos);
    // At least one slot is allocated, so values_ is non-null even for calls with no arguments such
    // as RECNO.
    values_ = std::make_unique<ExprValue[]>(args_.size() ? args_.size() : 1);
}

void CallNode::eval(const RowView& row, ExprValue& out) {
    for (std::size_t i = 0; i < args_.size(); ++i) args_[i]->eval(row, values_[i]);
    // The resolved info is passed on so that STR formats at the width fixed at compile time.
    def_.call(values_.get(), args_.size(), row, info, out);
}

// ---- row bytes

bool FieldNode::rowBytesPlan(std::vector<RowBytesStep>& plan) const {
    // A date (under DTOS) and a number (under Str at its own width) as stored are what those
    // functions give for them whenever they equal one of their results.
    if (!std::strchr("CDNF", type_)) return false;
    // The stored bytes are copied as they are: width_ bytes from offset_.
    plan.push_back({RowBytesStep::Kind::Copy, offset_, width_});
    return true;
}

bool BinaryNode::rowBytesPlan(std::vector<RowBytesStep>& plan) const {
    if (info.type != ExprType::Character || (op_ != Op::Add && op_ != Op::Sub)) return false;
    // A plain join is the left steps followed by the right steps.
    if (op_ == Op::Add) return left_->rowBytesPlan(plan) && right_->rowBytesPlan(plan);
    // Begin, Trim and Pad reproduce eval's key join: mark the left start, drop the left part's
    // trailing blanks and remember how many, then add them back after the right part.
    plan.push_back({RowBytesStep::Kind::Begin});
    if (!left_->rowBytesPlan(plan)) return false;
    plan.push_back({RowBytesStep::Kind::Trim});
    if (!right_->rowBytesPlan(plan)) return false;
    plan.push_back({RowBytesStep::Kind::Pad});
    return true;
}

bool CallNode::rowBytesPlan(std::vector<RowBytesStep>& plan) const {
    const Node& arg = *args_[0];
    if (def_.name == "DTOS") return arg.isField && arg.rowBytesPlan(plan);
    // STR qualifies only at the field's own width and decimals, where the stored text is the
    // formatted one.
    if (def_.name == "STR")
        return arg.isField && arg.info.type == ExprType::Numeric && arg.info.width == info.width &&
               arg.info.decimals == info.decimals && arg.rowBytesPlan(plan);
    if (def_.name == "LEFT" && args_[1]->constant && args_[1]->info.type == ExprType::Numeric) {
        const double n = static_cast<const LiteralNode&>(*args_[1]).number;
        // The count must lie within the largest width charOf allows. A fractional count truncates,
        // as argInt floors it at run time.
        if (n < 0 || n > 65535) return false;
        plan.push_back({RowBytesStep::Kind::Begin});
        if (!arg.rowBytesPlan(plan)) return false;
        // The Cut step limits the output to n bytes from the position Begin marked.
        plan.push_back({RowBytesStep::Kind::Cut, 0, static_cast<std::uint32_t>(n)});
        return true;
    }
    return false;
}

}  // namespace xbase
