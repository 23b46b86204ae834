// libFuzzer target: the key and filter expression compiler. The input is expression text,
// compiled against a row of every field type and evaluated on a blank and a filled row. Only
// xbase::Error may come out of compiling; evaluating a compiled expression never fails.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/Error.h"
#include "xbase/Expr.h"

namespace {

struct Schema {
    std::vector<xbase::FieldInfo> fields;
    std::vector<std::uint8_t> blank, filled;

    Schema() {
        add("CODICE", 'C', 10, 0, "AB12      ");
        add("DATAREG", 'D', 8, 0, "20240229");
        add("QTA", 'N', 12, 3, "   -1234.567");
        add("ATTIVO", 'L', 1, 0, "T");
        add("NOTE", 'M', 10, 0, "         9");
        add("NUMDOC", 'C', 6, 0, " 12/A ");
        blank.assign(filled.size(), ' ');
    }
    void add(const char* name, char type, std::uint32_t width, int dec, const char* value) {
        if (filled.empty()) filled.push_back(' ');
        xbase::FieldInfo f;
        f.name = name;
        f.type = type;
        f.width = width;
        f.decimals = dec;
        f.offset = static_cast<std::uint32_t>(filled.size());
        fields.push_back(f);
        filled.insert(filled.end(), value, value + width);
    }
};

class Memo : public xbase::MemoSource {
  public:
    void readMemo(int, const std::uint8_t*, std::string& out) const override { out = "nota"; }
};

bool registered = [] {
    xbase::registerCharFunction(
        "ORDMOV", "C", 1, [](const xbase::ExprValue* a, std::size_t, xbase::ExprValue& out) {
            out.setText(a[0].text == "G" ? std::string_view("Z") : a[0].text.substr(0, 1));
        });
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Schema schema;
    static const Memo memo;
    (void)registered;
    std::string text(reinterpret_cast<const char*>(data), size);
    xbase::Expression e;
    try {
        e = xbase::Expression::compile(text, schema.fields, "FUZZ.DBF");
    } catch (const xbase::Error&) {
        return 0;
    }
    for (const auto* row : {&schema.blank, &schema.filled}) {
        const xbase::ExprValue& v = e.evaluate({row->data(), 3, &memo});
        if (v.type == xbase::ExprType::Character && v.text.size() > (1u << 24)) __builtin_trap();
        (void)e.test({row->data(), 3, &memo});
    }
    return 0;
}
