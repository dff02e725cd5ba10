#pragma once

#include <complex>
#include <cstddef>
#include <limits>
#include <span>

namespace corvessa::test {

/// One bin of a discrete Fourier transform: the sum of samples[i]·e^(−2πi·hz·i/rate) over i
/// from first up to last (clipped to the samples), the phase counted from sample 0, so that
/// sums over separate stretches of one signal add up.
std::complex<double> dftBin(std::span<const float> samples, double hz, double rate,
                            std::size_t first = 0,
                            std::size_t last = std::numeric_limits<std::size_t>::max());

/// Amplitude of the sine at hz over samples first up to last: twice the bin's magnitude per
/// sample (0 for no samples).
double toneAmplitude(std::span<const float> samples, double hz, double rate, std::size_t first = 0,
                     std::size_t last = std::numeric_limits<std::size_t>::max());

} // namespace corvessa::test
