#include "cw/speed_estimator.h"

#include <algorithm>
#include <cmath>

namespace cw {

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
    if (length < 0.5 * m_shortest || length > 4.5 * m_longest)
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
    const auto cost = [](double value, double dit, const int *multiples, int count) {
        double best = 1.0;
        for (int i = 0; i < count; ++i) {
            const double d = (value - multiples[i] * dit) / dit;
            best = std::min(best, d * d);
        }
        return best;
    };
    static constexpr int MarkMultiples[] = {1, 3};
    static constexpr int PeriodMultiples[] = {2, 4, 6, 8, 10};
    double bestDit = m_dit;
    double bestCost = 1e300;
    for (double dit = m_shortest; dit <= m_longest; dit *= 1.01) {
        double total = 0;
        for (std::size_t i = 0; i < m_count; ++i) {
            total += cost(m_lengths[i], dit, MarkMultiples, 2);
            if (m_periods[i] > 0 && m_periods[i] < 11 * dit)
                total += 0.5 * cost(m_periods[i], dit, PeriodMultiples, 5);
            else
                total += 0.5;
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
        const double units = m_lengths[i] < 2 * bestDit ? 1 : 3;
        if (std::abs(m_lengths[i] - units * bestDit) < 0.4 * bestDit) {
            numerator += m_lengths[i] * units;
            denominator += units * units;
        }
        if (m_periods[i] > 0 && m_periods[i] < 11 * bestDit) {
            const double even = 2 * std::round(m_periods[i] / (2 * bestDit));
            if (even >= 2 && std::abs(m_periods[i] - even * bestDit) < 0.5 * bestDit) {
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
