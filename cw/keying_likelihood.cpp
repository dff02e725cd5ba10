#include "cw/keying_likelihood.h"

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

// Zero is a hole in the evidence only while it fills less than this share of the windows (a
// few underruns), averaged over about HoleMemoryS.
constexpr double MostHoles = 0.3;
constexpr double HoleMemoryS = 4;
// A window is mostly digital zero below this much sound.
constexpr double MostlyZero = 0.5;
// Fast fading: the level near a window is that of the strongest window within two dits (the
// marks beside a gap, the mark itself), used where it lies clearly below the slow level and
// clearly above what noise alone reaches there (17 windows of noise exceed it 4 times in 100,000).
constexpr std::size_t LocalSteps = 8;
constexpr double FadeShown = 0.5;    // 3 dB below the slow level
constexpr double NoiseMaxLocal = 12; // power over the noise
constexpr double DeepestFade = 0.01; // 20 dB
// Between two key-down windows a dit apart (inside a dah, or at the gap of two marks) key down
// does not always fill the window: a null of a tumbling satellite shorter than a dit empties part
// of a mark. Key down there is a window the carrier fills, seldom only three quarters or half of
// it, so a strong window about half filled is no evidence of key up: a short null inside a dah is
// not read as the gap of two dits with confidence. Part of a window that is digital zero is no
// null: such a window is judged by its sound alone.
constexpr double PartlyFilled = 1e-9; // prior share of each partly filled case
constexpr std::size_t StepsPerDit = 4;

} // namespace

double logBesselI0(double u)
{
    // Polynomial approximations of Abramowitz and Stegun 9.8.1 and 9.8.2, relative error below
    // 2e-7 on each side of 3.75; the second is written for log I0, so it never overflows.
    if (u < 3.75) {
        const double t = u * u / (3.75 * 3.75);
        return std::log(
            1 + t * (3.5156229 +
                     t * (3.0899424 +
                          t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813))))));
    }
    const double t = 3.75 / u;
    const double series =
        0.39894228 +
        t * (0.01328592 +
             t * (0.00225319 +
                  t * (-0.00157565 +
                       t * (0.00916281 +
                            t * (-0.02057706 +
                                 t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
    return u - 0.5 * std::log(u) + std::log(series);
}

double KeyingLikelihood::logRatio(const Window &window, double level, bool holes, bool insideMark)
{
    // Log-likelihood of the window power with the carrier filling a share f of the window, less
    // what all cases share: the Rician density of a carrier of level * f * f over the noise
    // (level * present * f * f where only a share `present` of the window carries sound).
    const double present = holes ? std::clamp(window.present, 0.0, 1.0) : 1.0;
    const double root = std::sqrt(level * window.power);
    const auto filled = [&](double f) {
        return -level * present * f * f + logBesselI0(2 * f * root);
    };
    const double full = filled(1);
    if (present < 1 || !insideMark)
        return full;
    const double most = filled(0.75) + std::log(PartlyFilled);
    const double half = filled(0.5) + std::log(PartlyFilled);
    const double top = std::max({full, most, half});
    return top + std::log(std::exp(full - top) * (1 - 2 * PartlyFilled) + std::exp(most - top) +
                          std::exp(half - top));
}

double KeyingLikelihood::localLevel(std::size_t index, double level) const
{
    if (index < LocalSteps || index + LocalSteps >= m_windows.size())
        return level;
    // Only a whole mark shows the level: its window is at least as strong as its neighbours. A
    // mark reaching in from outside the stretch shows only a rising edge.
    double strongest = 0;
    for (std::size_t i = index - LocalSteps + 1; i < index + LocalSteps; ++i) {
        const double power = m_windows[i].power;
        if (power >= m_windows[i - 1].power && power >= m_windows[i + 1].power)
            strongest = std::max(strongest, power);
    }
    const double local = strongest - 1.0;
    if (local < FadeShown * level && local > NoiseMaxLocal && local > DeepestFade * level)
        return local;
    return level;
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
    // The level of the window LevelLag steps back: the 80th percentile around it of the better of
    // each two neighbouring windows. A dit fills only one window of four; the better of two
    // neighbours is the one nearer a whole mark, so dit-rich keying (a 5, an H) reads at its
    // level and its gaps are strong evidence.
    // Windows mostly digital zero are left out.
    m_scratch.clear();
    for (std::size_t i = 0; i + 1 < m_windows.size(); ++i)
        if (m_windows[i].present >= MostlyZero && m_windows[i + 1].present >= MostlyZero)
            m_scratch.push_back(std::max(m_windows[i].power, m_windows[i + 1].power));
    if (m_scratch.empty() && m_windows.front().present >= MostlyZero)
        m_scratch.push_back(m_windows.front().power);
    // Held through pauses, falling 6 dB/s: a pause after a line is not read as weak keying, yet
    // the level keeps up with a slow fade (10 dB at 0.15 Hz falls up to 5 dB/s).
    const double fall = std::pow(10.0, -0.6 * stepS);
    double level = std::max(0.5, m_level * fall);
    if (!m_scratch.empty()) {
        auto q = m_scratch.begin() + static_cast<std::ptrdiff_t>(m_scratch.size() * 8 / 10);
        std::nth_element(m_scratch.begin(), q, m_scratch.end());
        level = std::max(level, *q - 1.0);
    }
    m_level = level;

    const auto zero = [](const Window &w) { return w.present < MostlyZero ? 1.0 : 0.0; };
    if (m_zeroShare < 0) {
        m_zeroShare = 0;
        for (const auto &w : m_windows)
            m_zeroShare += zero(w) / static_cast<double>(m_windows.size());
    }
    m_zeroShare += (zero(window) - m_zeroShare) * std::min(1.0, stepS / HoleMemoryS);
    // The silence that pushes the rest through at the end is key up.
    const bool holes = !m_flushing && m_zeroShare < MostHoles;
    // Every window up to LevelLag steps back gets its likelihood ratio, once; when the level
    // window first fills (at the start, after a restart) that is the whole backlog, so a line
    // that starts at once keeps its first characters.
    const auto newest = m_first + static_cast<std::int64_t>(m_windows.size()) - 1;
    const auto until = newest - std::min(static_cast<std::int64_t>(m_windows.size()) - 1, LevelLag);
    for (; m_done <= until; ++m_done) {
        const auto index = static_cast<std::size_t>(m_done - m_first);
        const double local = localLevel(index, level);
        // Key down a dit before and a dit after: the window lies inside a dah, or between two
        // marks.
        const bool insideMark = !m_shortGaps && index >= StepsPerDit &&
                                index + StepsPerDit < m_windows.size() &&
                                m_windows[index - StepsPerDit].power - 1 > 0.5 * local &&
                                m_windows[index + StepsPerDit].power - 1 > 0.5 * local;
        m_ratios.push_back({logRatio(m_windows[index], local, holes, insideMark), local,
                            m_windows[index].at, m_windows[index].power});
    }
    return m_ratios;
}

} // namespace cw
