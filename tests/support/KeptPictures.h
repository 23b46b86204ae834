#pragma once
#include <QString>
#include <array>

#include "runtime/Globals.h"

// The program's number pictures as a test found them, put back when it ends: a test that sets
// the pictures the start would set leaves the process as it found it for the tests after it.
namespace test {

class KeptPictures {
  public:
    KeptPictures() {
        for (std::size_t i = 0; i < kAll.size(); ++i) saved_[i] = *kAll[i];
    }
    ~KeptPictures() {
        for (std::size_t i = 0; i < kAll.size(); ++i) *kAll[i] = saved_[i];
    }
    KeptPictures(const KeptPictures&) = delete;
    KeptPictures& operator=(const KeptPictures&) = delete;

  private:
    static constexpr std::array<QString*, 14> kAll = {
        &rt::PC_QTA, &rt::PZ_QTA, &rt::PC_OLI, &rt::PZ_OLI, &rt::PC_DEN, &rt::PZ_DEN, &rt::PC_COS,
        &rt::PZ_COS, &rt::PC_PU,  &rt::PZ_PU,  &rt::PC_IMP, &rt::PZ_IMP, &rt::PC_COD, &rt::PZ_COD};
    std::array<QString, 14> saved_;
};

}  // namespace test
