#pragma once
#include <fstream>
#include <string>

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

}  // namespace bench
