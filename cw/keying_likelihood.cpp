#include "cw/keying_likelihood.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cw {

double logBesselI0(double u)
{
    if (u < 2) {
        const double q = u * u / 4;
        return std::log(1 + q + q * q / 4 + q * q * q / 36 + q * q * q * q / 576);
    }
    return u - 0.5 * std::log(2 * std::numbers::pi * u) + std::log1p(1 / (8 * u));
}

void KeyingLikelihood::restart()
{
    m_windows.clear();
    m_first = 0;
    m_done = 0;
}

const std::vector<KeyingLikelihood::Ratio> &KeyingLikelihood::push(const Window &window,
                                                                   double stepS)
{
    m_ratios.clear();
    m_windows.push_back(window);
    if (m_windows.size() > LevelWindow) {
        m_windows.pop_front();
        ++m_first;
    }
    if (m_windows.size() < LevelWindow && !m_flushing)
        return m_ratios;
    // The level of the window LevelLag steps back, from the 80th percentile around it of the
    // better of each two neighbouring windows: a dit is fully inside only one window of four, so
    // the plain percentile fell on part-filled windows and read dit-rich keying (a 5, an H) as
    // weaker than it is, which made its gaps weak evidence.
    m_scratch.clear();
    for (std::size_t i = 0; i + 1 < m_windows.size(); ++i)
        m_scratch.push_back(std::max(m_windows[i].power, m_windows[i + 1].power));
    if (m_scratch.empty())
        m_scratch.push_back(m_windows.front().power);
    auto q = m_scratch.begin() + static_cast<std::ptrdiff_t>(m_scratch.size() * 8 / 10);
    std::nth_element(m_scratch.begin(), q, m_scratch.end());
    // Held through pauses, falling 6 dB/s: a pause after a line is not read as weak keying, yet
    // the level keeps up with a fade (10 dB at 0.15 Hz falls up to 5 dB/s).
    const double fall = std::pow(10.0, -0.6 * stepS);
    const double level = std::max({0.5, *q - 1.0, m_level * fall});
    m_level = level;
    // Every window up to LevelLag steps back gets its likelihood ratio, once. When the level
    // window first fills (at the start, after a restart) that is the whole backlog: the first
    // characters of a line that starts right away are not lost.
    const auto newest = m_first + static_cast<std::int64_t>(m_windows.size()) - 1;
    const auto until = newest - std::min(static_cast<std::int64_t>(m_windows.size()) - 1, LevelLag);
    for (; m_done <= until; ++m_done) {
        const auto &judged = m_windows[static_cast<std::size_t>(m_done - m_first)];
        const double llr = -level + logBesselI0(2 * std::sqrt(level * judged.power));
        m_ratios.push_back({llr, level, judged.at});
    }
    return m_ratios;
}

} // namespace cw
