#include "gui/PreviewDialogs.h"
#include "gui/Guard.h"
#include "gui/Modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include "gui/Pictures.h"
#include "runtime/Globals.h"

namespace gui {

namespace {

QFont arial(int pixels) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    return f;
}

QLabel* pictureLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(gui::picture(name, QSize(48, 48)));
    return l;
}

}  // namespace

// ---- page range ------------------------------------------------------------------------

PageRangeDialog::Texts PageRangeDialog::printTexts() {
    return {QStringLiteral("Stampa"), QStringLiteral("Pagine da stampare"),
            QStringLiteral("STAMPA"), QStringLiteral("FW_REPORT")};
}

PageRangeDialog::Texts PageRangeDialog::mailTexts() {
    return {QStringLiteral("Invia E-mail"), QStringLiteral("Pagine da inviare"),
            QStringLiteral("E-MAIL"), QStringLiteral("FW_EMAIL")};
}

PageRangeDialog::PageRangeDialog(const Texts& texts, int pageCount, QWidget* parent)
    : QDialog(parent), count_(pageCount) {
    setWindowTitle(texts.title);
    setFont(arial(16));
    auto* group = new QGroupBox(texts.group, this);
    all_ = new QRadioButton(QStringLiteral("Tutte"), group);
    current_ = new QRadioButton(QStringLiteral("Pagina corrente"), group);
    range_ = new QRadioButton(QStringLiteral("Pagine:"), group);
    all_->setChecked(true);
    from_ = new QLineEdit(QStringLiteral("1"), group);
    to_ = new QLineEdit(QString::number(pageCount), group);
    for (QLineEdit* e : {from_, to_}) {
        e->setValidator(new QIntValidator(0, 99999, e));
        e->setMaxLength(5);
        e->setEnabled(false);
    }
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(range_);
    rangeRow->addWidget(new QLabel(QStringLiteral("da"), group));
    rangeRow->addWidget(from_);
    rangeRow->addWidget(new QLabel(QStringLiteral("a"), group));
    rangeRow->addWidget(to_);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(all_);
    groupLayout->addWidget(current_);
    groupLayout->addLayout(rangeRow);
    connect(range_, &QRadioButton::toggled, this, gui::guard([this](bool on) {
                from_->setEnabled(on);
                to_->setEnabled(on);
            }));
    connect(from_, &QLineEdit::editingFinished, this, gui::guard([this] { checkFrom(); }));
    connect(to_, &QLineEdit::editingFinished, this, gui::guard([this] { checkTo(); }));

    ok_ = new QPushButton(texts.button, this);
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, gui::guard([this] {
                if (range_->isChecked() && !(checkFrom() && checkTo())) return;
                accept();
            }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(pictureLabel(texts.picture, this));
    auto* main = new QHBoxLayout(this);
    main->addWidget(group);
    main->addLayout(buttons);
}

print::PageChoice PageRangeDialog::choice() const {
    if (current_->isChecked()) return print::PageChoice::Current;
    if (range_->isChecked()) return print::PageChoice::Range;
    return print::PageChoice::All;
}

int PageRangeDialog::from() const {
    return from_->text().toInt();
}
int PageRangeDialog::to() const {
    return to_->text().toInt();
}

bool PageRangeDialog::checkFrom() {
    if (!from_->isEnabled() || print::validFrom(from(), to())) return true;
    QApplication::beep();
    from_->setFocus();
    return false;
}

bool PageRangeDialog::checkTo() {
    if (!to_->isEnabled() || print::validTo(from(), to(), count_)) return true;
    QApplication::beep();
    to_->setFocus();
    return false;
}

// ---- report run ------------------------------------------------------------------------

ReportRunDialog::ReportRunDialog(const print::RunDialogSpec& spec, QWidget* parent)
    : QDialog(parent), text_(spec.text) {
    setWindowTitle(spec.title);
    setFont(arial(18));
    setModal(true);
    label_ = new QLabel(this);
    button_ = new QPushButton(spec.button, this);
    button_->setEnabled(spec.enabled);
    connect(button_, &QPushButton::clicked, this, gui::guard([this] {
                stopped_ = true;
                hide();
            }));
    auto* row = new QHBoxLayout;
    row->addWidget(pictureLabel(QStringLiteral("FW_REPORT"), this));
    row->addWidget(label_, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addWidget(button_, 0, Qt::AlignHCenter);
    setPage(0);
    sinceEvents_.start();
}

QString ReportRunDialog::text() const {
    return label_->text();
}

void ReportRunDialog::setPage(int page) {
    label_->setText(page > 0 ? text_ + QLatin1Char(' ') + QString::number(page) : text_);
    // Painted at once: the run takes the event loop only now and then.
    if (label_->isVisible()) label_->repaint();
}

bool ReportRunDialog::stopped() {
    // Lets the dialog repaint and take the click now and then, not at every record.
    if (sinceEvents_.elapsed() >= 50) {
        QApplication::processEvents();
        sinceEvents_.restart();
    }
    return stopped_;
}

std::unique_ptr<print::RunDialog> QtReportRunHost::open(const print::RunDialogSpec& spec) {
    auto dialog = std::make_unique<ReportRunDialog>(spec, modalOwner());
    giveKeysBackWhenClosed(dialog.get());
    // Wide enough for the page numbers to come, so the box keeps its size.
    dialog->setPage(99999);
    dialog->adjustSize();
    dialog->setPage(0);
    if (QWidget* w = dialog->parentWidget())
        dialog->move(w->geometry().center() - dialog->rect().center());
    dialog->show();
    // The window system shows a window through events: the box is on the screen, painted,
    // before the run starts, which leaves the event loop alone for a while. The wait is
    // bounded and takes no keys or clicks.
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QWindow* handle = dialog->windowHandle();
    while (handle && !handle->isExposed() && waited.elapsed() < 1000) {
        QThread::msleep(5);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    dialog->repaint();
    return dialog;
}

}  // namespace gui
