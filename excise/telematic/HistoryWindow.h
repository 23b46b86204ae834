#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "excise/telematic/CorrectionFile.h"
#include "excise/telematic/FileHistory.h"
#include "runtime/ListModel.h"

namespace rt {
class Form;
}

// The windows of the file history: the list of the sender's files in TRACK, the record view of
// one file, and the correction of one of its records with the file that carries it.
namespace excise {

// The files of the history as the window's grid shows them.
class TrackFileListModel : public rt::ListModel {
  public:
    explicit TrackFileListModel(std::vector<TrackFileEntry> entries);
    // The rows of a new listing, from the first.
    void setEntries(std::vector<TrackFileEntry> entries);
    const TrackFileEntry& current() const;

    int columnCount() const override { return 4; }
    rt::ListColumn column(int c) const override;
    QString cell(int c) const override;
    bool atEnd() const override { return row_ >= entries_.size(); }
    void goTop() override { row_ = 0; }
    void goBottom() override { row_ = entries_.empty() ? 0 : entries_.size() - 1; }
    long skip(long n) override;
    Bookmark bookmark() const override { return row_; }
    bool goTo(Bookmark b) override;

  private:
    std::vector<TrackFileEntry> entries_;
    std::size_t row_ = 0;
};

// The records of one file as the record view's grid shows them: one row per line, the columns
// of the layout of its last "B" record. Cells are read from the lines when shown.
class TrackViewModel : public rt::ListModel {
  public:
    explicit TrackViewModel(std::shared_ptr<const TrackView> view);

    int columnCount() const override { return static_cast<int>(columns_.size()); }
    rt::ListColumn column(int c) const override;
    QString cell(int c) const override;
    bool atEnd() const override { return row_ >= view_->records.size(); }
    void goTop() override { row_ = 0; }
    void goBottom() override;
    long skip(long n) override;
    Bookmark bookmark() const override { return row_; }
    bool goTo(Bookmark b) override;
    std::optional<double> position() const override;

    std::size_t row() const { return row_; }
    const TrackView& view() const { return *view_; }

  private:
    std::shared_ptr<const TrackView> view_;
    std::vector<TrackColumn> columns_;
    std::size_t row_ = 0;
};

// The text of element k of a record as the grid shows it: numbers with their decimals, dates as
// dd-mm-yyyy (blank when empty).
QString trackCellText(const TrackRecord& record, int k);

// The history window "Storico dei Tracciati IDOC" (its form, shown by DBSTO_TRACK).
std::unique_ptr<rt::Form> historyWindow(const std::shared_ptr<TrackFileListModel>& files);
void DBSTO_TRACK();

// The record view of the file of entry; false when the file does not exist.
bool DBSTO_SHOW(const TrackFileEntry& entry);
std::unique_ptr<rt::Form> recordView(const QString& path,
                                     const std::shared_ptr<TrackViewModel>& model);

// The correction dialog for record index of the view (refused for any row but an insertion
// record), then TRACK2_MOD. The dialog's form alone, for a record that can be corrected.
bool TRACK_MOD(const TrackView& view, std::size_t index);
std::unique_ptr<rt::Form> correctionDialog(TrackCorrection& buffer);

// Finds the counterpart of the record's sender or consignee identification: for a load the
// supplier whose excise code it is, for an unload the customer whose VAT number, else fiscal
// code, it is. Code and name go into the buffer; nothing when there is none.
void findCounterpart(TrackCorrection& buffer);

// Writes the correction file of the record with the buffer's parts, checks it, takes the
// transmission number and hands it over; true on success. MOVIME is not read nor changed.
bool TRACK2_MOD(const TrackRecord& record, const TrackCorrection& buffer);

}  // namespace excise
