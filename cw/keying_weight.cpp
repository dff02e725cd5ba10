#include "cw/keying_weight.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cw {
namespace {

// The grid's windows are a dit long and a quarter dit apart; a window reads key down when a
// mark fills half of it or more. A mark of m steps then reads as a run of about m windows and a
// gap of g steps as one of about g: a standard dit and the gap after it both run 4.
// Dit marks and gaps inside characters, as runs of windows: a dit weighted up to 3 (half a dit
// longer) runs 7 windows, a dah at least 11; a gap inside a character weighted down to 0.5 runs
// 5, a letter gap at least 8.
constexpr int LongestDitRun = 8;
constexpr int LongestIntraGapRun = 6;
// Runs are measured from this per-dit SNR (10 dB) up, where hard decisions hold.
constexpr double MeasureLevel = 10;
// Runs measured before the weight is trusted, and how far they may stray from their mean
// (windows, on average): a dit jittered by 15 % strays 0.5.
constexpr std::size_t FewestRuns = 8;
constexpr double MostDeviation = 1;
// Mean runs track the shift of a weight w, (w - 1) / (w + 1) dits or 4 times that in windows,
// within a tenth of a window: 0.8 at w 1.5, 1.3 at 2, 1.45 at 2.2, 1.65 at 2.5 (standard keying
// 0 to 0.2). A weight from 1.4 on (a shift of 0.7 windows) is taken off, one window a mark: the
// search's slack takes the rest.
constexpr double SmallestShift = 0.7;
constexpr double KeptShift = 0.5;
// From weight 2.1 on the gaps inside characters last half a dit or less, and a dit, its gap and
// a dit last nearly as long as a dah: a gap lost to noise reads a 5 as a B with confidence.
constexpr double HeavyShift = 1.4;
constexpr double KeptHeavyShift = 1.25;

// The mean of the runs kept and their mean distance from it.
struct Spread
{
    double mean = 0;
    double deviation = 0;
};

template <std::size_t Size> Spread spreadOf(const std::array<int, Size> &runs, std::size_t count)
{
    const std::size_t n = std::min(count, runs.size());
    Spread spread;
    for (std::size_t i = 0; i < n; ++i)
        spread.mean += runs[i];
    spread.mean /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i)
        spread.deviation += std::abs(runs[i] - spread.mean);
    spread.deviation /= static_cast<double>(n);
    return spread;
}

} // namespace

void KeyingWeight::measure(bool down, double level)
{
    if (level < MeasureLevel) {
        m_run = 0;
        return;
    }
    if (down == m_down) {
        ++m_run;
        return;
    }
    // A run is measured once it is over, and only between two of the other kind.
    if (m_run > 0)
        addRun(m_down, m_run);
    m_down = down;
    m_run = 1;
}

void KeyingWeight::addRun(bool mark, int windows)
{
    if (mark ? windows > LongestDitRun : windows > LongestIntraGapRun)
        return;
    auto &runs = mark ? m_marks : m_gaps;
    auto &count = mark ? m_markCount : m_gapCount;
    runs[count % runs.size()] = windows;
    ++count;
    if (m_markCount < FewestRuns || m_gapCount < FewestRuns)
        return;
    // Marks are as long as the gaps between them when the keying is standard; the weight
    // lengthens one by what it takes off the other. A keyer's dits and gaps hold their length;
    // runs of all lengths are no keyer's (a voice keying a channel).
    const Spread marks = spreadOf(m_marks, m_markCount);
    const Spread gaps = spreadOf(m_gaps, m_gapCount);
    const double shift = marks.deviation <= MostDeviation && gaps.deviation <= MostDeviation
                             ? (marks.mean - gaps.mean) / 2
                             : 0.0;
    // Once found, the weight holds until the marks and gaps come near even again: a measurement
    // wavering at a threshold would switch the reading back and forth within a line.
    m_weighted = shift >= SmallestShift || (m_weighted && shift >= KeptShift);
    m_heavy = shift >= HeavyShift || (m_heavy && shift >= KeptHeavyShift);
}

float KeyingWeight::apply(float llr)
{
    const std::optional<float> previous = std::exchange(m_previous, llr);
    return m_weighted && previous ? std::min(llr, *previous) : llr;
}

} // namespace cw
