#pragma once

#include "cw/real_fft.h"

#include <span>
#include <vector>

namespace cw {

/// Rows of a waterfall display: the power spectrum of the audio band, a few rows a second, each
/// row a fixed number of columns from 0 Hz to topHz, in dB relative to full scale.
class BandSpectrum
{
public:
    /// sampleRate in Hz (8,000 to 48,000); topHz the highest frequency shown; rowsPerSecond how
    /// often a row is made; columns the row's width.
    BandSpectrum(double sampleRate, double topHz = 3000, double rowsPerSecond = 10,
                 int columns = 300);

    /// Feeds the next samples; any block size.
    void feed(std::span<const float> samples);
    /// Rows made since the last call, oldest first; each has columns() values in dB.
    std::vector<std::vector<float>> takeRows();

    int columns() const { return m_columns; }
    double sampleRate() const { return m_sampleRate; }
    double topHz() const { return m_topHz; }

private:
    void makeRow();

    double m_sampleRate;
    double m_topHz;
    int m_columns;
    int m_size = 0; ///< samples per transform
    int m_hop = 0;  ///< samples between rows
    std::vector<float> m_window;
    std::vector<float> m_history; ///< the last m_size samples, oldest first
    int m_sinceRow = 0;
    RealFft m_fft;
    std::vector<std::vector<float>> m_rows;
};

} // namespace cw
