#include "lists/TableModule.h"

#include "data/Drivers.h"

namespace lists {

void registerTableModule(const QString& prefix, const data::TableLayout& layout,
                         ModuleActions actions) {
    data::registerCreator(prefix, [layout] { return layout.create(); }, {layout.name});
    data::declareTable(layout);
    data::registerIndexBuilder(prefix,
                               [layout](const data::Progress& p) { return layout.rebuild(p); });
    Module module;
    module.prefix = prefix;
    module.get = std::move(actions.get);
    module.rgs = std::move(actions.rgs);
    module.gia = std::move(actions.gia);
    module.icon = actions.icon;
    registerModule(module);
    if (actions.browse)
        rt::registerFunction(prefix + QStringLiteral("_BRW"),
                             [browse = std::move(actions.browse)](const rt::Args& args) {
                                 browse(args);
                                 return rt::Value(true);
                             });
}

}  // namespace lists
