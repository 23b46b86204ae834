#include "config/ConfigDialog.h"

#include "config/Catalogue.h"
#include "config/ConfigLayout.h"
#include "config/Helpers.h"
#include "config/Keys.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace config {

namespace {

// Columns and rows of the dialog font.
constexpr double kWidth = 104;
constexpr double kHeight = 23;
// The band under the folder that holds the buttons and the module picture.
constexpr double kBandRows = 2.4;

// Label widths in pixels, page by page: each fits the page's longest label.
constexpr int kLabelWidths[] = {150, 250, 250, 170, 120, 150, 260, 270};

bool given(const rt::Value& flag) {
    return !flag.isEmpty() && !(flag.isText() && rt::isBlank(flag.text()));
}

void addButtons(ConfigForm& cf, ConfigEdit& edit) {
    rt::Form& form = *cf.form;
    const double row = kHeight - kBandRows + 0.6;

    rt::FormButton save;
    save.caption = QStringLiteral("&SALVA");
    save.row = row;
    save.col = 1;
    save.validatesFields = true;
    save.action = [&form, &cf, &edit] {
        if (const auto refusal = checkBeforeSave(edit)) {
            rt::ui().alert(refusal->message);
            form.focusField(cf.field(refusal->setting));
            return;
        }
        if (CFG_REG(edit)) form.close(1);
    };
    form.addButton(std::move(save));

    form.addButton(rt::exitButton(form, row, 11));

    rt::FormImage picture;
    picture.resource = QStringLiteral("CFG_GET");
    picture.width = picture.height = 28;
    picture.row = kHeight - kBandRows + 0.3;
    picture.col = kWidth - 1 - 28 / rt::kFormColumnPixels;
    form.addImage(picture);
}

}  // namespace

int ConfigForm::field(const QString& setting) const {
    auto it = fields.find(setting.toUpper());
    return it == fields.end() ? -1 : it->second;
}

ConfigForm buildConfigForm(ConfigEdit& edit) {
    const QStringList printers = installedPrinters().value_or(QStringList());
    ConfigForm cf;
    rt::Form& form = *cf.form;
    form.title = QStringLiteral("Configurazione");
    form.icon = QStringLiteral("CFG_ICO");
    form.width = kWidth;
    form.height = kHeight;
    form.font = rt::sayFont();
    // The values the dialog opens with are the stored settings: leaving one unchanged, or
    // saving, runs no picker on it.
    form.openValuesAccepted = true;
    form.pages = cataloguePages();
    form.folder = {0.2, 0.5, kHeight - kBandRows, kWidth - 0.5};

    void (*const pages[])(PageLayout&) = {generalPage, optionsPage,   telematicPage, invoicePage,
                                          dasPage,     documentsPage, nullptr,       exportPage};
    for (int i = 0; i < form.pages.size(); ++i) {
        PageLayout p(cf, edit, i, kLabelWidths[i]);
        if (pages[i])
            pages[i](p);
        else
            printerPage(p, printers);
    }
    addButtons(cf, edit);
    return cf;
}

bool CFG_PRG(const rt::Value& noPassword) {
    if (rt::callFunction(QStringLiteral("OPE_LIVE"), {rt::Value(1)}, rt::Value(1))
            .number()
            .toInt() == 4) {
        rt::ui().alert(QStringLiteral("Non si dispone delle autorizzazioni necessarie a "
                                      "compiere questa operazione"),
                       rt::PRG_TIT);
        return false;
    }
    if (!given(noPassword)) {
        // No code could ever be right: the user is told how the installation sets one.
        if (!accessCodeSet()) {
            rt::ui().alert(accessCodeMissingText());
            return false;
        }
        // Without the access code prompt nobody can answer it: the dialog stays closed.
        if (!rt::callFunction(QStringLiteral("PASSWORD"), {}, rt::Value(false)).logical())
            return false;
    }
    ConfigEdit edit;
    ConfigForm cf = buildConfigForm(edit);
    rt::showForm(*cf.form);
    return true;
}

void registerConfig() {
    rt::registerFunction(QStringLiteral("CFG_PRG"), [](const rt::Args& a) {
        return rt::Value(CFG_PRG(a.empty() ? rt::Value() : a[0]));
    });
    rt::registerFunction(QStringLiteral("CFG_RAG"),
                         [](const rt::Args&) { return rt::Value(CFG_RAG()); });
    // Code field and description field, filled on a choice.
    rt::registerFunction(QStringLiteral("CFG_UFF"), [](rt::Args& a) {
        a.resize(std::max<std::size_t>(a.size(), 2));
        QString code = a[0].text(), description = a[1].text();
        const bool ok = CFG_UFF(code, description);
        a[0] = rt::Value(code);
        a[1] = rt::Value(description);
        return rt::Value(ok);
    });
    rt::registerFunction(QStringLiteral("PRN_NAME"), [](const rt::Args& a) {
        return rt::Value(
            PRN_NAME(a.empty() ? QString() : a[0].text(), a.size() > 1 ? a[1].text() : QString()));
    });
    rt::registerFunction(QStringLiteral("FAT_COPIE"), [](const rt::Args& a) {
        return rt::Value(FAT_COPIE(a.empty() ? QString() : a[0].text()));
    });
}

}  // namespace config
