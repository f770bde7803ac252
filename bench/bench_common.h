// Timing helpers for the benchmarks: medians of several runs, one figure line.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace gbbench {

// Median wall time of `runs` calls, in milliseconds.
inline double medianMs(int runs, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// "figure <name>: <median> <unit> | <reference>: <median> <unit> | ratio <r>"
inline void figure(const char* name, double value, const char* unit, const char* reference,
                   double refValue) {
    std::printf("figure %s: %.3f %s | %s: %.3f %s | ratio %.2f\n", name, value, unit, reference,
                refValue, unit, refValue > 0 ? value / refValue : 0.0);
    std::fflush(stdout);
}

} // namespace gbbench
