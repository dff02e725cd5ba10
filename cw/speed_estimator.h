#pragma once

#include <array>
#include <cstddef>

namespace cw {

/// Estimates the dit length from the keyed runs: marks last one or three dits, and mark starts
/// follow each other by an even number of dits whatever the keying weight.
class SpeedEstimator
{
public:
    /// Dit lengths searched, in samples; a hint narrows the range.
    SpeedEstimator(double shortestDit, double longestDit);

    void setRange(double shortestDit, double longestDit);
    /// A mark of `length` samples that started `period` samples after the previous mark started
    /// (0 when unknown).
    void addMark(double length, double period);
    /// True once enough marks were seen for an estimate.
    bool ready() const { return m_count >= MinMarks; }
    /// Estimated dit length in samples.
    double dit() const { return m_dit; }

private:
    // The newest 40 marks are fitted: a few characters' worth, recent enough to follow a change
    // of speed; an estimate waits for 8, two or three characters.
    static constexpr std::size_t Capacity = 40;
    static constexpr std::size_t MinMarks = 8;
    void estimate();

    double m_shortest;
    double m_longest;
    std::array<double, Capacity> m_lengths{};
    std::array<double, Capacity> m_periods{};
    std::size_t m_next = 0;
    std::size_t m_count = 0;
    double m_dit = 0;
};

} // namespace cw
