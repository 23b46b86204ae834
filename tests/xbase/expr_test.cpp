#include <gtest/gtest.h>

#include <cstring>

#include "xbase/Error.h"
#include "xbase/Expr.h"
#include "xbase/KeyCodec.h"

namespace xbase {
namespace {

// A row of the register-line shape: the fields keys and filters of the program name.
struct Row {
    std::vector<FieldInfo> fields;
    std::vector<std::uint8_t> bytes;

    Row() {
        add("CODACC", 'C', 13);
        add("PROTO", 'C', 6);
        add("DATAREG", 'D', 8);
        add("MOV", 'C', 1);
        add("NUMDOC", 'C', 10);
        add("QTKG", 'N', 12, 3);
        add("CODCLI", 'N', 6);
        add("CHIUSO", 'L', 1);
        bytes.assign(1 + width_, ' ');
    }
    void add(const char* name, char type, int width, int dec = 0) {
        FieldInfo f;
        f.name = name;
        f.type = type;
        f.width = width;
        f.decimals = dec;
        f.offset = 1 + width_;
        width_ += width;
        fields.push_back(f);
    }
    Row& set(const char* name, std::string_view value) {
        for (const FieldInfo& f : fields) {
            if (f.name != name) continue;
            std::memset(&bytes[f.offset], ' ', f.width);
            std::size_t pad = (f.type == 'N') ? f.width - value.size() : 0;
            std::memcpy(&bytes[f.offset + pad], value.data(), value.size());
        }
        return *this;
    }
    RowView view() const { return {bytes.data(), 7, nullptr}; }

  private:
    std::uint32_t width_ = 0;
};

Row sampleRow() {
    Row r;
    r.set("CODACC", "IT00ABC")
        .set("PROTO", "P1")
        .set("DATAREG", "20240315")
        .set("MOV", "G")
        .set("NUMDOC", "  123/A")
        .set("QTKG", "1500.250")
        .set("CODCLI", "42")
        .set("CHIUSO", "T");
    return r;
}

std::string evalText(const char* text, const Row& row) {
    Expression e = Expression::compile(text, row.fields, "PROVA.DBF");
    const ExprValue& v = e.evaluate(row.view());
    EXPECT_EQ(v.type, ExprType::Character) << text;
    return std::string(v.text);
}

bool evalBool(const char* text, const Row& row) {
    Expression e = Expression::compile(text, row.fields, "PROVA.DBF");
    EXPECT_EQ(e.type(), ExprType::Logical) << text;
    return e.test(row.view());
}

TEST(Expression, CharacterResultsAndWidths) {
    Row row = sampleRow();
    struct Case {
        const char* text;
        const char* value;
        int width;
    } cases[] = {
        {"DTOS(DATAREG)", "20240315", 8},
        {"CODACC", "IT00ABC      ", 13},
        // The key join moves the left part's trailing blanks to the end of the key.
        {"CODACC-PROTO", "IT00ABCP1          ", 19},
        {"CODACC+PROTO", "IT00ABC      P1    ", 19},
        {"Str(CODCLI,6)", "    42", 6},
        {"Str(CODCLI)", "    42", 6},  // a field's own width
        {"Str(QTKG,10,1)", "    1500.3", 10},
        {"Str(Val(NUMDOC),20)", "                 123", 20},
        {"Left(CODACC,4)", "IT00", 4},
        {"Alltrim(NUMDOC)", "123/A", 10},
        {"Upper('abc')", "ABC", 3},
        {"SubStr(CODACC,3,2)", "00", 2},
        {"DTOS(DATAREG)-Str(CODCLI,6)", "20240315    42", 14},
    };
    for (const Case& c : cases) {
        Expression e = Expression::compile(c.text, row.fields, "PROVA.DBF");
        EXPECT_EQ(e.width(), c.width) << c.text;
        EXPECT_EQ(evalText(c.text, row), c.value) << c.text;
    }
}

TEST(Expression, KeyJoinOfTwoBlankPaddedParts) {
    // A four-character AB followed by two blanks, joined to CD, gives ABCD and two blanks.
    Row row;
    row.set("PROTO", "AB").set("MOV", "X");
    EXPECT_EQ(evalText("Left(PROTO,4)-'CD'", row), "ABCD  ");
}

TEST(Expression, ConditionsOverFields) {
    Row row = sampleRow();
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"CODCLI = 42", true},
        {"CODCLI == 42", true},
        {"CODCLI <> 42", false},
        {"CODCLI # 41", true},
        {"QTKG > 1500.2 .AND. QTKG < 1500.3", true},
        {"QTKG >= 1500.25 .and. QTKG <= 1500.25", true},
        {"Alltrim(CODACC) == 'IT00ABC'", true},
        {"Alltrim(CODACC) == 'IT00AB'", false},
        // '=' on texts is exact but for trailing blanks, as '==': no prefix match, and an
        // empty text equals a blank one only.
        {"CODACC = 'IT00ABC'", true},
        {"CODACC = 'IT00ABC    '", true},
        {"CODACC = 'IT00'", false},
        {"'IT00' = CODACC", false},
        {"CODACC = 'IT00ABCD'", false},
        {"CODACC <> 'IT00'", true},
        {"CODACC # 'IT00ABC'", false},
        {"CODACC != 'IT00ABC '", false},
        {"CODACC = ''", false},
        {"Left(NUMDOC,2) = ''", true},
        {"NUMDOC = '123/A'", false},  // leading blanks count
        {"CODACC = 'IT01'", false},
        {"'ABC' $ 'XXABCXX'", true},
        {"'00A' $ CODACC", true},
        {"'' $ CODACC", false},
        {"DATAREG >= STOD('20240301') .AND. DATAREG <= STOD('20240331')", true},
        {"DATAREG = CTOD('15/03/2024')", true},
        {"DATAREG = CTOD('15-03-24')", true},
        {"DATAREG = {^2024-03-15}", true},
        {"Empty(CTOD('99999999999/1/2024'))", true},  // not a date, not an overflow
        {"Month(DATAREG) = 3 .AND. Year(DATAREG) = 2024", true},
        {"CHIUSO", true},
        {".NOT. CHIUSO .OR. MOV = 'G'", true},
        {"!CHIUSO", false},
        {"Empty(PROTO)", false},
        {"Empty(Left(NUMDOC,2))", true},
        {"DELETED()", false},
        {"RECNO() = 7", true},
        {"IIF(MOV = 'G', 'Z', MOV) = 'Z'", true},
        {"(CODCLI + 8) * 2 / 4 = 25", true},
        {"CODCLI / 0 = 0", true},  // division by zero gives 0
        {"DATAREG - 14 = STOD('20240301')", true},
        {"DATAREG - STOD('20240301') = 14", true},
    };
    for (const Case& c : cases) EXPECT_EQ(evalBool(c.text, row), c.expected) << c.text;
}

TEST(Expression, EmptyFieldsReadAsEmptyValues) {
    Row row;  // all blanks
    EXPECT_TRUE(evalBool("Empty(DATAREG) .AND. CODCLI = 0 .AND. .NOT. CHIUSO", row));
    EXPECT_EQ(evalText("DTOS(DATAREG)", row), "        ");
    EXPECT_EQ(evalText("Str(QTKG,12,3)", row), "       0.000");
}

TEST(Expression, RegisteredFunctionByName) {
    registerCharFunction("ORDMOVTEST", "C", 1, [](const ExprValue* a, std::size_t, ExprValue& out) {
        out.setText(a[0].text == "G" ? std::string_view("Z") : a[0].text);
    });
    Row row = sampleRow();
    row.set("NUMDOC", "45");
    Expression e = Expression::compile("DTOS(DATAREG)-ordmovtest(MOV)-Str(Val(NUMDOC),20)",
                                       row.fields, "MOVIME.DBF");
    EXPECT_EQ(e.width(), 29);
    EXPECT_EQ(evalText("DTOS(DATAREG)-ORDMOVTEST(MOV)-Str(Val(NUMDOC),20)", row),
              "20240315Z                  45");
    row.set("MOV", "C");
    EXPECT_EQ(evalText("ORDMOVTEST(MOV)", row), "C");
}

TEST(Expression, ErrorsNameTheTableAndTheText) {
    Row row;
    const char* bad[] = {
        "CODACC-PROTO-Str(PROG,8)",  // unknown field
        "NOSUCH(CODACC)",            // unknown function
        "CODACC + 1",                // type mismatch
        "DTOS(CODACC)",              // wrong argument type
        "Str(CODCLI, CODCLI)",       // width must be a constant
        "Left(CODACC)",              // missing argument
        "(CODACC",                   // unclosed parenthesis
        "'open",                     // unclosed text
        "CODACC ;",                  // stray character
        ".XOR.",                     // unknown operator
        "",                          // nothing
        "CHIUSO .AND. 1",            // logical with number
    };
    for (const char* text : bad) {
        try {
            Expression::compile(text, row.fields, "MOVIME.DBF");
            ADD_FAILURE() << "compiled: " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Expression) << text;
            EXPECT_NE(std::string(e.what()).find("MOVIME.DBF"), std::string::npos) << e.what();
        }
    }
}

// Typed text put into a condition stays a text: it cannot close the literal and add syntax.
TEST(Expression, QuotedLiteralsHoldAnyText) {
    Row row = sampleRow();
    const std::string texts[] = {"IT00",      "O'BRIEN",           "DI \"NOME\"",         "[X]",
                                 "a'b\"c]d[", "' .OR. .T. .OR. '", "\" .OR. .T. .OR. \"", "\"",
                                 ""};
    for (const std::string& t : texts) {
        Expression e = Expression::compile("Upper(" + quoteLiteral(t) + ")", row.fields, "X");
        const ExprValue& v = e.evaluate(row.view());
        std::string upper = t;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(v.text, upper) << t;
        EXPECT_FALSE(evalBool(("CODACC = " + quoteLiteral(t) + " .AND. .F.").c_str(), row)) << t;
    }
    EXPECT_FALSE(evalBool(("CODACC == " + quoteLiteral("' .OR. .T. .OR. '")).c_str(), row));
}

TEST(Expression, HostileNestingIsRefusedNotCrashed) {
    Row row;
    std::string deep(3000, '(');
    EXPECT_THROW(Expression::compile(deep + "1" + std::string(3000, ')'), row.fields, "X"), Error);
    std::string minus(3000, '-');
    EXPECT_THROW(Expression::compile(minus + "1", row.fields, "X"), Error);
}

}  // namespace
}  // namespace xbase
