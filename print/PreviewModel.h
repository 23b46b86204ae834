#pragma once
#include <QList>
#include <QString>

namespace print {

// What the preview window shows and which moves it allows, apart from the widgets: the
// page of the first view, two-page mode and zoom. Every refused move answers false, and
// the window beeps.
class PreviewModel {
  public:
    PreviewModel(int pageCount, bool landscape) : count_(pageCount), landscape_(landscape) {}

    int pageCount() const { return count_; }
    int nPage = 1;     // page of the first view, from 1
    int nZFactor = 1;  // 1 to 9
    bool lTwoPages = false;
    bool lZoom = false;

    bool first();
    bool previous();
    bool next();
    bool last();
    // Two pages on or off: refused for a one-page or landscape document; on the last page
    // the view first steps back one page; zoom goes off first.
    bool toggleTwoPages();
    void setZoom(bool on);
    // Chooses the factor and turns the zoom on.
    void setFactor(int factor);
    // The page in the second view in two-page mode, 0 when it shows nothing.
    int secondPage() const;
    // "PAGINA  " and the page, with " / " and the count when there is more than one page.
    QString indicator() const;

  private:
    int count_;
    bool landscape_;
};

// The pages chosen in the "Stampa" and "Invia E-mail" dialogs.
enum class PageChoice { All, Current, Range };

// 0-based page indexes for a choice; from and to count from 1.
QList<int> choosePages(PageChoice choice, int current, int from, int to, int count);
// "da" lies between 1 and "a"; "a" between "da" and the count.
bool validFrom(int from, int to);
bool validTo(int from, int to, int count);

}  // namespace print
