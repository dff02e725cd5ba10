#pragma once

/// Facts about the audio and the Morse that every stage of the decoder shares.
namespace cw {

/// Audio tones searched: below 150 Hz sits hum, above 3.5 kHz no receiver passes CW.
inline constexpr double LowestToneHz = 150;
inline constexpr double HighestToneHz = 3500;

/// Speeds searched, words per minute (PARIS): slow beacons key near 8.
inline constexpr double SlowestWpm = 8;
inline constexpr double FastestWpm = 40;

/// Sample rates taken, Hz: below 8 kHz the band does not fit, and no sound card or recorder
/// goes beyond 768 kHz. Every rate is brought to 8 to 16 kHz in one stage (cw::Decimator).
inline constexpr double LowestRate = 8000;
inline constexpr double HighestRate = 768000;

/// Noise bandwidth of every SNR figure, Hz: key-down carrier power over the noise in it.
inline constexpr double SnrBandwidthHz = 2500;

/// The dit at a speed: PARIS is 50 dits long, so a dit lasts 1.2 s / WPM.
constexpr double ditSeconds(double wpm)
{
    return 1.2 / wpm;
}
constexpr double wpmOfDit(double ditS)
{
    return 1.2 / ditS;
}

} // namespace cw
