#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// The memory figures the benchmarks report, read from /proc/self/status.
namespace bench {

// Resets the peak resident size (VmHWM) to the current one, so a run's peak is its own.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A field of /proc/self/status ("VmRSS", "VmHWM", "RssAnon") in megabytes; 0 when absent.
inline double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// The highest anonymous resident size (heap and stacks, not the table files the engine maps)
// seen while it lives, sampled every 2 ms: VmHWM counts the mapped pages of the tables a run
// reads, which grow with the tables without being memory the run holds.
class AnonPeak {
  public:
    AnonPeak() : before_(statusMegabytes("RssAnon")), peak_(before_) {
        sampler_ = std::thread([this] {
            while (!stop_.load()) {
                peak_.store(std::max(peak_.load(), statusMegabytes("RssAnon")));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~AnonPeak() { stopSampling(); }
    // The peak above the size at construction, in megabytes.
    double addedMegabytes() {
        stopSampling();
        return std::max(peak_.load(), statusMegabytes("RssAnon")) - before_;
    }

  private:
    void stopSampling() {
        stop_.store(true);
        if (sampler_.joinable()) sampler_.join();
    }
    double before_;
    std::atomic<double> peak_;
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

}  // namespace bench
