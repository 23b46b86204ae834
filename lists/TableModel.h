#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "lists/RowFilter.h"
#include "lists/Specs.h"
#include "runtime/ListModel.h"
#include "runtime/Value.h"

namespace rt {
class WorkArea;
}

namespace lists {

// The rows of an open table in its current tag, read through the work area one at a time as
// the grid asks for them. Nothing is cached between reads, so the grid shows what the file
// holds when it paints: other workstations' changes appear at the next refresh.
class TableListModel : public rt::ListModel {
  public:
    TableListModel(QString alias, Columns columns, QString prefix);

    int columnCount() const override { return static_cast<int>(columns_.size()); }
    rt::ListColumn column(int c) const override;
    QString cell(int c) const override;
    bool atEnd() const override;
    void goTop() override;
    void goBottom() override;
    long skip(long n) override;
    Bookmark bookmark() const override;
    bool goTo(Bookmark b) override;
    void setOrder(int order) override;
    int order() const override;
    void reload() override;
    std::optional<double> position() const override;

    const QString& alias() const { return alias_; }
    const Columns& columns() const { return columns_; }
    // The value of column c's field on the current row.
    rt::Value value(int c) const;

  private:
    rt::WorkArea* area() const;
    QString alias_;
    Columns columns_;
    QString prefix_;
    std::vector<int> fields_;  // field index per column, -1 for an unknown name
    QStringList samples_;      // the widest cell of each column (ListColumn::sample)
    std::vector<int> codes_;   // the code length of each column (ListColumn::codeLength)
};

// ---- the table operations the lists need -----------------------------------------------

// Tables are opened, locked and closed through data::Table (data/Table.h).

// Sets the table's filter: the condition text compiled over the table's fields and every
// field test; an empty filter shows every row.
void applyFilter(const QString& alias, const RowFilter& filter);

// Field type letter ('C', 'N', 'D', 'L', 'M') of a field of the table; 0 when unknown.
char fieldType(const QString& alias, const QString& field);
// The field's width in the file; 0 when unknown.
int fieldLength(const QString& alias, const QString& field);

// The key of tag n on the current row: a text for a character tag, a number for a numeric
// or date tag; nothing without such a tag or at end of table.
rt::Value tagKey(const QString& alias, int tag);
// Whether tag n holds character keys.
bool characterTag(const QString& alias, int tag);
// Seeks value on the selected tag: a number on a character tag seeks its text, a text on a
// numeric tag its numeric value, so no seek fails on the kind of its key.
bool seekValue(const QString& alias, const rt::Value& value, bool soft = true);
void selectTag(const QString& alias, int tag);
int selectedTag(const QString& alias);

}  // namespace lists
