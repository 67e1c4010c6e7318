// One timed figure of a benchmark: the times of its runs in milliseconds, printed as median, 95th percentile and
// slowest.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

struct Figure {
    std::vector<double> Times;
    double At(double share) const {
        std::vector<double> v = Times;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())))];
    }
    void Print(const char* name, int width = 58) const {
        std::printf("%-*s median %7.2f  p95 %7.2f  max %7.2f ms\n", width, name, At(0.5), At(0.95), At(1.0));
    }
};

// The time of one run of F in milliseconds.
inline double TimeMs(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}
