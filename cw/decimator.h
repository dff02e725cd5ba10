#pragma once

#include <cstddef>
#include <vector>

namespace cw {

/// Taps of a linear-phase low-pass: a Blackman-windowed sinc, unity gain at 0 Hz, odd length.
/// Passes up to passHz and stops (at least 74 dB down) from stopHz, at sampleRate Hz.
std::vector<float> lowPassTaps(double passHz, double stopHz, double sampleRate);

/// The one resampling stage of every input: a low-pass that keeps the band of tones (up to
/// 3.5 kHz) free of aliases, then integer decimation to 8 to 16 kHz. Rates below 16 kHz pass
/// through unchanged.
class Decimator
{
public:
    /// inputRate in Hz, 8,000 or more.
    explicit Decimator(double inputRate);

    /// Output rate in Hz.
    double outputRate() const { return m_outputRate; }
    /// Input samples per output sample.
    int factor() const { return m_factor; }
    /// Delay of the filter in input samples.
    double delay() const { return m_delay; }
    /// Filter length in input samples (0 when passing through).
    std::size_t taps() const { return m_taps.size(); }

    /// Takes one input sample; returns true and sets `out` when an output sample is ready.
    bool push(float sample, float &out);

private:
    int m_factor = 1;
    double m_outputRate = 0;
    double m_delay = 0;
    std::vector<float> m_taps;
    std::vector<float> m_history; ///< twice the taps long, so a window is always contiguous
    std::size_t m_pos = 0;
    int m_phase = 0;
};

} // namespace cw
