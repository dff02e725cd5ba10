/*
 * Makes waterfall rows from audio fed in blocks of any size. feed keeps the newest
 * transform-length samples, and after every hop samples makeRow applies a Hann window to them,
 * runs the real FFT and turns the bins into dB columns. Rows pile up until takeRows hands them
 * over and empties the list.
 */
#include "cw/band_spectrum.h"

#include "cw/window_functions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cw {

namespace {

// About 10 Hz per bin whatever the rate: a power of two near rate / 10.
int transformSize(double sampleRate)
{
    // At 8000 Hz, rate / 10 is 800 and the loop stops at 1024, so a bin is about 7.8 Hz; at 48000
    // Hz it stops at 8192, about 5.9 Hz.
    int size = 1;
    while (size < static_cast<int>(sampleRate / 10))
        size *= 2;
    return size;
}

} // namespace

BandSpectrum::BandSpectrum(double sampleRate, double topHz, double rowsPerSecond, int columns)
    : m_sampleRate(sampleRate), m_topHz(std::min(topHz, sampleRate / 2)), m_columns(columns),
      m_size(transformSize(sampleRate)), m_fft(m_size)
{
    // At 8000 Hz and 10 rows a second the hop is 800 samples; it is at least 1, so feed always
    // advances.
    m_hop = std::max(1, static_cast<int>(std::lround(sampleRate / rowsPerSecond)));
    m_window.resize(static_cast<std::size_t>(m_size));
    for (int i = 0; i < m_size; ++i)
        m_window[static_cast<std::size_t>(i)] =
            static_cast<float>(hannWindow(static_cast<double>(i) / m_size));
    m_history.assign(static_cast<std::size_t>(m_size), 0.0F);
}

void BandSpectrum::feed(std::span<const float> samples)
{
    while (!samples.empty()) {
        const auto take = std::min(samples.size(), static_cast<std::size_t>(m_hop - m_sinceRow));
        // Keep the newest m_size samples, oldest first.
        const auto chunk = samples.first(take);
        const auto n = m_history.size();
        // A chunk at least as long as the history replaces it with the chunk's last n samples;
        // otherwise the history shifts left by take and the chunk fills its end.
        if (take >= n) {
            std::copy(chunk.end() - static_cast<std::ptrdiff_t>(n), chunk.end(), m_history.begin());
        } else {
            std::copy(m_history.begin() + static_cast<std::ptrdiff_t>(take), m_history.end(),
                      m_history.begin());
            std::copy(chunk.begin(), chunk.end(),
                      m_history.end() - static_cast<std::ptrdiff_t>(take));
        }
        samples = samples.subspan(take);
        m_sinceRow += static_cast<int>(take);
        if (m_sinceRow == m_hop) {
            m_sinceRow = 0;
            makeRow();
        }
    }
}

void BandSpectrum::makeRow()
{
    const auto in = m_fft.input();
    for (std::size_t i = 0; i < m_history.size(); ++i)
        in[i] = m_history[i] * m_window[i];
    m_fft.execute();
    const double binHz = m_sampleRate / m_size;
    // A full-scale sine gives 0 dB: its peak under the Hann window is a quarter of the length.
    const double scale = 16.0 / (static_cast<double>(m_size) * m_size);
    std::vector<float> row(static_cast<std::size_t>(m_columns));
    for (int c = 0; c < m_columns; ++c) {
        // Each column takes the strongest bin it covers, so a narrow tone stays bright.
        const double low = m_topHz * c / m_columns;
        const double high = m_topHz * (c + 1) / m_columns;
        const int first = static_cast<int>(std::floor(low / binHz));
        // The bins overlapping the column; when a column is narrower than a bin, last falls back
        // to first, so the column still reads one bin.
        const int last = std::max(first, static_cast<int>(std::ceil(high / binHz)) - 1);
        double power = 0;
        for (int b = first; b <= last && b <= m_size / 2; ++b) {
            power = std::max(power, static_cast<double>(m_fft.power(b)));
        }
        row[static_cast<std::size_t>(c)] =
            static_cast<float>(10 * std::log10(std::max(power * scale, 1e-14)));
    }
    m_rows.push_back(std::move(row));
}

std::vector<std::vector<float>> BandSpectrum::takeRows()
{
    return std::exchange(m_rows, {});
}

} // namespace cw
