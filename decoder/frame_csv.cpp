/*
 * Writes frames as CSV text: an optional header built from the channel keys, then one row per
 * frame with its running number, identifier, each channel's shortest round-trip value and, if
 * asked, its ISO time. The identifier is the only field passed through appendQuoted; the other
 * fields are written as they are.
 */
#include "decoder/frame_csv.h"

#include "decoder/channel_table.h"
#include "decoder/telemetry_frame.h"
#include "decoder/utc_time.h"
#include "decoder/value_text.h"

#include <string_view>

namespace corvessa {

namespace {

// A field stays bare unless it holds a comma, quote, CR or LF; then it is wrapped in quotes with
// each inner quote doubled, so a"b becomes "a""b".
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

} // namespace

void appendFrameCsv(std::string &out, CsvHeader header, std::int64_t firstNumber,
                    std::span<const TelemetryFrame> frames, CsvTime time)
{
    if (header == CsvHeader::With) {
        out += "frame,identifier";
        for (int channel = 1; channel <= ChannelCount; ++channel) {
            out += ',';
            out += ChannelTable::key(channel);
        }
        if (time == CsvTime::With)
            out += ",utc";
        out += '\n';
    }
    std::int64_t number = firstNumber;
    for (const TelemetryFrame &frame : frames) {
        out += std::to_string(number++);
        out += ',';
        appendQuoted(out, frame.identifier.view());
        for (int channel = 1; channel <= ChannelCount; ++channel) {
            out += ',';
            out += shortestText(frame.value(channel));
        }
        if (time == CsvTime::With) {
            out += ',';
            if (frame.utc)
                out += isoText(*frame.utc);
        }
        out += '\n';
    }
}

} // namespace corvessa
