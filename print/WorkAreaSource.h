#pragma once
#include <memory>

#include "print/ReportTypes.h"

namespace print {

// A report's records from a work area: the area's own order, filter and end of file. The
// area is looked up by number at every move, so an area closed meanwhile simply ends.
class WorkAreaSource : public RowSource {
  public:
    explicit WorkAreaSource(int areaNumber) : number_(areaNumber) {}
    // The selected area, or nullptr when none is selected.
    static std::shared_ptr<WorkAreaSource> current();

    void goTop() override;
    bool eof() const override;
    int skip(int n) override;
    std::optional<std::uint64_t> mark() const override;
    void restore(std::uint64_t mark) override;
    int areaNumber() const { return number_; }

  private:
    int number_;
};

}  // namespace print
