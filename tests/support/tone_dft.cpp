#include "tests/support/tone_dft.h"

#include <algorithm>
#include <numbers>

namespace corvessa::test {

std::complex<double> dftBin(std::span<const float> samples, double hz, double rate,
                            std::size_t first, std::size_t last)
{
    last = std::min(last, samples.size());
    const double omega = -2 * std::numbers::pi * hz / rate;
    const std::complex<double> step = std::polar(1.0, omega);
    // The turn is advanced by multiplication and set exactly again now and then, so that
    // rounding cannot pile up over millions of samples.
    constexpr std::size_t exactEvery = 4096;
    std::complex<double> sum;
    std::complex<double> turn;
    for (std::size_t i = first; i < last; ++i, turn *= step) {
        if ((i - first) % exactEvery == 0)
            turn = std::polar(1.0, omega * static_cast<double>(i));
        sum += static_cast<double>(samples[i]) * turn;
    }
    return sum;
}

double toneAmplitude(std::span<const float> samples, double hz, double rate, std::size_t first,
                     std::size_t last)
{
    last = std::min(last, samples.size());
    if (last <= first)
        return 0;
    return 2 * std::abs(dftBin(samples, hz, rate, first, last)) / static_cast<double>(last - first);
}

} // namespace corvessa::test
