#pragma once

#include <cstddef>
#include <vector>

namespace cw {

/// Low-pass filter and integer decimation of real samples, keeping the band up to 3.5 kHz free of
/// aliases. Rates up to 16 kHz pass through unchanged.
class Decimator
{
public:
    /// inputRate in Hz.
    explicit Decimator(double inputRate);

    /// Output rate in Hz.
    double outputRate() const { return m_outputRate; }
    /// Input samples per output sample.
    int factor() const { return m_factor; }
    /// Delay of the filter in input samples.
    double delay() const { return m_delay; }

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
