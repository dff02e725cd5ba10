#pragma once

#include <span>
#include <vector>

namespace audio {

/// Lowers the sample rate by a whole factor after an anti-alias low-pass (Kaiser-windowed sinc:
/// flat to 0.4 and at least 90 dB down from 0.6 of the output rate). Streams: block sizes do not
/// change the output. Output lags the input by (taps - 1) / 2 input samples.
class Decimator
{
public:
    explicit Decimator(int factor);

    /// Filters `input` and appends the kept samples to `output`.
    void process(std::span<const float> input, std::vector<float> &output);
    int factor() const { return m_factor; }
    std::size_t taps() const { return m_taps.size(); }

private:
    int m_factor;
    std::vector<float> m_taps;
    std::vector<float> m_history; ///< the last taps - 1 inputs, then the new block
    std::size_t m_next = 0;       ///< index in m_history of the newest input of the next output
};

} // namespace audio
