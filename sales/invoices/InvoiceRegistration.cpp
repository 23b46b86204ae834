#include "lists/Modules.h"
#include "runtime/Registry.h"
#include "sales/invoices/InvoiceScreens.h"

namespace sales {

void registerInvoiceScreens() {
    lists::registerModule({.prefix = kInvoiceListPrefix, .get = FAT_GET});
    lists::registerBrwPrint(QStringLiteral("FAT_STA"), FAT_STA);
    lists::registerBrwSearch(QStringLiteral("FAT_SRC"), FAT_SRC);
    rt::registerFunction(QStringLiteral("FAT_BRW"),
                         [](const rt::Args&) { return rt::Value(FAT_BRW()); });
    // The menu and the main bar: (mode), a new invoice without a list.
    rt::registerFunction(QStringLiteral("FAT_GET"), [](const rt::Args& a) {
        lists::GetRequest request;
        request.mode = lists::recordMode(a.empty() ? 1 : static_cast<int>(a[0].number().toInt()));
        return rt::Value(FAT_GET(request));
    });
}

}  // namespace sales
