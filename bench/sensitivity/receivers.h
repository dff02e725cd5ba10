#pragma once

#include "bench/sensitivity/settings.h"

#include <filesystem>

// Beacon lines decoded exactly per SNR step on audio as receivers deliver it: other signals in
// the band, wide spacing, a retune, long pauses, AGC and a receiver's filter.
namespace sensitivity {

// Prints the table, row by row as each step is done. SNR is the beacon's, over white noise in
// 2,500 Hz before any receiver stage.
void printReceiverSweep(const Settings &settings, bool multimon,
                        const std::filesystem::path &folder);

} // namespace sensitivity
