#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace cw {

/// Measures a keyer's weight and takes it off the likelihood ratios the beacon search reads.
/// A weighted keyer lengthens every mark and shortens every gap by the same time (weight 2,
/// marks twice as long as the gaps inside a character: a third of a dit each way), so the gaps
/// inside characters, shorter than the grid's windows, read as key down. Fed the grid's hard
/// decisions, a quarter dit apart, it measures the dits and the gaps inside characters; once
/// their difference shows a weight it starts each mark a window later in the ratios. Standard and
/// light keying pass unchanged.
class KeyingWeight
{
public:
    /// A window's hard decision (key down or not) at per-dit SNR `level` (power ratio).
    void measure(bool down, double level);
    /// The ratio to pass on for the next window: key down only where this window and the one
    /// before are, while weighted().
    float apply(float llr);
    /// Whether the marks are lengthened by a sixth of a dit or more (weight 1.4 and more).
    bool weighted() const { return m_weighted; }
    /// Whether the weight is so heavy (2.1 and more) that two dits and the gap between them last
    /// nearly as long as a dah: a line read through it can be wrong however clear it looks.
    bool heavy() const { return m_heavy; }
    /// Forgets the ratios (the grid reads again); the weight measured is kept.
    void restart() { m_previous.reset(); }

private:
    void addRun(bool mark, int windows);

    bool m_down = false;
    int m_run = 0; ///< windows in the current run of hard decisions
    using Runs = std::array<int, 24>;
    Runs m_marks{}; ///< dit marks lately, windows
    Runs m_gaps{};  ///< gaps inside characters lately, windows
    std::size_t m_markCount = 0;
    std::size_t m_gapCount = 0;
    bool m_weighted = false;
    bool m_heavy = false;
    std::optional<float> m_previous; ///< the ratio before, since the last restart
};

} // namespace cw
