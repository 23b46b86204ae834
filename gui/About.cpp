#include "gui/About.h"
#include "gui/Guard.h"
#include "gui/Modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/Pictures.h"
#include "shell/SystemInfo.h"

namespace gui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Informazioni sul programma"));
    setWindowIcon(icon(QStringLiteral("XINFO_ICO")));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    setFont(font);

    auto* logo = new QLabel(this);
    logo->setPixmap(picture(QStringLiteral("SYSLOGO"), QSize(300, 200)));
    logo->setAlignment(Qt::AlignCenter);

    auto* system = new QPushButton(QStringLiteral("&Sistema"), this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(system, &QPushButton::clicked, this, gui::guard([] { shell::showSystemInfo(); }));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(system);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logo);
    layout->addLayout(buttons);
}

void PRG_INFO(QWidget* parent) {
    const Modal modal;
    AboutDialog dialog(modal.owner() ? modal.owner() : parent);
    dialog.exec();
}

}  // namespace gui
