#pragma once

#include "decoder/channel_table.h"

#include <array>
#include <cstddef>

namespace corvessa {

using CalibrationTable = std::array<std::array<double, 256>, ChannelCount + 1>;

constexpr CalibrationTable makeCalibrationTable()
{
    CalibrationTable table{};
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        for (int raw = 0; raw < 256; ++raw) {
            table[static_cast<std::size_t>(channel)][static_cast<std::size_t>(raw)] =
                ChannelTable::calibrate(channel, raw);
        }
    }
    return table;
}

/// Calibrated value of every channel and raw byte, computed at compile time with the same IEEE
/// division as at run time. Row 0 is unused.
inline constexpr CalibrationTable Calibrated = makeCalibrationTable();

} // namespace corvessa
