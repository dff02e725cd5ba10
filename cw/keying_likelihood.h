#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace cw {

/// log I0(u), the modified Bessel function of the first kind and order zero, for u >= 0.
double logBesselI0(double u);

/// The keying likelihood of one tone: from the power of dit-long windows a quarter dit apart to
/// the log-likelihood ratio of key down against key up for each window.
///
/// Key down is a carrier of unknown phase in complex Gaussian noise (a Rician window power), key up
/// the noise alone. The carrier's level is measured from the windows around the one judged, so a
/// window gets its ratio once the level window has seen enough after it (a look-ahead of
/// LevelLag windows). The level follows fast fading where the keying nearby shows it, and a window
/// between two key-down windows a dit apart that the carrier fills only half is no evidence of key
/// up (a null shorter than a dit inside a dah).
///
/// Digital zero is a hole in the evidence, not key up: the part of a window without sound adds
/// nothing either way, and a window wholly inside an underrun has a ratio of 0. A source whose
/// every gap is digital zero (a generator, a clean line input) keys into silence: when zero fills
/// more than a few underruns would, it is key up again.
class KeyingLikelihood
{
public:
    /// One window of the grid.
    struct Window
    {
        double power = 0; ///< tone power over the noise: noise alone averages 1
        /// Share of the window that carries sound: 1, or less where the input was digital zero
        /// (a recorder's or sound card's underrun), where the noise vanishes with the tone.
        double present = 1;
        double at = 0; ///< the caller's mark for the window (its start), handed back
    };
    /// A window's verdict.
    struct Ratio
    {
        double llr = 0;   ///< nats, key down against key up
        double level = 0; ///< per-dit SNR (power ratio) of key down when it was judged
        double at = 0;    ///< Window::at
        double power = 0; ///< Window::power
    };

    /// Windows kept for the signal level (12 dits) and how many of them lie after the window
    /// judged.
    static constexpr std::size_t LevelWindow = 48;
    static constexpr std::int64_t LevelLag = 16;

    /// Adds the next window, `stepS` seconds after the one before. Returns the windows given their
    /// ratio by it, in order (none until the level window fills); valid until the next call.
    const std::vector<Ratio> &push(const Window &window, double stepS);
    /// While flushing (the stream has ended; silence pushes the rest through) a window is judged
    /// before the level window has filled.
    void setFlushing(bool flushing) { m_flushing = flushing; }
    /// A weighted keyer's gaps inside characters are shorter than a window: a window between two
    /// marks that they fill only in part is such a gap, no null inside a mark.
    void setShortGaps(bool shortGaps) { m_shortGaps = shortGaps; }
    /// Forgets the windows held, e.g. when the timing changed; the level is kept.
    void restart();
    /// Per-dit SNR (power ratio) of key down at the latest window judged.
    double level() const { return m_level; }

private:
    double localLevel(std::size_t index, double level) const;
    /// Key down against key up for a window with a carrier of `level`; `holes`: digital zero is
    /// a hole in the evidence.
    static double logRatio(const Window &window, double level, bool holes, bool insideMark);

    std::deque<Window> m_windows; ///< awaiting their signal level
    std::int64_t m_first = 0;     ///< windows since the last restart before m_windows.front()
    std::int64_t m_done = 0;      ///< windows since the last restart given their ratio
    double m_level = 0;
    double m_zeroShare = -1; ///< running share of windows mostly digital zero; -1 before the first
    bool m_flushing = false;
    bool m_shortGaps = false;
    std::vector<double> m_scratch;
    std::vector<Ratio> m_ratios;
};

} // namespace cw
