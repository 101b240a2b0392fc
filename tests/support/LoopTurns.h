#pragma once
// Notes each turn of the program's event loop (a timer of 50 ms) from its
// making until Stop, so that a test can tell how long the loop stood still.

#include <algorithm>
#include <chrono>
#include <vector>

#include <QObject>
#include <QTimer>

namespace vt {

class LoopTurns {
public:
    using Clock = std::chrono::steady_clock;

    LoopTurns() {
        QObject::connect(&ticker_, &QTimer::timeout, [this] { turns_.push_back(Clock::now()); });
        ticker_.start(50);
    }
    void Stop() { ticker_.stop(); }

    const std::vector<Clock::time_point>& Turns() const { return turns_; }

    // The longest time between two turns; `from` and `to` count as turns
    // when given (the time before the first turn and after the last).
    Clock::duration LongestGap(Clock::time_point from = {}, Clock::time_point to = {}) const {
        std::vector<Clock::time_point> marks;
        if (from != Clock::time_point{}) marks.push_back(from);
        marks.insert(marks.end(), turns_.begin(), turns_.end());
        if (to != Clock::time_point{}) marks.push_back(to);
        Clock::duration longest{};
        for (size_t i = 1; i < marks.size(); ++i) longest = std::max(longest, marks[i] - marks[i - 1]);
        return longest;
    }

private:
    QTimer ticker_;
    std::vector<Clock::time_point> turns_;
};

}   // namespace vt
