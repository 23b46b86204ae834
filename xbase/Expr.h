#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/Dbf.h"
#include "xbase/Error.h"

namespace xbase {

// Index keys and row filters are expressions over the fields of a row, written as text
// ("DTOS(DATAREG)-ORDMOV(MOV)-CODTDC-Str(Val(NUMDOC),20)", "CODCLI = 12 .AND. ...").
// They are compiled once against the table's fields into a tree that evaluates a row
// without allocating: each node keeps its result and its buffers from row to row.

enum class ExprType : std::uint8_t { Character, Numeric, Date, Logical };

// One value during evaluation. A character value is a view: into the row for a field, into
// `buf` for a computed text. Values stay where the tree put them (never copied or moved
// while a view may point into their own buffer).
struct ExprValue {
    ExprType type = ExprType::Character;
    std::string_view text;
    double number = 0;
    std::int32_t date = 0;  // Julian day number; 0 is the empty date
    bool logical = false;
    std::string buf;

    ExprValue() = default;
    ExprValue(const ExprValue&) = delete;
    ExprValue& operator=(const ExprValue&) = delete;
    ExprValue(ExprValue&&) = default;
    ExprValue& operator=(ExprValue&&) = default;

    // Makes `buf` the text (the argument must not point into buf).
    void setText(std::string_view s) {
        type = ExprType::Character;
        buf.assign(s.data(), s.size());
        text = buf;
    }
    // After writing into buf directly.
    void textFromBuf() {
        type = ExprType::Character;
        text = buf;
    }
    void setNumber(double v) {
        type = ExprType::Numeric;
        number = v;
    }
    void setDate(std::int32_t jdn) {
        type = ExprType::Date;
        date = jdn;
    }
    void setLogical(bool v) {
        type = ExprType::Logical;
        logical = v;
    }
};

// Reads the memo text of a field for an expression that names a memo field.
class MemoSource {
  public:
    virtual ~MemoSource() = default;
    virtual void readMemo(int field, const std::uint8_t* row, std::string& out) const = 0;
};

// The row an expression is evaluated on: the record bytes as stored, deletion flag first.
struct RowView {
    const std::uint8_t* data = nullptr;
    std::uint32_t recno = 0;
    const MemoSource* memo = nullptr;
};

// What the compiler knows of an argument when it resolves a function call.
struct ArgInfo {
    ExprType type = ExprType::Character;
    int width = 0;
    int decimals = 0;
    bool constant = false;  // a literal: number and text below hold it
    bool isField = false;
    double number = 0;
    std::string text;
};

struct ResultInfo {
    ExprType type = ExprType::Character;
    int width = 0;  // of a character result; of the text of a numeric one (Str default)
    int decimals = 0;
};

// A function callable from expressions: the built-ins and those the program registers by
// name (the movement-kind ordering of the register lines, for instance).
struct FunctionDef {
    using Resolve = std::function<ResultInfo(const std::vector<ArgInfo>&)>;
    // `result` is what resolve gave for this call (Str reads its width and decimals there).
    using Call = std::function<void(const ExprValue* args, std::size_t count, const RowView& row,
                                    const ResultInfo& result, ExprValue& out)>;
    std::string name;  // upper case
    // One letter per parameter: C, N, D, L or ? (any); lower case marks an optional one.
    std::string params;
    Resolve resolve;
    Call call;
};

class FunctionRegistry {
  public:
    // The registry every table uses: the built-ins, then the program's functions.
    static FunctionRegistry& global();
    FunctionRegistry();
    // Adds or replaces (case-insensitive name).
    void add(FunctionDef def);
    const FunctionDef* find(std::string_view name) const;

  private:
    std::vector<FunctionDef> defs_;
};

// Registers a program function with a character result of a fixed width (0: the width of
// the first argument), whose arguments are checked against `params`.
void registerCharFunction(
    const std::string& name, const std::string& params, int width,
    std::function<void(const ExprValue* args, std::size_t count, ExprValue& out)> call);

// A text as a literal of the expression language, whatever characters it holds: between
// quotes it does not contain, or as a concatenation when it contains every kind of quote. A
// condition built from what the user typed puts the typed text in through this, so the text
// can never become part of the condition's syntax.
std::string quoteLiteral(std::string_view text);

class Node;

// One step of a result made from a row's stored bytes (Expression::rowBytesPlan): the bytes of
// a field appended; the start of the left part of a key join; its trailing blanks taken off
// and kept; those blanks appended after its right part; the part begun cut to a length.
struct RowBytesStep {
    enum class Kind : std::uint8_t { Copy, Begin, Trim, Pad, Cut };
    Kind kind = Kind::Copy;
    std::uint32_t offset = 0;  // Copy: where the bytes begin in the row
    std::uint32_t width = 0;   // Copy: how many; Cut: how many are kept
};
// Makes the result of `plan` from `row` into `out` (room for the expression's width);
// returns its length.
std::size_t runRowBytes(const std::vector<RowBytesStep>& plan, const std::uint8_t* row, char* out);

// What compile throws for a text that names a field the table does not have: a key written
// for another table's fields (an index that is not this table's), or a field renamed.
class UnknownFieldError : public Error {
  public:
    using Error::Error;
};
// And for a text that calls a function this program does not know: a key another program
// computes with a function of its own.
class UnknownFunctionError : public Error {
  public:
    using Error::Error;
};

class Expression {
  public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Throws Error(Expression) naming `source` (the table) with the text and what is wrong;
    // an UnknownFieldError when what is wrong is a field name, an UnknownFunctionError when it
    // is a function's.
    static Expression compile(std::string_view text, const std::vector<FieldInfo>& fields,
                              const std::string& source,
                              const FunctionRegistry& functions = FunctionRegistry::global());

    bool valid() const { return root_ != nullptr; }
    const std::string& text() const { return text_; }
    ExprType type() const { return info_.type; }
    // The width of a character result (the key length of a character tag).
    int width() const { return info_.width; }
    int decimals() const { return info_.decimals; }

    // Evaluates on the row; the result lives until the next evaluation.
    const ExprValue& evaluate(const RowView& row);
    // A logical expression's result (a non-logical one is false).
    bool test(const RowView& row);
    // The steps that make a character result from the row's stored bytes, when the
    // expression has that form (fields, DTOS, Str at a field's width, Left, + and the key
    // join); false when not. What they make equals a result the expression gave only when it
    // is that result: a cheap look at whether a row carries a key.
    bool rowBytesPlan(std::vector<RowBytesStep>& plan) const;

  private:
    std::string text_;
    ResultInfo info_;
    std::unique_ptr<Node> root_;
    std::unique_ptr<ExprValue> out_;
};

}  // namespace xbase
