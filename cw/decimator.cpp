#include "cw/decimator.h"

#include "cw/band_limits.h"
#include "cw/window_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace cw {
namespace {

// A Blackman-windowed sinc goes from pass to stop (74 dB down) over 5.5 / length of the
// sample rate: the standard table of window designs.
constexpr double BlackmanTransitionWidths = 5.5;

} // namespace

std::vector<float> lowPassTaps(double passHz, double stopHz, double sampleRate)
{
    const double cutoff = (passHz + stopHz) / 2 / sampleRate; // cycles per sample
    const double transition = (stopHz - passHz) / sampleRate;
    const int count = static_cast<int>(std::ceil(BlackmanTransitionWidths / transition)) | 1;
    const double middle = (count - 1) / 2.0;
    std::vector<double> taps(static_cast<std::size_t>(count));
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const double t = i - middle;
        const double sinc =
            t == 0 ? 2 * cutoff
                   : std::sin(2 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
        const double window = blackmanWindow(i / (count - 1.0));
        taps[static_cast<std::size_t>(i)] = sinc * window;
        sum += sinc * window;
    }
    std::vector<float> result;
    result.reserve(taps.size());
    for (const double tap : taps)
        result.push_back(static_cast<float>(tap / sum));
    return result;
}

Decimator::Decimator(double inputRate)
{
    // The lowest rate the decoder takes is the rate it works at: the band of tones fits, and
    // every later stage costs the least.
    m_factor = std::max(1, static_cast<int>(std::floor(inputRate / LowestRate)));
    m_outputRate = inputRate / m_factor;
    if (m_factor == 1)
        return;
    // Stop from where a tone would fold onto the top of the band.
    // The taps are symmetric: the filter is a plain dot product with the history in time order.
    m_taps = lowPassTaps(HighestToneHz, m_outputRate - HighestToneHz, inputRate);
    m_delay = (static_cast<double>(m_taps.size()) - 1) / 2;
    m_history.assign(2 * m_taps.size(), 0.0F);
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
