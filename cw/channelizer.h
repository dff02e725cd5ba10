#pragma once

#include "cw/real_fft.h"

#include <span>
#include <vector>

namespace cw {

/// Splits the band from 150 to 3,500 Hz into overlapping narrow channels: a Blackman-windowed
/// spectrum of about 32 ms every quarter of that, one channel per bin. Short enough to see the
/// dits of 40 WPM, narrow enough (about 55 Hz noise bandwidth) to see a beacon far below the
/// noise of the whole band, and the window's sidelobes (-58 dB) keep a strong signal from keying
/// its neighbours.
class Channelizer
{
public:
    /// sampleRate in Hz, 8,000 to 16,000 (after resampling).
    explicit Channelizer(double sampleRate);

    /// Takes one sample; true when a new row of channel powers is ready.
    bool push(float sample);
    /// The newest row: one power per channel, full scale sine = 1.
    std::span<const float> row() const { return m_row; }

    int channels() const { return static_cast<int>(m_row.size()); }
    double channelHz(double channel) const { return (m_firstBin + channel) * m_binHz; }
    double channelOf(double hz) const { return hz / m_binHz - m_firstBin; }
    double binHz() const { return m_binHz; }
    double rowsPerSecond() const { return m_sampleRate / m_hop; }
    /// Samples fed before the centre of the newest row.
    double rowCentre() const { return static_cast<double>(m_count) - m_size / 2.0; }

private:
    double m_sampleRate;
    int m_size;
    int m_hop;
    double m_binHz;
    int m_firstBin;
    std::vector<float> m_window;  ///< scaled so that a full-scale sine gives 1
    std::vector<float> m_history; ///< the newest m_size samples, twice over
    std::size_t m_next = 0;
    long long m_count = 0;
    RealFft m_fft;
    std::vector<float> m_row;
};

} // namespace cw
