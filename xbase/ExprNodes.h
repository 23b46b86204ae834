#pragma once
// The node types of a compiled expression (internal to the engine).
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "xbase/Expr.h"

namespace xbase {

class Node {
  public:
    virtual ~Node() = default;
    virtual void eval(const RowView& row, ExprValue& out) = 0;
    // Adds the steps that make the character result from the row's stored bytes, for the
    // nodes that have such a form (a character field, DTOS of a date field, Str of a number
    // field at its own width, Left, + and the key join of such); false for the others.
    virtual bool rowBytesPlan(std::vector<RowBytesStep>&) const { return false; }

    ResultInfo info;
    bool constant = false;  // a literal (its value is known while compiling)
    bool isField = false;
};

using NodePtr = std::unique_ptr<Node>;

class LiteralNode : public Node {
  public:
    LiteralNode(ExprType type, std::string text, double number, std::int32_t date, bool logical);
    void eval(const RowView& row, ExprValue& out) override;

    std::string text;
    double number;
    std::int32_t date;
    bool logical;
};

class FieldNode : public Node {
  public:
    FieldNode(const FieldInfo& field, int index);
    void eval(const RowView& row, ExprValue& out) override;
    bool rowBytesPlan(std::vector<RowBytesStep>& plan) const override;

  private:
    char type_;
    std::uint32_t offset_, width_;
    int index_;
};

enum class Op { Add, Sub, Mul, Div, Mod, Pow, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains, And, Or };

class BinaryNode : public Node {
  public:
    // Throws std::invalid_argument with an Italian reason when the operand types do not fit.
    BinaryNode(Op op, NodePtr left, NodePtr right);
    void eval(const RowView& row, ExprValue& out) override;
    bool rowBytesPlan(std::vector<RowBytesStep>& plan) const override;

  private:
    void arithmetic(ExprValue& out);
    bool compare();

    Op op_;
    NodePtr left_, right_;
    ExprValue a_, b_;
};

class NotNode : public Node {
  public:
    explicit NotNode(NodePtr operand);
    void eval(const RowView& row, ExprValue& out) override;

  private:
    NodePtr operand_;
};

class NegateNode : public Node {
  public:
    explicit NegateNode(NodePtr operand);
    void eval(const RowView& row, ExprValue& out) override;

  private:
    NodePtr operand_;
};

class CallNode : public Node {
  public:
    // Checks the arguments against the definition; throws std::invalid_argument.
    CallNode(const FunctionDef& def, std::vector<NodePtr> args);
    void eval(const RowView& row, ExprValue& out) override;
    bool rowBytesPlan(std::vector<RowBytesStep>& plan) const override;

  private:
    const FunctionDef& def_;
    std::vector<NodePtr> args_;
    std::unique_ptr<ExprValue[]> values_;
};

// Parses and builds the tree; throws std::invalid_argument with an Italian reason.
// What the parser throws for a name that is no field of the table.
struct UnknownField : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
// And for a function this program does not know.
struct UnknownFunction : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

NodePtr parseExpression(std::string_view text, const std::vector<FieldInfo>& fields,
                        const FunctionRegistry& functions);

// Comparison of character values as the expressions do it (blank-padded, bytes unsigned).
int compareText(std::string_view a, std::string_view b);

}  // namespace xbase
