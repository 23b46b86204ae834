#pragma once
#include <QString>
#include <vector>

#include "print/ReportTypes.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The running balances of one register's movements, read row by row as a report walks
// them: a book stock restarts each balance at its own quantity, a load adds, an unload
// subtracts. Nothing is kept but the line being printed, so a register of any length costs
// the same memory.
namespace excise {

// The company heading of the excise reports: C_RAG1 and C_RAG2 of the settings file, trimmed;
// empty without one.
QString companyName();

struct BalanceLine {
    rt::Date date;
    QString kind;
    int reason = 0;
    QString product;
    QString counterpart;  // DESTINA
    rt::Decimal density, kg, litres, ambient;
    rt::Decimal balanceKg, balanceLitres, balanceAmbient;
};

// Walks the open MOVIME work area in its selected order and filter. daily: one line per
// date, with the balances at the end of the day, the first row's product and the last
// row's density.
class BalanceRows : public print::RowSource {
  public:
    BalanceRows(QString alias, bool daily) : alias_(std::move(alias)), daily_(daily) {}
    void goTop() override;
    bool eof() const override { return !valid_; }
    int skip(int n) override;
    // The balances run from the first row: the rows come back only to their start.
    std::optional<std::uint64_t> mark() const override {
        return atTop_ ? std::optional<std::uint64_t>(0) : std::nullopt;
    }
    void restore(std::uint64_t) override { goTop(); }
    const BalanceLine& line() const { return line_; }

  private:
    void applyRow();
    void readLine();
    QString alias_;
    bool daily_;
    bool valid_ = false;
    bool atTop_ = false;
    BalanceLine line_;
    rt::Decimal kg_, litres_, ambient_;
    std::vector<int> fields_;  // field numbers of the columns read, found once
};

}  // namespace excise
