#include "audio/decimator.h"

#include <cmath>
#include <numbers>

namespace audio {
namespace {

double besselI0(double x)
{
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-12 * sum)
            break;
    }
    return sum;
}

} // namespace

Decimator::Decimator(int factor) : m_factor(factor)
{
    // Kaiser design for 90 dB: beta from the attenuation, length from the transition width
    // (0.2 of the output rate, in units of the input rate).
    constexpr double Attenuation = 90;
    const double beta = 0.1102 * (Attenuation - 8.7);
    const double transition = 0.2 / factor;
    auto length = static_cast<int>(
                      std::ceil((Attenuation - 8) / (2.285 * 2 * std::numbers::pi * transition))) +
                  1;
    length |= 1;                        // odd: a whole-sample delay
    const double cutoff = 0.5 / factor; // cycles per input sample
    const double middle = (length - 1) / 2.0;
    double sum = 0;
    std::vector<double> taps(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        const double x = n - middle;
        const double sinc =
            x == 0 ? 2 * cutoff
                   : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
        const double r = x / middle;
        const double window = besselI0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / besselI0(beta);
        taps[static_cast<std::size_t>(n)] = sinc * window;
        sum += sinc * window;
    }
    for (double tap : taps)
        m_taps.push_back(static_cast<float>(tap / sum)); // unity gain at 0 Hz
    m_history.assign(m_taps.size() - 1, 0.0F);
    m_next = m_history.size();
}

void Decimator::process(std::span<const float> input, std::vector<float> &output)
{
    m_history.insert(m_history.end(), input.begin(), input.end());
    const std::size_t length = m_taps.size();
    while (m_next < m_history.size()) {
        const float *window = m_history.data() + (m_next + 1 - length);
        float value = 0;
        for (std::size_t k = 0; k < length; ++k)
            value += m_taps[k] * window[k];
        output.push_back(value);
        m_next += static_cast<std::size_t>(m_factor);
    }
    // Keep only what later outputs still need.
    const std::size_t drop = m_next + 1 - length;
    m_history.erase(m_history.begin(), m_history.begin() + static_cast<std::ptrdiff_t>(drop));
    m_next -= drop;
}

} // namespace audio
