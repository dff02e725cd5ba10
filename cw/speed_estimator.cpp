#include "cw/speed_estimator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace cw {
namespace {

// A mark lasts one dit or three; from the start of one mark to the next are the mark and the
// gap after it (one, three or seven dits): an even number of dits, at most ten.
constexpr int MarkMultiples[] = {1, 3};
constexpr int PeriodMultiples[] = {2, 4, 6, 8, 10};
constexpr double LongestPeriodDits = 11;
// Runs shorter than half the shortest dit, or longer than a dah and a half of the slowest, are
// no element at any speed searched.
constexpr double ShortestMarkDits = 0.5;
constexpr double LongestMarkDits = 4.5;
// The dits tried step by 1 %, finer than the refinement below corrects.
constexpr double DitStep = 1.01;
// A run costs its squared distance to the nearest multiple, in dits, at most this much: a stray
// run costs no more than one a dit off.
constexpr double MostCost = 1;
// A period counts half as much as a mark: it holds a gap, which keyers and senders stretch.
constexpr double PeriodWeight = 0.5;
// Runs within these distances of their multiple, in dits, refine the estimate.
constexpr double MarkTolerance = 0.4;
constexpr double PeriodTolerance = 0.5;

} // namespace

SpeedEstimator::SpeedEstimator(double shortestDit, double longestDit)
    : m_shortest(shortestDit), m_longest(longestDit), m_dit(std::sqrt(shortestDit * longestDit))
{
}

void SpeedEstimator::setRange(double shortestDit, double longestDit)
{
    m_shortest = shortestDit;
    m_longest = longestDit;
    m_dit = std::clamp(m_dit, m_shortest, m_longest);
    if (ready())
        estimate();
}

void SpeedEstimator::addMark(double length, double period)
{
    // Ignore runs too short or too long to be an element at any speed searched.
    if (length < ShortestMarkDits * m_shortest || length > LongestMarkDits * m_longest)
        return;
    m_lengths[m_next] = length;
    m_periods[m_next] = period;
    m_next = (m_next + 1) % Capacity;
    m_count = std::min(m_count + 1, Capacity);
    if (ready())
        estimate();
}

void SpeedEstimator::estimate()
{
    // Robust fit: each run costs its squared distance to the nearest allowed multiple of the
    // dit, in dits, capped so that stray runs do not dominate.
    const auto cost = [](double value, double dit, std::span<const int> multiples) {
        double best = MostCost;
        for (const int multiple : multiples) {
            const double d = (value - multiple * dit) / dit;
            best = std::min(best, d * d);
        }
        return best;
    };
    double bestDit = m_dit;
    double bestCost = std::numeric_limits<double>::max();
    for (double dit = m_shortest; dit <= m_longest; dit *= DitStep) {
        double total = 0;
        // Costs only add up: a dit whose partial cost reaches the best one's cannot win.
        for (std::size_t i = 0; i < m_count && total < bestCost; ++i) {
            total += cost(m_lengths[i], dit, MarkMultiples);
            if (m_periods[i] > 0 && m_periods[i] < LongestPeriodDits * dit)
                total += PeriodWeight * cost(m_periods[i], dit, PeriodMultiples);
            else
                total += PeriodWeight * MostCost;
        }
        if (total < bestCost) {
            bestCost = total;
            bestDit = dit;
        }
    }
    // Refine: least squares over the runs assigned to the winning multiples.
    double numerator = 0;
    double denominator = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
        const double units = m_lengths[i] < 2 * bestDit ? 1 : 3; // nearer a dit or a dah
        if (std::abs(m_lengths[i] - units * bestDit) < MarkTolerance * bestDit) {
            numerator += m_lengths[i] * units;
            denominator += units * units;
        }
        if (m_periods[i] > 0 && m_periods[i] < LongestPeriodDits * bestDit) {
            const double even = 2 * std::round(m_periods[i] / (2 * bestDit));
            if (even >= 2 && std::abs(m_periods[i] - even * bestDit) < PeriodTolerance * bestDit) {
                numerator += m_periods[i] * even;
                denominator += even * even;
            }
        }
    }
    if (denominator > 0)
        bestDit = std::clamp(numerator / denominator, m_shortest, m_longest);
    m_dit = bestDit;
}

} // namespace cw
