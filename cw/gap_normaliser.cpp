#include "cw/gap_normaliser.h"

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

constexpr int StepsPerDit = 4;
// A gap of g steps between marks reads as key up in about g - 1 windows (a dit long each): those
// mostly inside it.
constexpr double WindowsPerGap = -1;
// A standard letter gap (3 dits) as a run of key-up windows.
constexpr double StandardLetterRun = 3 * StepsPerDit + WindowsPerGap;
// Runs this short lie inside characters (one dit of key up, with jitter) and are never
// shortened.
constexpr int IntraRun = 5;
// Runs between characters: longer than inside one, shorter than a long pause (25 dits).
constexpr int ShortestGapRun = 8;
constexpr int LongestGapRun = 25 * StepsPerDit;
// Gaps measured before the spacing is trusted, and the share of them below a letter gap
// (most gaps in Morse are letter gaps, the rest word gaps and pauses).
constexpr std::size_t FewestGaps = 5;
constexpr double LetterQuantile = 0.3;
// Gaps are measured and shortened from this per-dit SNR (10 dB) up.
constexpr double MeasureLevel = 10;
constexpr double HardLevel = 10;
// A window clearly key up: its ratio is below half the key-down level (a window that overlaps a
// mark by a quarter of its length is above that).
constexpr double ClearKeyUp = 0.5;
// Spacing counts as wide from half as long again as standard: below that the search's own
// slack takes it.
constexpr double WideFrom = 1.5;

} // namespace

bool GapNormaliser::keep(double llr, double level)
{
    if (level < MeasureLevel || llr >= 0) {
        if (m_run > 0)
            addGap(m_run);
        m_run = 0;
        m_kept = 0;
        return true;
    }
    ++m_run;
    // Only windows clearly key up may go: one that holds part of a mark carries its timing.
    if (m_run <= IntraRun || !wide() || level < HardLevel || llr > -ClearKeyUp * level) {
        ++m_kept;
        return true;
    }
    // A gap up to a standard letter gap passes whole, one up to the letter gap measured reads
    // as a standard letter gap (keyers space some characters the standard way amid wide ones),
    // and what is longer keeps a share that brings word gaps near seven dits.
    const double ratio = (StandardLetterRun - IntraRun) / (m_letterRun - IntraRun);
    const double beyond = std::max(0.0, m_run - m_letterRun);
    const auto due =
        static_cast<int>(std::lround(std::min<double>(m_run, StandardLetterRun + beyond * ratio)));
    if (m_kept >= due)
        return false;
    ++m_kept;
    return true;
}

void GapNormaliser::addGap(int windows)
{
    if (windows < ShortestGapRun || windows > LongestGapRun)
        return;
    m_gaps[m_next] = windows;
    m_next = (m_next + 1) % m_gaps.size();
    m_count = std::min(m_count + 1, m_gaps.size());
    if (m_count < FewestGaps)
        return;
    std::array<int, 24> sorted = m_gaps;
    const auto at = static_cast<std::size_t>(LetterQuantile * static_cast<double>(m_count - 1));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at),
                     sorted.begin() + static_cast<std::ptrdiff_t>(m_count));
    m_letterRun = sorted[at];
}

bool GapNormaliser::wide() const
{
    return m_letterRun >= WideFrom * StandardLetterRun;
}

double GapNormaliser::letterGapDits() const
{
    return m_letterRun > 0 ? (m_letterRun - WindowsPerGap) / StepsPerDit : 3.0;
}

} // namespace cw
