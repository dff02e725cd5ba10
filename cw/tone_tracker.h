#pragma once

#include <vector>

/// FFTW's plan type, without its header here.
struct fftwf_plan_s;

namespace cw {

/// Finds the keyed tone in short spectra and follows its drift.
///
/// A track-before-detect accumulator over the spectra finds a tone that keeps coming back, even
/// while it drifts; once found, an alpha-beta tracker follows frequency and drift rate from the
/// spectral peak near the prediction, and coasts on the rate while the key is up.
class ToneTracker
{
public:
    /// sampleRate in Hz; hintHz 0 searches 150 to 3,500 Hz, else a band around the hint.
    ToneTracker(double sampleRate, double hintHz);
    ~ToneTracker();
    ToneTracker(const ToneTracker &) = delete;
    ToneTracker &operator=(const ToneTracker &) = delete;

    /// Samples per spectrum and between spectra.
    int frameSize() const { return m_size; }
    int hop() const { return m_hop; }

    void setHint(double hintHz);
    /// Analyses the next frame: frameSize() samples in time order (the caller's memory).
    void analyse(const float *frame);

    bool locked() const { return m_locked; }
    /// Followed tone in Hz and its drift in Hz/s, as of the last frame's centre.
    double tone() const { return m_tone; }
    double rate() const { return m_rate; }

private:
    void setBand();
    double peakFrequency(int bin) const;

    double m_sampleRate;
    double m_hint;
    int m_size = 0;
    int m_hop = 0;
    double m_binHz = 0;
    int m_first = 0; ///< band of bins searched
    int m_last = 0;
    std::vector<float> m_window;
    float *m_in = nullptr;
    void *m_out = nullptr; ///< fftwf_complex[]
    fftwf_plan_s *m_plan = nullptr;
    std::vector<float> m_power; ///< normalised to the noise mean, per bin
    std::vector<float> m_scratch;
    std::vector<float> m_accumulated; ///< track-before-detect evidence, per bin
    std::vector<float> m_next;

    bool m_locked = false;
    double m_tone = 1000;
    double m_rate = 0;
};

} // namespace cw
