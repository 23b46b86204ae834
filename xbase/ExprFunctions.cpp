/*
 * Registers the built-in functions that expressions can call. Each one is a name, a parameter
 * pattern, a resolve step and a call step. Resolve runs once at compile time from the argument
 * types, widths and constants. Call runs for each row and writes into a reused ExprValue.
 * FunctionRegistry::global builds its single instance with these built-ins on first use, and add
 * and find keep names case-insensitive. Expression::compile parses text against the fields and a
 * registry, and turns parse failures into Error carrying the source and the text. evaluate and
 * test then run the tree over a row into one owned result. rowBytesPlan and runRowBytes give a
 * byte-copying route for character results built only from field copies, joins and cuts.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "xbase/Bytes.h"
#include "xbase/Error.h"
#include "xbase/ExprNodes.h"
#include "xbase/KeyCodec.h"

namespace xbase {

namespace {

using Args = const std::vector<ArgInfo>&;

// Constants from the text become widths and counts: kept within what a field or a key can
// be, so no text makes a huge or negative size.
int clampInt(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;  // also NaN
    if (v > hi) return hi;
    // The cast runs only after both bounds are applied, so it never sees a value outside int
    // range. For example, 70000 with hi 65535 gives 65535, and 3.9 truncates to 3.
    return static_cast<int>(v);
}
constexpr int kMaxWidth = 65535;

// A SUBSTR whose constant start lies past the field can pass a negative width here; the clamp
// turns it into 0.
ResultInfo charOf(int width) {
    return {ExprType::Character, std::clamp(width, 0, kMaxWidth), 0};
}
// Widths taken from constants go through clampInt first, which settles NaN and out-of-range
// values. So LEFT with a constant -3 resolves to width 0.
ResultInfo charOf(double width) {
    return charOf(clampInt(width, 0, kMaxWidth));
}
// The defaults, ten wide with no decimals, are what VAL, LEN and RECNO report whatever their
// input.
ResultInfo numeric(int width = 10, int decimals = 0) {
    return {ExprType::Numeric, width, decimals};
}

// Only the space character counts as blank here, unlike EMPTY, which also skips tabs and line
// ends.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// A text view into the argument; the result must go to out.buf because the argument's
// storage belongs to the call node and outlives nothing the caller keeps.
void textResult(ExprValue& out, std::string_view s) {
    out.buf.assign(s.data(), s.size());
    out.textFromBuf();
}

// Turns a number argument into an int count. The 1e-9 nudge keeps a computed 2.9999999999 from
// flooring to 2. Negatives are kept, within ±kMaxWidth, so each caller decides how to clamp them.
int argInt(const ExprValue& v) {
    return clampInt(std::floor(v.number + 1e-9), -kMaxWidth, kMaxWidth);
}

// dd/mm/yyyy, dd-mm-yyyy, dd.mm.yy...: a two-digit year lies in 2000-2099.
std::int32_t parseItalianDate(std::string_view t) {
    // part holds the day, month and year in order of appearance. digits counts each part's digits,
    // so a part of five digits or a digit after a third separator gives 0.
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            if (k > 2 || digits[k] >= 4) return 0;
            part[k] = part[k] * 10 + (c - '0');
            ++digits[k];
        } else if (c == '/' || c == '-' || c == '.') {
            ++k;
        } else if (c != ' ') {
            // Spaces are skipped anywhere; any other character makes the whole text the empty date
            // 0.
            return 0;
        }
    }
    // Exactly two separators and a year with at least one digit are required: '12/05' and '12/05/'
    // both give 0.
    if (k != 2 || digits[2] == 0) return 0;
    int year = part[2];
    // One or two year digits add 2000, so '1.2.24' becomes year 2024, month 2, day 1. Three or
    // four digits are taken as written.
    if (digits[2] <= 2) year += 2000;
    return jdnFromYmd(year, part[1], part[0]);
}

// In each pattern, an upper-case letter or '?' is a required argument and a lower-case letter is
// an optional one, as CallNode checks. '?' accepts any type.
void addBuiltins(FunctionRegistry& r) {
    r.add({"DTOS", "D", [](Args) { return charOf(8); },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               // dtosFromJdn writes exactly eight bytes, so buf is sized to eight before the text
               // view is set on it.
               out.buf.resize(8);
               dtosFromJdn(a[0].date, out.buf.data());
               out.textFromBuf();
           }});
    r.add({"STOD", "C",
           [](Args) {
               return ResultInfo{ExprType::Date, 8, 0};
           },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               out.setDate(jdnFromDtos(a[0].text));
           }});
    r.add({"CTOD", "C",
           [](Args) {
               return ResultInfo{ExprType::Date, 8, 0};
           },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               // Unlike STOD, which reads the stored yyyymmdd form, CTOD reads the day-first form
               // with separators.
               out.setDate(parseItalianDate(a[0].text));
           }});
    r.add({"STR", "Nnn",
           [](Args a) {
               // Without a width, a field keeps its own width and decimals; anything else is
               // ten wide without decimals.
               if (a.size() == 1)
                   return a[0].isField ? ResultInfo{ExprType::Character, a[0].width, a[0].decimals}
                                       : charOf(10);
               // The width must be a literal because resolve fixes one result width for every row.
               // It is limited to 1..255, and decimals to 0..18.
               if (!a[1].constant || a[1].number < 1 || a[1].number > 255)
                   throw std::invalid_argument("STR richiede una larghezza costante da 1 a 255");
               if (a.size() == 3 && (!a[2].constant || a[2].number < 0 || a[2].number > 18))
                   throw std::invalid_argument("STR richiede decimali costanti da 0 a 18");
               // For example, STR(x, 8, 2) resolves to a Character result 8 wide with 2 decimals.
               return ResultInfo{ExprType::Character, static_cast<int>(a[1].number),
                                 a.size() == 3 ? static_cast<int>(a[2].number) : 0};
           },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo& info,
              ExprValue& out) {
               // Uses the width and decimals fixed at resolve, not those of the argument, so every
               // row gives text of the same width.
               formatNumber(a[0].number, info.width, info.decimals, out.buf);
               out.textFromBuf();
           }});
    r.add({"VAL", "C", [](Args) { return numeric(10, 0); },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               out.setNumber(parseNumber(a[0].text));
           }});
    // A constant count sets the width, so LEFT(NOME, 5) is 5 wide; otherwise the text's own width
    // is the bound.
    r.add({"LEFT", "CN",
           [](Args a) { return a[1].constant ? charOf(a[1].number) : charOf(a[0].width); },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               // Holding the count to 0..length makes a negative count give empty text and an
               // oversized one give the whole text.
               int n = std::clamp(argInt(a[1]), 0, static_cast<int>(a[0].text.size()));
               textResult(out, a[0].text.substr(0, n));
           }});
    r.add({"RIGHT", "CN",
           [](Args a) { return a[1].constant ? charOf(a[1].number) : charOf(a[0].width); },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               int n = std::clamp(argInt(a[1]), 0, static_cast<int>(a[0].text.size()));
               // n is at most the size, so size - n never wraps: RIGHT('ABC', 5) keeps all three
               // bytes.
               textResult(out, a[0].text.substr(a[0].text.size() - n));
           }});
    r.add(
        {"SUBSTR", "CNn",
         [](Args a) {
             // A constant length is the width. Otherwise the width is what remains from a constant
             // start (width 10 from start 4 gives 7), or the whole width when the start varies.
             if (a.size() == 3 && a[2].constant) return charOf(a[2].number);
             int start = a[1].constant ? clampInt(a[1].number, 1, kMaxWidth) : 1;
             return charOf(a[0].width - start + 1);
         },
         [](const ExprValue* a, std::size_t n, const RowView&, const ResultInfo&, ExprValue& out) {
             std::string_view s = a[0].text;
             // A start below 1 is taken as 1, then made zero-based.
             std::size_t start = static_cast<std::size_t>(std::max(1, argInt(a[1])) - 1);
             // A start past the end gives empty text, since substr would throw for a start beyond
             // the size.
             if (start >= s.size()) return textResult(out, {});
             // n is the number of arguments given. Without a length, npos takes the rest; a
             // negative length becomes 0.
             std::size_t len = n == 3 ? static_cast<std::size_t>(std::max(0, argInt(a[2])))
                                      : std::string_view::npos;
             textResult(out, s.substr(start, len));
         }});
    // The resolved width stays the argument's width even though the trimmed text can be shorter.
    auto trimDef = [](const char* name, std::string_view (*trim)(std::string_view)) {
        return FunctionDef{
            name, "C", [](Args a) { return charOf(a[0].width); },
            [trim](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&,
                   ExprValue& out) { textResult(out, trim(a[0].text)); }};
    };
    r.add(trimDef("ALLTRIM", [](std::string_view s) { return trimLeft(trimRight(s)); }));
    r.add(trimDef("TRIM", trimRight));
    r.add(trimDef("RTRIM", trimRight));
    r.add(trimDef("LTRIM", trimLeft));
    // Only bytes below 0x80 are passed to conv, so bytes of other code pages come out unchanged
    // whatever the locale says.
    auto caseDef = [](const char* name, int (*conv)(int)) {
        return FunctionDef{name, "C", [](Args a) { return charOf(a[0].width); },
                           [conv](const ExprValue* a, std::size_t, const RowView&,
                                  const ResultInfo&, ExprValue& out) {
                               // The argument is copied into buf first because its text is a view
                               // that cannot be changed in place.
                               out.buf.assign(a[0].text.data(), a[0].text.size());
                               for (char& c : out.buf)
                                   if (static_cast<unsigned char>(c) < 0x80)
                                       c = static_cast<char>(conv(static_cast<unsigned char>(c)));
                               out.textFromBuf();
                           }};
    };
    r.add(caseDef("UPPER", [](int c) { return std::toupper(c); }));
    r.add(caseDef("LOWER", [](int c) { return std::tolower(c); }));
    r.add({"EMPTY", "?",
           [](Args) {
               return ResultInfo{ExprType::Logical, 1, 0};
           },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               bool e = false;
               switch (a[0].type) {
                   case ExprType::Character:
                       // A text is empty when it has only spaces, tabs, CRs and LFs; a zero-length
                       // text is empty too.
                       e = a[0].text.find_first_not_of(" \t\r\n") == std::string_view::npos;
                       break;
                   case ExprType::Numeric:
                       e = a[0].number == 0;
                       break;
                   case ExprType::Date:
                       // Date 0 is the empty date, the value the date parsers and addDays give for
                       // invalid input.
                       e = a[0].date == 0;
                       break;
                   case ExprType::Logical:
                       e = !a[0].logical;
                       break;
               }
               out.setLogical(e);
           }});
    // which indexes the year, month and day in the order ymdFromJdn fills them.
    auto datePart = [](const char* name, int which) {
        return FunctionDef{name, "D", [](Args) { return numeric(4, 0); },
                           [which](const ExprValue* a, std::size_t, const RowView&,
                                   const ResultInfo&, ExprValue& out) {
                               int ymd[3];
                               ymdFromJdn(a[0].date, ymd[0], ymd[1], ymd[2]);
                               out.setNumber(ymd[which]);
                           }};
    };
    r.add(datePart("YEAR", 0));
    r.add(datePart("MONTH", 1));
    r.add(datePart("DAY", 2));
    r.add({"DELETED", "",
           [](Args) {
               return ResultInfo{ExprType::Logical, 1, 0};
           },
           [](const ExprValue*, std::size_t, const RowView& row, const ResultInfo&,
              ExprValue& out) { out.setLogical(row.data && row.data[0] == '*'); }});
    r.add({"RECNO", "", [](Args) { return numeric(10, 0); },
           [](const ExprValue*, std::size_t, const RowView& row, const ResultInfo&,
              ExprValue& out) { out.setNumber(row.recno); }});
    r.add({"LEN", "C", [](Args) { return numeric(10, 0); },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               // Counts every byte, trailing blanks included, so LEN of a 10-wide field is always
               // 10.
               out.setNumber(static_cast<double>(a[0].text.size()));
           }});
    r.add({"ABS", "N", [](Args a) { return numeric(a[0].width, a[0].decimals); },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               out.setNumber(std::fabs(a[0].number));
           }});
    r.add({"INT", "N", [](Args a) { return numeric(a[0].width, 0); },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               // trunc rounds toward zero, so INT(-2.7) is -2. The resolved width is kept and the
               // decimals are dropped.
               out.setNumber(std::trunc(a[0].number));
           }});
    r.add({"IIF", "L??",
           [](Args a) {
               if (a[1].type != a[2].type)
                   throw std::invalid_argument("IIF richiede due valori dello stesso tipo");
               // The widest branch sets the width: IIF(c, 'AB', 'XYZ') is 3 wide.
               return ResultInfo{a[1].type, std::max(a[1].width, a[2].width),
                                 std::max(a[1].decimals, a[2].decimals)};
           },
           [](const ExprValue* a, std::size_t, const RowView&, const ResultInfo&, ExprValue& out) {
               // CallNode::eval has already evaluated both branches for this row; the condition
               // only picks which one to copy.
               const ExprValue& v = a[0].logical ? a[1] : a[2];
               out.type = v.type;
               out.number = v.number;
               out.date = v.date;
               out.logical = v.logical;
               // The text is copied into out.buf because v's text points into an argument slot
               // that the next evaluation overwrites.
               if (v.type == ExprType::Character) textResult(out, v.text);
           }});
}

}  // namespace

FunctionRegistry::FunctionRegistry() {
    addBuiltins(*this);
}

// The function-local static is built once, on the first call, and holds the built-ins from then
// on.
FunctionRegistry& FunctionRegistry::global() {
    static FunctionRegistry registry;
    return registry;
}

void FunctionRegistry::add(FunctionDef def) {
    // Names are stored upper-cased so find can upper-case only its input.
    for (char& c : def.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (FunctionDef& d : defs_) {
        if (d.name == def.name) {
            // A name already present is replaced in its place, so earlier pointers from find see
            // the new definition.
            d = std::move(def);
            return;
        }
    }
    // A new name is appended, which can move defs_ and with it the pointers find returned before.
    defs_.push_back(std::move(def));
}

// Linear search that upper-cases the queried name byte by byte and compares it with the stored
// upper-case names.
const FunctionDef* FunctionRegistry::find(std::string_view name) const {
    for (const FunctionDef& d : defs_) {
        if (d.name.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = d.name[i] == std::toupper(static_cast<unsigned char>(name[i]));
        if (same) return &d;
    }
    return nullptr;
}

std::string quoteLiteral(std::string_view text) {
    // Tries double quotes, then single quotes, then brackets, and takes the first whose closing
    // character is absent. A text holding " and ' but no ] becomes [text].
    for (auto [open, close] : {std::pair{'"', '"'}, std::pair{'\'', '\''}, std::pair{'[', ']'}})
        if (text.find(close) == std::string_view::npos)
            return std::string(1, open) + std::string(text) + std::string(1, close);
    // Every kind of quote inside: pieces that each lack the double quote, joined by +.
    std::string out;
    std::size_t start = 0;
    // The <= lets a trailing double quote add a final empty piece. x"y becomes "x"+'"'+"y", and x"
    // becomes "x"+'"'+"".
    while (start <= text.size()) {
        std::size_t q = text.find('"', start);
        std::string_view piece = text.substr(start, q == std::string_view::npos ? q : q - start);
        if (!out.empty()) out += "+";
        out += "\"" + std::string(piece) + "\"";
        if (q == std::string_view::npos) break;
        out += "+'\"'";
        start = q + 1;
    }
    return out;
}

void registerCharFunction(
    const std::string& name, const std::string& params, int width,
    std::function<void(const ExprValue* args, std::size_t count, ExprValue& out)> call) {
    FunctionRegistry::global().add(
        {name, params,
         [width](Args a) { return charOf(width > 0 ? width : (a.empty() ? 0 : a[0].width)); },
         [call = std::move(call)](const ExprValue* a, std::size_t n, const RowView&,
                                  const ResultInfo&, ExprValue& out) {
             call(a, n, out);
             // Any non-character result from the callback is replaced by empty text, so the value
             // matches the Character type resolved above.
             if (out.type != ExprType::Character) out.setText({});
         }});
}

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression Expression::compile(std::string_view text, const std::vector<FieldInfo>& fields,
                               const std::string& source, const FunctionRegistry& functions) {
    Expression e;
    e.text_.assign(text);
    try {
        e.root_ = parseExpression(text, fields, functions);
    } catch (const UnknownField& ex) {
        throw UnknownFieldError(
            Error::Kind::Expression, source,
            "Espressione non valida \"" + std::string(text) + "\" in " + source + ": " + ex.what());
    } catch (const UnknownFunction& ex) {
        throw UnknownFunctionError(
            Error::Kind::Expression, source,
            "Espressione non valida \"" + std::string(text) + "\" in " + source + ": " + ex.what());
    } catch (const std::invalid_argument& ex) {
        throw Error(
            Error::Kind::Expression, source,
            "Espressione non valida \"" + std::string(text) + "\" in " + source + ": " + ex.what());
    }
    // out_ lives on the heap so its address stays the same when the Expression is moved, and
    // evaluate can return a reference to it.
    e.info_ = e.root_->info;
    e.out_ = std::make_unique<ExprValue>();
    return e;
}

// Returns the one reused result, which the next evaluation overwrites. Its text may view row bytes
// or buffers held by the nodes.
const ExprValue& Expression::evaluate(const RowView& row) {
    root_->eval(row, *out_);
    return *out_;
}

bool Expression::rowBytesPlan(std::vector<RowBytesStep>& plan) const {
    plan.clear();
    // Only character results qualify. On false, the plan may hold a partial sequence of steps and
    // must not be run.
    return root_ && info_.type == ExprType::Character && root_->rowBytesPlan(plan);
}

// out must have room for the full result. For NOME - COGNOME with 'AB  ' and 'CD': Begin marks 0,
// Copy gives length 4, Trim cuts to 2 and keeps 2, Copy gives 4, and Pad restores the blanks to
// make 'ABCD  ' with length 6.
std::size_t runRowBytes(const std::vector<RowBytesStep>& plan, const std::uint8_t* row, char* out) {
    // Joins and cuts nest no deeper than the expression does: a few levels.
    std::size_t begun[16], kept[16];
    // begun stacks the output lengths at each Begin; kept stacks the blank counts that Trim
    // removed, for the matching Pad.
    std::size_t len = 0, depth = 0, blanks = 0;
    for (const RowBytesStep& s : plan) {
        switch (s.kind) {
            case RowBytesStep::Kind::Copy:
                bytes::copyShort(out + len, row + s.offset, s.width);
                len += s.width;
                break;
            case RowBytesStep::Kind::Begin:
                begun[depth++] = len;
                break;
            case RowBytesStep::Kind::Trim: {
                const std::size_t start = begun[--depth];
                std::size_t end = len;
                while (end > start && out[end - 1] == ' ') --end;
                kept[blanks++] = len - end;
                len = end;
                break;
            }
            case RowBytesStep::Kind::Pad:
                std::memset(out + len, ' ', kept[--blanks]);
                len += kept[blanks];
                break;
            case RowBytesStep::Kind::Cut:
                // A cut can only shorten: LEFT(x, 3) over a copy started at 0 keeps the first 3
                // bytes.
                len = std::min(len, begun[--depth] + s.width);
                break;
        }
    }
    return len;
}

bool Expression::test(const RowView& row) {
    const ExprValue& v = evaluate(row);
    // A result of any type other than Logical counts as false.
    return v.type == ExprType::Logical && v.logical;
}

}  // namespace xbase
