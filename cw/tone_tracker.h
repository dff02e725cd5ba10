#pragma once

#include "cw/real_fft.h"

#include <vector>

namespace cw {

/// Finds the keyed tone in short spectra and follows its drift.
///
/// A track-before-detect accumulator over the spectra finds a tone that keeps coming back, even
/// while it drifts; once found, an alpha-beta tracker follows frequency and drift rate from the
/// spectral peak near the prediction, and coasts on the rate while the key is up.
class ToneTracker
{
public:
    /// sampleRate in Hz; hintHz 0 searches 150 to 3,500 Hz, else spanHz either side of the hint.
    ToneTracker(double sampleRate, double hintHz, double spanHz = DefaultSpanHz);

    /// Either side of a hint given by hand.
    static constexpr double DefaultSpanHz = 250;

    /// Samples per spectrum and between spectra.
    int frameSize() const { return m_size; }
    int hop() const { return m_hop; }

    void setHint(double hintHz);
    /// Moves the band searched to be centred on hz, keeping the tone followed and its evidence:
    /// a track's band goes along with its drifting tone.
    void follow(double hz);
    /// Analyses the next frame: frameSize() samples in time order (the caller's memory).
    void analyse(const float *frame);

    bool locked() const { return m_locked; }
    /// Whether the last spectrum showed the tone (key down), rather than coasting.
    bool heard() const { return m_heard; }
    /// Followed tone in Hz and its drift in Hz/s, as of the last frame's centre.
    double tone() const { return m_tone; }
    double rate() const { return m_rate; }

private:
    void setBand();
    void placeBand();
    double peakFrequency(int bin) const;

    double m_sampleRate;
    double m_hint;
    double m_span;
    int m_size = 0;
    int m_hop = 0;
    double m_binHz = 0;
    int m_first = 0; ///< band of bins searched
    int m_last = 0;
    std::vector<float> m_window;
    RealFft m_fft;
    std::vector<float> m_power; ///< normalised to the noise mean, per bin
    std::vector<float> m_scratch;
    std::vector<float> m_accumulated; ///< track-before-detect evidence, per bin
    std::vector<float> m_next;

    bool m_locked = false;
    bool m_heard = false;
    double m_tone = 1000;
    double m_rate = 0;
    int m_steady = 0;      ///< spectra in a row with a peak near the tone, each within a bin
    double m_steadyHz = 0; ///< where the last of them was
    double m_quietS = 0;   ///< since the last peak that held
    double m_heardHz = 0;  ///< where it was
};

} // namespace cw
