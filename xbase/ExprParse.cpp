/*
 * Turns expression text into a tree of nodes by recursive descent: a Lexer hands out one Token at
 * a time, and the Parser keeps the current one in cur_ and calls advance() once it has used it.
 * Precedence runs from OR, AND and NOT through a single comparison, + and -, then *, / and %, then
 * right-associative ^ or **, down to unary signs and primaries, with each rule calling the next
 * tighter one. Names become logical literals, function calls or fields. Errors raised here are
 * std::invalid_argument or its subclasses, with an Italian message that gives a 1-based position.
 */
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "xbase/ExprNodes.h"
#include "xbase/KeyCodec.h"

namespace xbase {

namespace {

// Op tokens carry their spelling in text; the parser tells operators apart only by that spelling.
enum class Tok { End, Number, String, Ident, Date, Op, LParen, RParen, Comma };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier (upper case), string contents, operator spelling
    double number = 0;
    // Offset of the token's first character after whitespace is skipped; for End it is the length
    // of the text.
    std::size_t pos = 0;
};

bool identStart(char c) {
    // The cast to unsigned char keeps bytes above 127 from reaching the ctype functions as
    // negative values, which is undefined.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Used both for identifiers and for field names, so fields match whatever their case; for example,
// "name" and "NAME" compare equal.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

class Lexer {
  public:
    explicit Lexer(std::string_view text) : s_(text) {}

    Token next() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        Token t;
        t.pos = pos_;
        if (pos_ >= s_.size()) return t;
        char c = s_[pos_];
        // A dot counts as the start of a number only when a digit follows, so ".5" is a number
        // while ".AND." goes to dotWord.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && pos_ + 1 < s_.size() &&
             std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))))
            return number(t);
        if (identStart(c)) {
            std::size_t b = pos_;
            while (pos_ < s_.size() && identChar(s_[pos_])) ++pos_;
            t.kind = Tok::Ident;
            t.text = upper(s_.substr(b, pos_ - b));
            return t;
        }
        // There is no escape mechanism: the text runs to the first closing character, and a
        // bracket string closes at the first ']'.
        if (c == '"' || c == '\'' || c == '[') return string(t, c == '[' ? ']' : c);
        if (c == '{') return date(t);
        if (c == '.') return dotWord(t);
        // Step past the character here, so that single-character tokens return already consumed
        // and two-character operators can look at the following byte.
        ++pos_;
        switch (c) {
            case '(':
                t.kind = Tok::LParen;
                return t;
            case ')':
                t.kind = Tok::RParen;
                return t;
            case ',':
                t.kind = Tok::Comma;
                return t;
            default:
                break;
        }
        t.kind = Tok::Op;
        t.text = std::string(1, c);
        char n = pos_ < s_.size() ? s_[pos_] : '\0';
        // Only ==, <>, <=, >=, != and ** are joined into two-character operators; any other pair,
        // such as "=<", stays as two separate tokens.
        if ((c == '=' && n == '=') || (c == '<' && (n == '>' || n == '=')) ||
            (c == '>' && n == '=') || (c == '!' && n == '=') || (c == '*' && n == '*')) {
            t.text += n;
            ++pos_;
        }
        // The check runs on the first character only, so a two-character operator always gets
        // through once its first character is in the set.
        if (std::string_view("+-*/%^=<>#!$").find(c) == std::string_view::npos)
            fail(t.pos, "carattere non valido");
        return t;
    }

    [[noreturn]] static void fail(std::size_t pos, const std::string& what) {
        // Positions are reported 1-based; a failure at offset 0 reads "alla posizione 1".
        throw std::invalid_argument(what + " alla posizione " + std::to_string(pos + 1));
    }

  private:
    Token number(Token& t) {
        std::size_t b = pos_;
        // Digits and dots are taken greedily; the next line rejects text with two or more dots,
        // such as "1.2.3", because its first and last dots differ.
        while (pos_ < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))
            ++pos_;
        t.kind = Tok::Number;
        t.text = std::string(s_.substr(b, pos_ - b));
        if (t.text.find('.') != t.text.rfind('.')) fail(b, "numero non valido");
        t.number = parseNumber(t.text);
        return t;
    }

    Token string(Token& t, char close) {
        std::size_t end = s_.find(close, pos_ + 1);
        if (end == std::string_view::npos) fail(pos_, "testo senza chiusura");
        t.kind = Tok::String;
        t.text = std::string(s_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
        return t;
    }

    // {} is the empty date, {^yyyy-mm-dd} a date.
    Token date(Token& t) {
        std::size_t end = s_.find('}', pos_);
        if (end == std::string_view::npos) fail(pos_, "data senza chiusura");
        std::string_view body = s_.substr(pos_ + 1, end - pos_ - 1);
        while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
        while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
        t.kind = Tok::Date;
        if (!body.empty()) {
            int y = 0, m = 0, d = 0;
            // The body must be exactly 11 characters: a caret, four year digits, a dash, two month
            // digits, a dash and two day digits; jdnFromYmd returning 0 also counts as invalid.
            if (body.size() != 11 || body[0] != '^' || body[5] != '-' || body[8] != '-' ||
                std::sscanf(std::string(body.substr(1)).c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 ||
                jdnFromYmd(y, m, d) == 0)
                fail(pos_, "data non valida");
            // An empty body leaves number at 0, so {} yields a Date literal whose day value is 0.
            t.number = jdnFromYmd(y, m, d);
        }
        pos_ = end + 1;
        return t;
    }

    // .AND. .OR. .NOT. .T. .F. .Y. .N.
    Token dotWord(Token& t) {
        std::size_t end = s_.find('.', pos_ + 1);
        if (end == std::string_view::npos) fail(pos_, "operatore non valido");
        std::string w = upper(s_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
        if (w == "AND" || w == "OR" || w == "NOT") {
            t.kind = Tok::Op;
            t.text = w;
        } else if (w == "T" || w == "F" || w == "Y" || w == "N") {
            t.kind = Tok::Ident;
            // The dots are kept in the text so identifier() can tell a logical literal from a
            // name, since a real identifier never starts with '.'.
            t.text = "." + w + ".";
        } else {
            fail(t.pos, "operatore ." + w + ". sconosciuto");
        }
        return t;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

class Parser {
  public:
    Parser(std::string_view text, const std::vector<FieldInfo>& fields, const FunctionRegistry& fns)
        : lex_(text), fields_(fields), fns_(fns) {
        // Loads the first token so that cur_ is valid before any rule looks at it.
        advance();
    }

    NodePtr parse() {
        NodePtr n = orExpr();
        // Anything left unconsumed is an error; for example "a b" stops after "a" and fails at the
        // position of "b".
        if (cur_.kind != Tok::End) Lexer::fail(cur_.pos, "testo in più");
        return n;
    }

  private:
    void advance() { cur_ = lex_.next(); }

    // Every recursive rule passes through here, so hostile text cannot exhaust the stack.
    struct Depth {
        explicit Depth(Parser& p) : p_(p) {
            // The counter goes up on each entry to a guarded rule, and the destructor brings it
            // down again even when an exception unwinds, so the limit of 100 applies only to the
            // current nesting.
            if (++p_.depth_ > 100) Lexer::fail(p_.cur_.pos, "espressione troppo complessa");
        }
        ~Depth() { --p_.depth_; }
        Parser& p_;
    };
    bool isOp(const char* s) const { return cur_.kind == Tok::Op && cur_.text == s; }

    NodePtr orExpr() {
        Depth guard(*this);
        NodePtr n = andExpr();
        // Left-associative: "a .OR. b .OR. c" builds Or(Or(a, b), c).
        while (isOp("OR")) {
            advance();
            n = std::make_unique<BinaryNode>(Op::Or, std::move(n), andExpr());
        }
        return n;
    }

    NodePtr andExpr() {
        NodePtr n = notExpr();
        while (isOp("AND")) {
            advance();
            n = std::make_unique<BinaryNode>(Op::And, std::move(n), notExpr());
        }
        return n;
    }

    NodePtr notExpr() {
        Depth guard(*this);
        // NOT sits above the comparisons, so ".NOT. a = b" negates the result of a = b.
        if (isOp("NOT") || isOp("!")) {
            advance();
            return std::make_unique<NotNode>(notExpr());
        }
        return relation();
    }

    NodePtr relation() {
        NodePtr n = additive();
        // Order in this table does not matter, because isOp compares the whole spelling the lexer
        // already built; "==" never matches "=".
        static const std::pair<const char*, Op> ops[] = {
            {"=", Op::Eq},  {"==", Op::ExactEq}, {"<>", Op::Ne}, {"#", Op::Ne},
            {"!=", Op::Ne}, {"<", Op::Lt},       {"<=", Op::Le}, {">", Op::Gt},
            {">=", Op::Ge}, {"$", Op::Contains}};
        for (const auto& [spelling, op] : ops) {
            if (isOp(spelling)) {
                advance();
                // Only one comparison is taken per level; in "a<b<c" the second "<" is left
                // unconsumed, and parse() or expect() then rejects it.
                return std::make_unique<BinaryNode>(op, std::move(n), additive());
            }
        }
        return n;
    }

    NodePtr additive() {
        NodePtr n = multiplicative();
        // Left-associative: "10-4-3" builds Sub(Sub(10, 4), 3), which is 3.
        while (isOp("+") || isOp("-")) {
            Op op = cur_.text == "+" ? Op::Add : Op::Sub;
            advance();
            n = std::make_unique<BinaryNode>(op, std::move(n), multiplicative());
        }
        return n;
    }

    NodePtr multiplicative() {
        NodePtr n = power();
        while (isOp("*") || isOp("/") || isOp("%")) {
            Op op = cur_.text == "*" ? Op::Mul : (cur_.text == "/" ? Op::Div : Op::Mod);
            advance();
            n = std::make_unique<BinaryNode>(op, std::move(n), power());
        }
        return n;
    }

    NodePtr power() {
        Depth guard(*this);
        NodePtr n = unary();
        // The right operand recurses into power(), so "2^3^2" is 2^(3^2). Because unary() is
        // tighter, "-2^2" folds to the literal -2 and gives (-2)^2.
        if (isOp("^") || isOp("**")) {
            advance();
            return std::make_unique<BinaryNode>(Op::Pow, std::move(n), power());
        }
        return n;
    }

    NodePtr unary() {
        Depth guard(*this);
        if (isOp("-")) {
            advance();
            NodePtr operand = unary();
            // Folding a numeric literal in place keeps "-5" a constant; two minus signs fold twice
            // and give 5 again. The cast relies on constant being set only for LiteralNode.
            if (operand->constant && operand->info.type == ExprType::Numeric) {
                auto& lit = static_cast<LiteralNode&>(*operand);
                lit.number = -lit.number;
                return operand;
            }
            return std::make_unique<NegateNode>(std::move(operand));
        }
        if (isOp("+")) {
            advance();
            // A unary plus is dropped, leaving its operand unchanged.
            return unary();
        }
        return primary();
    }

    NodePtr primary() {
        Token t = cur_;
        switch (t.kind) {
            case Tok::Number: {
                advance();
                auto n = std::make_unique<LiteralNode>(ExprType::Numeric, "", t.number, 0, false);
                std::size_t dot = t.text.find('.');
                // Decimals count the digits after the dot as written: "12.50" has its dot at index
                // 2 in 5 characters, which gives 2, and "7" gives 0.
                n->info.decimals =
                    dot == std::string::npos ? 0 : static_cast<int>(t.text.size() - dot - 1);
                return n;
            }
            case Tok::String:
                advance();
                return std::make_unique<LiteralNode>(ExprType::Character, t.text, 0, 0, false);
            case Tok::Date:
                advance();
                return std::make_unique<LiteralNode>(ExprType::Date, "", 0,
                                                     static_cast<std::int32_t>(t.number), false);
            case Tok::LParen: {
                advance();
                // Parentheses restart at the loosest rule, so any expression may appear inside
                // them.
                NodePtr n = orExpr();
                expect(Tok::RParen, "manca la parentesi chiusa");
                return n;
            }
            case Tok::Ident:
                return identifier(t);
            case Tok::End:
                Lexer::fail(t.pos, "espressione incompleta");
            default:
                Lexer::fail(t.pos, "elemento inatteso");
        }
    }

    NodePtr identifier(const Token& t) {
        // Advancing first lets cur_ show whether '(' follows. A name followed by '(' is always a
        // call, even when a field has the same name.
        advance();
        if (t.text.front() == '.') {
            bool v = t.text == ".T." || t.text == ".Y.";
            return std::make_unique<LiteralNode>(ExprType::Logical, "", 0, 0, v);
        }
        if (cur_.kind == Tok::LParen) return call(t);
        // Fields are searched in declaration order, so the first one whose upper-cased name
        // matches wins; its position is passed to the node as the field index.
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (upper(fields_[i].name) == t.text)
                return std::make_unique<FieldNode>(fields_[i], static_cast<int>(i));
        throw UnknownField("campo " + t.text + " sconosciuto alla posizione " +
                           std::to_string(t.pos + 1));
    }

    NodePtr call(const Token& t) {
        // The function is looked up before the '(' is consumed, so the error position is that of
        // the name.
        const FunctionDef* def = fns_.find(t.text);
        if (!def)
            throw UnknownFunction("funzione " + t.text + " sconosciuta alla posizione " +
                                  std::to_string(t.pos + 1));
        advance();
        std::vector<NodePtr> args;
        // An empty argument list "F()" gives no arguments; CallNode checks whether that count fits
        // the definition.
        if (cur_.kind != Tok::RParen) {
            args.push_back(orExpr());
            while (cur_.kind == Tok::Comma) {
                advance();
                args.push_back(orExpr());
            }
        }
        expect(Tok::RParen, "manca la parentesi chiusa");
        return std::make_unique<CallNode>(*def, std::move(args));
    }

    void expect(Tok kind, const char* what) {
        if (cur_.kind != kind) Lexer::fail(cur_.pos, what);
        advance();
    }

    Lexer lex_;
    const std::vector<FieldInfo>& fields_;
    const FunctionRegistry& fns_;
    Token cur_;
    int depth_ = 0;
};

}  // namespace

NodePtr parseExpression(std::string_view text, const std::vector<FieldInfo>& fields,
                        const FunctionRegistry& functions) {
    // The length is checked before any lexing, so oversized text is rejected without being
    // tokenized.
    if (text.size() > 4096) throw std::invalid_argument("espressione troppo lunga");
    return Parser(text, fields, functions).parse();
}

}  // namespace xbase
