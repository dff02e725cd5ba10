#pragma once

#include <array>
#include <cstddef>

namespace cw {

/// Measures a signal's spacing and brings wide spacing back to standard: keyers and beacons
/// often send characters at one speed and the gaps between them at a slower one (letter gaps of
/// 7 dits instead of 3). Fed the likelihood ratios of the grid's windows, a quarter dit apart,
/// it drops windows from the middle of long key-up runs so that letter and word gaps come out
/// near 3 and 7 dits, and passes everything on unchanged when the spacing is standard. Event
/// times stay right: the caller keeps the time of each window passed on.
class GapNormaliser
{
public:
    /// Whether to pass this window on; `llr` its ratio (key down against key up), `level` the
    /// per-dit SNR (power ratio) of key down.
    bool keep(double llr, double level);
    /// Whether the spacing measured is wide, so that gaps are shortened.
    bool wide() const;
    /// Letter gap measured, dits (3 until measured).
    double letterGapDits() const;
    /// Forgets the run in progress (timing changed); the spacing measured is kept.
    void restart() { m_run = 0; }

private:
    void addGap(int windows);

    int m_run = 0;                ///< windows of key up so far
    int m_kept = 0;               ///< of them, passed on
    std::array<int, 24> m_gaps{}; ///< key-up runs between characters, windows
    std::size_t m_next = 0;
    std::size_t m_count = 0;
    double m_letterRun = 0; ///< a letter gap's run of key-up windows, 0 until measured
};

} // namespace cw
