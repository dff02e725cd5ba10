#include "cw/channelizer.h"

#include "cw/band_limits.h"
#include "cw/window_functions.h"

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

// Long enough for about 30 Hz channels, short enough for the fastest dit (30 ms).
constexpr double WindowS = 0.032;
// Rows overlap by three quarters, so a dit always falls whole into one of them.
constexpr int HopsPerWindow = 4;
// No window shorter than this, samples a hop: the band's rates give 64 and more.
constexpr int SmallestHop = 16;
// Channels stay two bins below half the rate, where a tone's main lobe folds back (the band
// ends well below that at 8 kHz and up).
constexpr int NyquistMarginBins = 2;

int sizeFor(double sampleRate)
{
    return HopsPerWindow *
           std::max(SmallestHop,
                    static_cast<int>(std::lround(sampleRate * WindowS / HopsPerWindow)));
}

} // namespace

Channelizer::Channelizer(double sampleRate)
    : m_sampleRate(sampleRate), m_size(sizeFor(sampleRate)), m_hop(m_size / HopsPerWindow),
      m_binHz(sampleRate / m_size), m_firstBin(static_cast<int>(std::ceil(LowestToneHz / m_binHz))),
      m_fft(m_size)
{
    const int lastBin = std::min(static_cast<int>(std::floor(HighestToneHz / m_binHz)),
                                 m_size / 2 - NyquistMarginBins);
    m_row.assign(static_cast<std::size_t>(std::max(1, lastBin - m_firstBin + 1)), 0.0F);
    m_window.resize(static_cast<std::size_t>(m_size));
    double sum = 0;
    for (int i = 0; i < m_size; ++i) {
        const double w = blackmanWindow(static_cast<double>(i) / m_size);
        m_window[static_cast<std::size_t>(i)] = static_cast<float>(w);
        sum += w;
    }
    // A sine of amplitude 1 peaks at (sum / 2)² in power.
    for (auto &w : m_window)
        w = static_cast<float>(static_cast<double>(w) * 2 / sum);
    m_history.assign(2 * static_cast<std::size_t>(m_size), 0.0F);
}

bool Channelizer::push(float sample)
{
    const auto size = static_cast<std::size_t>(m_size);
    m_history[m_next] = sample;
    m_history[m_next + size] = sample;
    m_next = m_next + 1 == size ? 0 : m_next + 1;
    if (++m_count % m_hop != 0 || m_count < m_size)
        return false;
    // The oldest sample sits at m_next: m_next .. m_next + size - 1 is in time order.
    const auto in = m_fft.input();
    for (std::size_t i = 0; i < size; ++i)
        in[i] = m_history[m_next + i] * m_window[i];
    m_fft.execute();
    for (std::size_t c = 0; c < m_row.size(); ++c)
        m_row[c] = m_fft.power(m_firstBin + static_cast<int>(c));
    return true;
}

} // namespace cw
