#include "cw/decimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace cw {

Decimator::Decimator(double inputRate)
{
    m_factor = std::max(1, static_cast<int>(std::floor(inputRate / 8000.0)));
    m_outputRate = inputRate / m_factor;
    if (m_factor == 1)
        return;
    // Pass up to 3.5 kHz, stop from (output rate - 3.5 kHz): nothing aliases below 3.5 kHz.
    const double stop = m_outputRate - 3500.0;
    const double cutoff = (3500.0 + stop) / 2.0 / inputRate;
    const double transition = (stop - 3500.0) / inputRate;
    auto count = static_cast<int>(std::ceil(5.5 / transition)) | 1; // Blackman window width
    m_taps.resize(static_cast<std::size_t>(count));
    const double middle = (count - 1) / 2.0;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const double t = i - middle;
        const double sinc =
            t == 0 ? 2 * cutoff
                   : std::sin(2 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
        const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (count - 1)) +
                         0.08 * std::cos(4 * std::numbers::pi * i / (count - 1));
        m_taps[static_cast<std::size_t>(i)] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    for (auto &tap : m_taps)
        tap = static_cast<float>(static_cast<double>(tap) / sum);
    // Stored reversed, so that the filter is a plain dot product with the history in time order.
    std::reverse(m_taps.begin(), m_taps.end());
    m_delay = middle;
    m_history.assign(2 * m_taps.size(), 0.0f);
}

bool Decimator::push(float sample, float &out)
{
    if (m_factor == 1) {
        out = sample;
        return true;
    }
    const std::size_t n = m_taps.size();
    m_history[m_pos] = sample;
    m_history[m_pos + n] = sample;
    m_pos = m_pos + 1 == n ? 0 : m_pos + 1;
    if (++m_phase < m_factor)
        return false;
    m_phase = 0;
    // The oldest sample sits at m_pos: the window m_pos .. m_pos + n - 1 is in time order.
    const float *window = &m_history[m_pos];
    const float *taps = m_taps.data();
    // Eight partial sums keep the multipliers busy.
    std::array<float, 8> acc{};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t j = 0; j < 8; ++j)
            acc[j] += window[i + j] * taps[i + j];
    for (; i < n; ++i)
        acc[0] += window[i] * taps[i];
    out = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
    return true;
}

} // namespace cw
