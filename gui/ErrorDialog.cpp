#include "gui/ErrorDialog.h"
#include "gui/Guard.h"
#include "gui/Modal.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <algorithm>

#include "gui/DesktopOpen.h"
#include "runtime/Ui.h"
#include "shell/ErrorReport.h"

namespace gui {

namespace {

// The desktop opens a text file with its text editor; without one the user learns where
// the report lies.
void openReport(const QString& path) {
    if (openWithDesktop(path)) return;
    rt::ui().alert(QStringLiteral("Nessun programma disponibile per aprire il file.\r") +
                   QStringLiteral("Il rapporto dell'errore si trova in\r") +
                   QFileInfo(path).absoluteFilePath());
}

std::function<void(const QString&)>& opener() {
    static std::function<void(const QString&)> f = &openReport;
    return f;
}

constexpr int kWidth = 400;
constexpr int kHeight = 292;
constexpr int kButtonW = 90;
constexpr int kButtonH = 26;

QStringList widgetClasses() {
    QSet<QString> seen;
    for (QWidget* w : QApplication::allWidgets())
        seen.insert(QString::fromLatin1(w->metaObject()->className()));
    QStringList out(seen.begin(), seen.end());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void ErrorDialog::setReportOpener(std::function<void(const QString&)> f) {
    opener() = f ? std::move(f) : std::function<void(const QString&)>(&openReport);
}

ErrorDialog::ErrorDialog(const shell::ErrorDialogData& data, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Report Errore"));
    setModal(true);
    setFixedSize(kWidth, kHeight);

    auto* text = new QLabel(data.errorLine, this);
    text->setObjectName(QStringLiteral("errorText"));
    text->setFrameStyle(QFrame::Box | QFrame::Sunken);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(10, 10, kWidth - 20 - 120 - 10, 58);

    auto* show = new QPushButton(QStringLiteral("Mostra errore.log"), this);
    show->setObjectName(QStringLiteral("showLog"));
    show->setAutoDefault(false);
    show->setGeometry(kWidth - 10 - 120, 10, 120, kButtonH);
    // A report that could not be written is said, never opened as if it were there.
    connect(show, &QPushButton::clicked, this,
            gui::guard([path = data.logPath, unwritten = data.logUnwritten] {
                if (path.isEmpty())
                    rt::ui().alert(unwritten);
                else if (opener())
                    opener()(path);
            }));

    auto* label = new QLabel(QStringLiteral("Stack List"), this);
    label->setGeometry(10, 74, 200, 16);
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("stackList"));
    list->addItems(data.stack);
    list->setGeometry(10, 92, kWidth - 20, kHeight - 92 - kButtonH - 20);

    int left = 10;
    QPushButton* terminate =
        addChoice(QStringLiteral("&TERMINA"), shell::ErrorChoice::Terminate, left);
    terminate->setDefault(true);
    terminate->setFocus();
    left += kButtonW + 10;
    if (data.canRetry) {
        addChoice(QStringLiteral("&RIPROVA"), shell::ErrorChoice::Retry, left);
        left += kButtonW + 10;
    }
    if (data.canDefault) addChoice(QStringLiteral("&CONTINUA"), shell::ErrorChoice::Continue, left);
}

QPushButton* ErrorDialog::addChoice(const QString& text, shell::ErrorChoice choice, int left) {
    auto* b = new QPushButton(text, this);
    b->setGeometry(left, kHeight - kButtonH - 10, kButtonW, kButtonH);
    connect(b, &QPushButton::clicked, this, gui::guard([this, choice] {
                choice_ = choice;
                accept();
            }));
    return b;
}

void installErrorDialog() {
    shell::setErrorView([](const shell::ErrorDialogData& data) {
        const Modal modal;
        ErrorDialog dialog(data, modal.owner());
        dialog.exec();
        return dialog.choice();
    });
    shell::setClassLister(&widgetClasses);
}

}  // namespace gui
