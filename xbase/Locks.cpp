#include "xbase/Locks.h"

#include <thread>

namespace xbase::locks {

bool waitLock(File& file, std::uint64_t offset, File::LockType type,
              std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    if (file.tryLock(offset, 1, type)) return true;
    const auto deadline = Clock::now() + wait;
    auto pause = std::chrono::microseconds(20);
    for (;;) {
        std::this_thread::sleep_for(pause);
        if (file.tryLock(offset, 1, type)) return true;
        if (Clock::now() >= deadline) return false;
        if (pause < std::chrono::milliseconds(5)) pause *= 2;
    }
}

}  // namespace xbase::locks
