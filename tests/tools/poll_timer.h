// Timing of the browse tools: each measure prints its time and the longest
// pause between two polls of the model while it ran (on_poll is the poll hook).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace poll_timer {

using Clock = std::chrono::steady_clock;
inline Clock::time_point last_poll;
inline double longest_gap = 0;

inline void on_poll()
{
    auto now = Clock::now();
    longest_gap = std::max(longest_gap, std::chrono::duration<double, std::milli>(now - last_poll).count());
    last_poll = now;
}

template <typename F>
void measure(const char *name, F &&body)
{
    longest_gap = 0;
    auto start = Clock::now();
    last_poll = start;
    size_t size = body();
    on_poll();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%-16s %10.2f ms  longest gap %8.2f ms  size %zu\n", name, ms, longest_gap, size);
    std::fflush(stdout);
}

} // namespace poll_timer
