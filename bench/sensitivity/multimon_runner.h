#pragma once

#include "tools/siggen/beacon_signal.h"

#include <filesystem>
#include <string>

// multimon-ng tuned by hand, as the reference beside Corvessa's decoder.
namespace sensitivity {

/// Half the width of the band-pass around a known tone: room for a little drift, little noise.
inline constexpr double TunedHalfWidthHz = 100;

/// True when sox and multimon-ng are both on the PATH.
bool haveMultimon();

/// Runs sox and multimon-ng on the sound file at `wav` as an operator tunes them: a band-pass
/// from `lowHz` to `highHz` (sox's sinc), resampled to 22,050 Hz raw s16, the dit length of `wpm`.
/// Returns what multimon-ng printed, without blanks.
std::string multimonFileText(const std::filesystem::path &wav, double lowHz, double highHz,
                             double wpm);

/// Writes `signal` as a 16-bit WAV file in `folder` and runs multimonFileText on it over a band
/// 200 Hz wide around `toneHz`.
std::string multimonText(const siggen::Signal &signal, double toneHz, double wpm,
                         const std::filesystem::path &folder);
/// The same over the band from `lowHz` to `highHz`, widened to 200 Hz around its middle when it
/// is narrower.
std::string multimonBandText(const siggen::Signal &signal, double lowHz, double highHz, double wpm,
                             const std::filesystem::path &folder);

/// `text` with every blank removed.
std::string withoutBlanks(const std::string &text);

/// Beacon-like lines in text without blanks.
int countBeaconLike(const std::string &compactText);

} // namespace sensitivity
