#include "shell/ArchiveSelection.h"

#include <QDir>
#include <algorithm>

#include "data/Drivers.h"
#include "lists/Dialogs.h"
#include "runtime/Form.h"
#include "runtime/Frame.h"
#include "runtime/Globals.h"
#include "runtime/ListModel.h"
#include "runtime/Registry.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace shell {

namespace {

const QString kSelectionTitle = QStringLiteral("Seleziona Gestione");
const QString kRunningLabel = QStringLiteral("GESTIONE IN CORSO");

// What a name reads as a number: its leading digits after blanks ("2024 vecchio" is 2024).
int leadingNumber(const QString& name) {
    int i = 0;
    while (i < name.size() && name[i] == QLatin1Char(' ')) ++i;
    long long n = 0;
    bool any = false;
    for (; i < name.size() && name[i].isDigit() && n < 100000000; ++i) {
        n = n * 10 + name[i].digitValue();
        any = true;
    }
    return any ? static_cast<int>(n) : 0;
}

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

std::vector<ArchiveEntry> archiveList() {
    std::vector<ArchiveEntry> list{{kRunningLabel, kRunningYear, QString()}};
    const QDir program(rt::PRG_DIR.isEmpty() ? QDir::currentPath() : rt::PRG_DIR);
    for (const QString& name : program.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const int year = leadingNumber(name);
        if (year > 1900 && year != kRunningYear)
            list.push_back({QStringLiteral("GESTIONE ") + name, year, name});
    }
    std::stable_sort(list.begin(), list.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        return a.number > b.number;
    });
    return list;
}

bool SEL2_GES(const std::vector<ArchiveEntry>& list, int row) {
    if (row < 0 || row >= static_cast<int>(list.size())) return false;
    const ArchiveEntry& entry = list[static_cast<std::size_t>(row)];
    const QString program =
        withSeparator(rt::PRG_DIR.isEmpty() ? QDir::currentPath() : rt::PRG_DIR);
    const QString folder =
        entry.number == kRunningYear ? program : withSeparator(program + entry.folder);
    if (!QDir(folder).exists()) {
        rt::ui().alert(QStringLiteral("La cartella ") + QDir::toNativeSeparators(folder) +
                           QString::fromUtf8(" non è più disponibile."),
                       rt::PRG_TIT);
        return false;
    }
    rt::frame().closeAllChildren();
    rt::closeAllAreas();
    if (!QDir::setCurrent(folder)) {
        rt::ui().alert(QStringLiteral("Impossibile aprire la cartella ") +
                           QDir::toNativeSeparators(folder) + QLatin1Char('.'),
                       rt::PRG_TIT);
        return false;
    }
    rt::PRG_ARC = folder;
    rt::PRG_GES = entry.number == kRunningYear ? QString() : entry.label;
    rt::callFunction(QStringLiteral("LOAD_INIT"));
    rt::frame().rebuildMenu();
    data::GEN_DBF();
    rt::callFunction(QStringLiteral("LOAD_IVA"));
    rt::frame().refreshStatusBar();
    rt::frame().repaint();
    return true;
}

void SEL_GES() {
    const std::vector<ArchiveEntry> list = archiveList();
    if (!OPE_ALLOWED()) return;
    std::vector<QStringList> rows;
    for (const ArchiveEntry& e : list) rows.push_back({e.label});
    auto model = std::make_shared<rt::ArrayListModel>(
        std::move(rows), std::vector<rt::ListColumn>{{QString(), 100}});
    auto grid = std::make_shared<rt::Grid>(model);

    rt::Form form;
    form.title = kSelectionTitle;
    form.icon = QStringLiteral("SLG_ICO");
    form.width = 40;
    form.height = 16;
    int chosen = -1;
    auto choose = [&form, &chosen, model] {
        if (model->rowCount() == 0) return;
        chosen = static_cast<int>(model->row());
        form.close(1);
    };
    rt::FormGrid g;
    g.grid = grid;
    g.row = 0.5;
    g.col = 1;
    g.width = 300;
    g.height = 150;
    g.onKey = [choose](int key, const QString&) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        choose();
        return true;
    };
    g.onDoubleClick = choose;
    form.addGrid(std::move(g));

    rt::FormButton select;
    select.caption = QStringLiteral("SELEZIONA");
    select.isDefault = true;
    select.row = 13.5;
    select.col = 4;
    select.width = 90;
    select.action = choose;
    form.addButton(select);
    rt::FormButton cancel;
    cancel.caption = QStringLiteral("ANNULLA");
    cancel.cancel = true;
    cancel.row = 13.5;
    cancel.col = 22;
    cancel.width = 90;
    cancel.action = [&form] { form.close(0); };
    form.addButton(cancel);

    if (rt::showForm(form) != 1 || chosen < 0) return;
    SEL2_GES(list, chosen);
}

void registerArchiveSelection() {
    rt::registerFunction(QStringLiteral("SEL_GES"), [](const rt::Args&) {
        SEL_GES();
        return rt::Value();
    });
}

}  // namespace shell
