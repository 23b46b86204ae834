#include "data/KeyFunctions.h"

#include <string_view>

#include "xbase/Expr.h"

namespace data {

void registerKeyFunctions() {
    // Within one day the register lines sort loads, then unloads, then book stocks.
    xbase::registerCharFunction(
        "ORDMOV", "C", 0,
        [](const xbase::ExprValue* args, std::size_t count, xbase::ExprValue& out) {
            std::string_view kind = count > 0 ? args[0].text : std::string_view();
            out.setText(kind == "G" ? std::string_view("Z") : kind);
        });
}

}  // namespace data
