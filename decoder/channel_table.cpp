/*
 * Looks up each beacon channel's caption, unit and key in one constant table indexed by channel
 * number, where any number outside 1..8 falls to the blank row 0, and names the OBC modes that
 * exact channel 1 values stand for.
 */
#include "decoder/channel_table.h"

#include <cstddef>

namespace corvessa {

namespace {

struct ChannelText
{
    std::string_view caption;
    std::string_view unit;
    std::string_view key;
};

constexpr std::array<ChannelText, ChannelCount + 1> Channels{{
    {"", "", ""},
    {"OBC Mode", "", "obc_mode"},
    {"Bat Voltage", "V", "bat_voltage_v"},
    {"Bat Curr", "mA", "bat_current_ma"},
    {"3.3V Curr", "mA", "current_3v3_ma"},
    {"5V Curr", "mA", "current_5v_ma"},
    {"COMM Temp", "C", "comm_temp_c"},
    {"EPS Temp", "C", "eps_temp_c"},
    {"Bat Temp", "C", "bat_temp_c"},
}};

// Any number outside 1..8, such as 0 or 9, maps to row 0, so callers get empty texts instead of
// reading past the table.
constexpr std::size_t index(int channel)
{
    return channel >= 1 && channel <= ChannelCount ? static_cast<std::size_t>(channel) : 0;
}

} // namespace

std::string_view ChannelTable::caption(int channel)
{
    return Channels[index(channel)].caption;
}

std::string_view ChannelTable::unit(int channel)
{
    return Channels[index(channel)].unit;
}

std::string_view ChannelTable::key(int channel)
{
    return Channels[index(channel)].key;
}

std::optional<std::string_view> obcModeName(double value)
{
    if (value == 0.0)
        return "LEOP";
    if (value == 1.0)
        return "RECOV";
    if (value == 2.0)
        return "NORM";
    if (value == 6.0)
        return "SAFE";
    return std::nullopt;
}

} // namespace corvessa
