#pragma once

#include "tools/siggen/beacon_signal.h"

#include <filesystem>
#include <string>

// multimon-ng tuned by hand, as the reference beside Corvessa's decoder.
namespace sensitivity {

/// True when sox and multimon-ng are both on the PATH.
bool haveMultimon();

/// Writes `signal` as a 16-bit WAV file in `folder` and runs multimon-ng on it given the tone and
/// the speed: a band-pass 200 Hz wide at `toneHz`, 22,050 Hz raw s16. Returns what it printed,
/// without blanks.
std::string multimonText(const siggen::Signal &signal, double toneHz, double wpm,
                         const std::filesystem::path &folder);

/// `text` with every blank removed.
std::string withoutBlanks(const std::string &text);

/// Beacon-like lines in text without blanks.
int countBeaconLike(const std::string &compactText);

} // namespace sensitivity
