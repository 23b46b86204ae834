#include "lists/Brw.h"

#include <QHash>

#include "lists/Browse.h"
#include "lists/Dialogs.h"
#include "lists/Modules.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"
#include "runtime/Frame.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"

namespace lists {

namespace {

constexpr int kEntryLength = 30;

QHash<QString, BrwPrint>& prints() {
    static QHash<QString, BrwPrint> t;
    return t;
}

QHash<QString, BrwSearch>& searches() {
    static QHash<QString, BrwSearch> t;
    return t;
}

// The same columns with the fields they show, for their widest cells alone: the cells
// themselves are the module's.
Columns shapeColumns(const BrwColumns& columns) {
    Columns out;
    for (const BRW_COLDEF& c : columns)
        out.push_back({c.header, c.field, c.width, c.right, c.order, c.picture});
    return out;
}

// The table's rows as the list screen's model reads them, with the module's own cell texts.
class BrowseModel : public TableListModel {
  public:
    BrowseModel(const QString& alias, const Columns& columns, BrwColumns cells,
                std::function<std::optional<rt::Rgb>(const rt::WorkArea&)> color)
        : TableListModel(alias, columns, {}),
          shapes_(alias, shapeColumns(cells), {}),
          cells_(std::move(cells)),
          color_(std::move(color)) {}

    rt::ListColumn column(int c) const override {
        rt::ListColumn column = TableListModel::column(c);
        const rt::ListColumn shape = shapes_.column(c);
        column.sample = shape.sample;
        column.codeLength = shape.codeLength;
        return column;
    }

    std::optional<rt::Rgb> rowColor() const override {
        rt::WorkArea* a = rt::area(alias());
        if (!color_ || !a || a->eof()) return std::nullopt;
        return color_(*a);
    }

    QString cell(int c) const override {
        rt::WorkArea* a = rt::area(alias());
        if (!a || a->eof() || c < 0 || c >= static_cast<int>(cells_.size())) return {};
        const BRW_COLDEF& d = cells_[static_cast<std::size_t>(c)];
        // The grid draws '&' as an accelerator mark unless it is doubled.
        return d.text ? QString(d.text(*a)).replace(QLatin1Char('&'), QStringLiteral("&&"))
                      : QString();
    }

  private:
    // The module's columns over their fields: what their widest cells are.
    TableListModel shapes_;
    BrwColumns cells_;
    std::function<std::optional<rt::Rgb>(const rt::WorkArea&)> color_;
};

// The columns as the list screen's grid and views know them: header, width, alignment and
// the tag of the header click.
Columns gridColumns(const BrwColumns& columns) {
    Columns out;
    for (const BRW_COLDEF& c : columns)
        out.push_back({c.header, {}, c.width, c.right, c.order, {}});
    return out;
}

BrwContext makeContext(const QString& alias, const BrwSpec& spec) {
    auto c = std::make_shared<BRW_CTX>();
    c->alias = alias;
    c->icon = spec.icon;
    c->prefix = spec.prefix;
    c->printFunction = spec.printFunction;
    c->searchFunction = spec.searchFunction;
    c->singular = spec.firstLabel;
    c->plural = spec.secondLabel;
    c->fontPixels = spec.fontPixels;
    c->columns = gridColumns(spec.columns);
    c->extra = spec.extra;
    c->grid = std::make_shared<rt::Grid>(
        std::make_shared<BrowseModel>(alias, c->columns, spec.columns, spec.rowColor));
    return c;
}

// The list window of the pattern: the list screen's window with its own bar, keys and popup.
class BrwScreen : public ListScreen {
  public:
    BrwScreen(BrwContext context, const QString& title, data::Table table, const BrwSpec& spec)
        : ListScreen(context, title, std::move(table), Look{110, 40, true, context->fontPixels}),
          brw_(std::move(context)) {
        if (spec.countedTitle)
            setTitleSource([alias = brw_->alias, count = spec.countedTitle, title] {
                rt::WorkArea* a = rt::area(alias);
                return a ? count(a->lastRec()) : title;
            });
        buildButtons();
        if (spec.buttons) spec.buttons(brw_, buttons_);
        const std::vector<ListButton>& extra = spec.extraButtons;
        for (const ListButton& b : extra) buttons_.push_back(b);
        popup_ = BRW_POP(brw_);
        // No key reaches a button the module set up itself unless its tooltip names one (the
        // invoice's print, the price list): the popup offers it, so it is not for the mouse only.
        bool first = true;
        for (const ListButton& b : buttons_) {
            if (b.tooltip.startsWith(QLatin1Char('['))) continue;  // "[F5] …": its key runs it
            if (first) popup_.push_back({});
            first = false;
            popup_.push_back({b.tooltip.isEmpty() ? b.caption.trimmed() : b.tooltip, b.menuBitmap,
                              b.run, b.available});
        }
    }
    bool key(int key, const QString& text) override {
        return BRW_KEY(brw_, key, text) != BrwKey::Ignored;
    }
    // Only the record and print keys stand for buttons; every other key is simply not one of
    // this list's.
    bool disabledKey(int key) const override {
        switch (key) {
            case Qt::Key_F1:
            case Qt::Key_Insert:
            case Qt::Key_F2:
            case Qt::Key_F3:
            case Qt::Key_Delete:
            case Qt::Key_F4:
            case Qt::Key_F5:
            case Qt::Key_F6:
                return true;
            default:
                return false;
        }
    }

  private:
    void buildButtons() {
        static const char* const kCaptions[] = {"Nuovo",     "Modifica", "Cancella", "Mostra",
                                                "Anteprima", "Stampa",   "Ricerca"};
        static const char* const kBitmaps[] = {"XBINS", "XBMOD", "XBCAN", "XBVIS",
                                               "XBANT", "XBSTA", "XBSRC"};
        BrwContext c = brw_;
        const QString prefix = c->prefix;
        auto dialog = [prefix] { return hasGet(prefix); };
        for (int n = 1; n <= 7; ++n) {
            ListButton b;
            b.number = n;
            b.caption = QString::fromLatin1(kCaptions[n - 1]);
            b.tooltip = TIPS(n, *c);
            b.barBitmap = QString::fromLatin1(kBitmaps[n - 1]) + QStringLiteral("_BAR");
            b.menuBitmap = QString::fromLatin1(kBitmaps[n - 1]) + QStringLiteral("_MEN");
            if (n <= 4) {
                b.run = [c, n] { BRW_KEY(c, Qt::Key_F1 + n - 1); };
                b.available = dialog;
            } else if (n <= 6) {
                const bool preview = n == 5;
                b.run = [c, preview] { brwPrint(c, preview); };
                b.available = [c] {
                    return c->printFunction.isEmpty() || hasBrwPrint(c->printFunction);
                };
            } else {
                b.run = [c] { BRW_KEY(c, Qt::Key_F8); };
                b.available = [c] { return hasBrwSearch(c->searchFunction); };
            }
            buttons_.push_back(std::move(b));
        }
    }
    BrwContext brw_;
};

// The pick dialog of the pattern: the pick list's dialog with its own keys and popup.
class BrwPick : public PickList {
  public:
    BrwPick(BrwContext context, Setup setup) : PickList(context, std::move(setup)), brw_(context) {}
    bool key(int key, const QString& text) override {
        switch (SEL_KEY(brw_, key, text)) {
            case BrwKey::Chosen:
                choose();
                return true;
            case BrwKey::Used:
                return true;
            case BrwKey::Ignored:
                break;
        }
        return false;
    }
    std::vector<MenuItem> popup() override { return SEL_POP(brw_); }

  private:
    BrwContext brw_;
};

}  // namespace

void registerBrwPrint(const QString& name, BrwPrint print) {
    prints().insert(name.toUpper(), std::move(print));
}

void registerBrwSearch(const QString& name, BrwSearch search) {
    searches().insert(name.toUpper(), std::move(search));
}

bool hasBrwPrint(const QString& name) {
    return !name.isEmpty() && prints().value(name.toUpper());
}

bool hasBrwSearch(const QString& name) {
    return !name.isEmpty() && searches().value(name.toUpper());
}

bool brwPrint(const BrwContext& context, bool preview) {
    if (context->printFunction.isEmpty()) return BRW_REPORT(context, preview);
    BrwPrint print = prints().value(context->printFunction.toUpper());
    if (!print) return false;
    print(context, preview);
    return true;
}

bool brwSearch(const BrwContext& context, std::optional<QChar> key) {
    if (context->searchFunction.isEmpty()) return false;
    BrwSearch search = searches().value(context->searchFunction.toUpper());
    if (!search) return false;
    search(context, key);
    return true;
}

bool openBrowseWindow(const BrwSpec& spec) {
    data::Table table(spec.table);
    if (!table) return false;
    table->selectTag(spec.tag);
    BrwContext context = makeContext(table.alias(), spec);
    context->baseFilter = spec.filter;
    if (!spec.filter.empty()) applyFilter(table.alias(), spec.filter);
    table->goTop();
    if (spec.start) spec.start(*table);
    auto screen = std::make_shared<BrwScreen>(context, spec.title, std::move(table), spec);
    context->window = screen;
    rt::frame().addChild(screen);
    return true;
}

bool pickFromBrowse(const QString& alias, const BrwSpec& spec) {
    BrwContext context = makeContext(alias, spec);
    PickList::Setup setup;
    setup.title = spec.title;
    setup.icon = spec.icon;
    setup.fontPixels = spec.fontPixels;
    setup.widthPixels = spec.dialogWidth;
    setup.heightPixels = spec.dialogHeight;
    setup.recordKeys = !spec.chooseOnly;
    if (spec.chooseOnly) {
        auto plain = std::make_shared<PickList>(context, setup);
        context->window = plain;
        return showPickList(*plain);
    }
    auto pick = std::make_shared<BrwPick>(context, setup);
    context->window = pick;
    return showPickList(*pick);
}

data::Table BRW_SEL(const std::optional<QString>& typed, const BrwSpec& spec,
                    const QString& label) {
    QString text;
    if (typed) {
        text = rt::alltrim(*typed);
    } else {
        QString entry(kEntryLength, QLatin1Char(' '));
        if (!MSGCERCA(QStringLiteral("Seleziona ") + label,
                      label + QStringLiteral(" da ricercare:"), entry,
                      spec.prefix + QStringLiteral("GET")))
            return {};
        text = rt::alltrim(entry);
    }
    data::Table t(spec.table);
    if (!t) return {};
    const rt::Decimal number = valNumber(text);
    bool exact = false;
    if (!number.isZero()) {
        t->selectTag(1);
        seekValue(t.alias(), number);
        const rt::Value key = tagKey(t.alias(), 1);
        exact = !t->eof() && (key.isNumber() ? key.number() == number
                                             : rt::alltrim(key.text()) == text.toUpper());
    } else {
        t->selectTag(2);
        seekValue(t.alias(), text.toUpper());
    }
    if (exact) return t;
    if (t->eof()) t->skip(-1);
    // The dialog lets the display run: a table closed meanwhile is no choice.
    if (pickFromBrowse(t.alias(), spec) && t) return t;
    return {};
}

}  // namespace lists
