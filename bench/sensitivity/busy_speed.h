#pragma once

#include "bench/sensitivity/settings.h"

#include <filesystem>

namespace sensitivity {

/// Writes a busy band (BusyAudio) of Settings::speedMinutes at 48 kHz as a 16-bit WAV file in
/// `folder`, and prints, on one core, how fast the batch tool's decoding of sound files reads it
/// beside sox and multimon-ng tuned to the beacon's tone alone (when `multimon`).
void printBusySpeed(const Settings &settings, bool multimon, const std::filesystem::path &folder);

} // namespace sensitivity
