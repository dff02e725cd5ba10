#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvessa {

/// Number of telemetry channels in a beacon frame; channels are numbered 1 to ChannelCount.
inline constexpr int ChannelCount = 8;

/// The fixed table of the eight beacon channels: captions, units, keys, where each byte sits in a
/// beacon line and how its raw byte is calibrated.
class ChannelTable
{
public:
    /// Caption of channel 1..8, e.g. "Bat Voltage".
    static std::string_view caption(int channel);
    /// Unit label of channel 1..8 ("V", "mA", "C"; empty for channel 1).
    static std::string_view unit(int channel);
    /// Key of channel 1..8 in the batch tool's JSON objects and CSV header, e.g. "bat_voltage_v".
    static std::string_view key(int channel);
    /// 1-based position in a normalised beacon line of the channel's first hex digit.
    static constexpr int firstCharacter(int channel) { return 5 + 2 * channel; }
    /// Calibrated value of a raw byte: 32-bit integer numerator, then a double division.
    static constexpr double calibrate(int channel, std::int32_t raw)
    {
        switch (channel) {
        case 1:
            return static_cast<double>(raw);
        case 2:
            return static_cast<double>(raw + 60) / 20.0;
        case 3:
            return static_cast<double>(1000 * (raw - 127)) / 127.0;
        case 4:
        case 5:
            return static_cast<double>(1000 * raw) / 40.0;
        case 6:
        case 7:
        case 8:
            return static_cast<double>(raw - 60) / 4.0;
        default:
            return 0.0;
        }
    }
};

/// OBC mode name of a channel 1 value ("LEOP", "RECOV", "NORM", "SAFE"), when the value
/// equals one of their numbers exactly.
std::optional<std::string_view> obcModeName(double value);

} // namespace corvessa
