#include "decoder/channel_table.h"

#include <cstddef>

namespace corvessa {

namespace {

struct ChannelText
{
    std::string_view caption;
    std::string_view unit;
};

constexpr std::array<ChannelText, ChannelCount + 1> Channels{{
    {"", ""},
    {"OBC Mode", ""},
    {"Bat Voltage", "V"},
    {"Bat Curr", "mA"},
    {"3.3V Curr", "mA"},
    {"5V Curr", "mA"},
    {"COMM Temp", "C"},
    {"EPS Temp", "C"},
    {"Bat Temp", "C"},
}};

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
