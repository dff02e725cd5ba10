#include "decoder/frame_csv.h"

#include "decoder/channel_table.h"
#include "decoder/telemetry_frame.h"
#include "decoder/value_text.h"

#include <array>

namespace corvessa {

namespace {

void appendQuoted(std::string &out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

constexpr std::array<std::string_view, ChannelCount> ColumnNames{
    "obc_mode",      "bat_voltage_v", "bat_current_ma", "current_3v3_ma",
    "current_5v_ma", "comm_temp_c",   "eps_temp_c",     "bat_temp_c",
};

} // namespace

std::string_view csvColumnName(int channel)
{
    return ColumnNames.at(static_cast<std::size_t>(channel - 1));
}

std::string_view frameCsvHeader()
{
    return "frame,identifier,obc_mode,bat_voltage_v,bat_current_ma,current_3v3_ma,current_5v_ma,"
           "comm_temp_c,eps_temp_c,bat_temp_c";
}

void appendFrameCsvRow(std::string &out, long long frameNumber, const TelemetryFrame &frame)
{
    out += std::to_string(frameNumber);
    out += ',';
    appendQuoted(out, frame.identifier.view());
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        out += ',';
        out += shortestText(frame.value(channel));
    }
}

} // namespace corvessa
