#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include "print/PreviewModel.h"
#include "print/ReportRun.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace gui {

// The page choice of the preview's "Stampa" and "Invia E-mail" dialogs: all pages, the
// page shown, or the pages from "da" to "a".
class PageRangeDialog : public QDialog {
    Q_OBJECT
  public:
    struct Texts {
        QString title, group, button, picture;
    };
    static Texts printTexts();
    static Texts mailTexts();

    PageRangeDialog(const Texts& texts, int pageCount, QWidget* parent = nullptr);

    print::PageChoice choice() const;
    int from() const;
    int to() const;

    QRadioButton* all() const { return all_; }
    QRadioButton* current() const { return current_; }
    QRadioButton* range() const { return range_; }
    QLineEdit* fromField() const { return from_; }
    QLineEdit* toField() const { return to_; }
    QPushButton* okButton() const { return ok_; }

    // Checks the field just left: out of range it beeps and keeps the focus.
    bool checkFrom();
    bool checkTo();

  private:
    int count_;
    QRadioButton *all_, *current_, *range_;
    QLineEdit *from_, *to_;
    QPushButton* ok_;
};

// The progress dialog of a report run: modal, the report's name as title, the picture,
// the text and page number, the button that stops the run.
class ReportRunDialog : public QDialog, public print::RunDialog {
    Q_OBJECT
  public:
    explicit ReportRunDialog(const print::RunDialogSpec& spec, QWidget* parent = nullptr);
    void setPage(int page) override;
    bool stopped() override;
    QPushButton* button() const { return button_; }
    QString text() const;

  private:
    QString text_;
    QLabel* label_;
    QPushButton* button_;
    bool stopped_ = false;
    QElapsedTimer sinceEvents_;
};

class QtReportRunHost : public print::ReportRunHost {
  public:
    std::unique_ptr<print::RunDialog> open(const print::RunDialogSpec& spec) override;
};

}  // namespace gui
