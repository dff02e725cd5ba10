#pragma once

#include <cmath>
#include <numbers>

/// The windows of the decoder's transforms and filters, at place x in the window (0 to 1; a
/// spectrum's window is periodic, x = i / size, a filter's symmetric, x = i / (taps - 1)).
namespace cw {

/// Hann: sidelobes 31 dB down, noise bandwidth 1.5 bins; for spectra that look for one tone.
inline double hannWindow(double x)
{
    return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * x);
}

/// Blackman: sidelobes 58 dB down, noise bandwidth 1.73 bins; where a strong signal must not
/// leak into the rest of the band.
inline double blackmanWindow(double x)
{
    return 0.42 - 0.5 * std::cos(2 * std::numbers::pi * x) +
           0.08 * std::cos(4 * std::numbers::pi * x);
}

} // namespace cw
