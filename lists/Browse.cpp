#include "lists/Browse.h"

#include <QFileInfo>

#include "config/Settings.h"
#include "data/Table.h"
#include "lists/ListScreen.h"
#include "lists/Modules.h"
#include "lists/TableModel.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/Picture.h"
#include "runtime/WorkArea.h"

namespace lists {

namespace {

// The rows of one excise register: its code and protocol, both compared without their outer
// blanks.
RowFilter registerFilter(const QString& exciseCode, const QString& protocol) {
    FieldTest code{QStringLiteral("CODACC"), FieldTest::Kind::TrimmedEquals, exciseCode, {}, {}};
    FieldTest proto{QStringLiteral("PROTO"), FieldTest::Kind::TrimmedEquals, protocol, {}, {}};
    return RowFilter{{}, {code, proto}};
}

bool assignmentPictureExists() {
    return QFileInfo(config::findFile(rt::PRG_ARC, QStringLiteral("ASSEGNA.EMF"))).isFile();
}

}  // namespace

QString listTitle(const QString& plural, const QString& titleSpec, const QString& protocol,
                  std::int64_t recordCount) {
    if (!protocol.isEmpty() || !titleSpec.contains(QLatin1Char('/'))) return plural;
    QString count = rt::transform(rt::Value(static_cast<long long>(recordCount)),
                                  QStringLiteral("@E 999,999,999"))
                        .trimmed();
    return plural + QStringLiteral(" - [ ") + count + QLatin1Char(' ') + plural +
           QStringLiteral(" ]");
}

bool XBRW_DB(const QString& table, const Columns& columns, const QString& prefix,
             const QString& titleSpec, const QString& seekSpec,
             const std::vector<int>& printColumns, bool exportWanted, const QString& exciseCode,
             const QString& protocol, const QString& altPrefix, const RowFilter& filter) {
    const XBRW_TITLESPEC names = XBRW_TITLESPEC::parse(titleSpec);
    data::Table opened(table);
    if (!opened) return false;
    const std::optional<QString> alias = opened.alias();
    rt::WorkArea* area = opened.area();
    if (!columns.empty() && columns.front().order != 0) selectTag(*alias, columns.front().order);

    auto context = std::make_shared<XBRW_CTX>();
    context->alias = *alias;
    context->icon = moduleIcon(prefix);
    context->prefix = prefix;
    context->singular = names.singular;
    context->plural = names.plural;
    context->seekSpec = seekSpec;
    context->columns = columns;
    context->exciseCode = exciseCode;
    context->protocol = protocol;
    context->altPrefix = altPrefix;
    // A caller's filter stands for the whole life of the list, under every user filter.
    if (!filter.empty())
        context->baseFilter = filter;
    else if (!exciseCode.isEmpty())
        context->baseFilter = registerFilter(exciseCode, protocol);
    if (!context->baseFilter.empty()) applyFilter(*alias, context->baseFilter);
    area->goTop();

    context->grid =
        std::make_shared<rt::Grid>(std::make_shared<TableListModel>(*alias, columns, prefix));

    ListScreen::Setup setup;
    setup.title = listTitle(names.plural, titleSpec, protocol, area->lastRec());
    // The count follows the rows saved: the view asks for the title again after every save.
    if (protocol.isEmpty() && titleSpec.contains(QLatin1Char('/')))
        setup.titleSource = [a = *alias, plural = names.plural, titleSpec, protocol,
                             title = setup.title]() {
            rt::WorkArea* w = rt::area(a);
            return w ? listTitle(plural, titleSpec, protocol, w->lastRec()) : title;
        };
    setup.printColumns = printColumns;
    setup.exportWanted = exportWanted;
    setup.showsModule =
        prefix.compare(QLatin1String("BUO"), Qt::CaseInsensitive) == 0 && assignmentPictureExists();
    setup.showsTrack = prefix.compare(QLatin1String("RAP"), Qt::CaseInsensitive) == 0;
    // The list window holds the table while it is open.
    auto screen = std::make_shared<ListScreen>(context, setup, std::move(opened));
    context->window = screen;
    rt::frame().addChild(screen);
    return true;
}

}  // namespace lists
