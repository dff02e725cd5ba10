/*
 * Builds one ordered JSON object per frame, so its keys keep the order they are set in, and writes
 * it out as one line.
 */
#include "cli/json_writer.h"

#include "decoder/beacon_decoder.h"
#include "decoder/channel_table.h"
#include "decoder/telemetry_frame.h"
#include "decoder/utc_time.h"

#include <nlohmann/json.hpp>

namespace corvessa {

void JsonWriter::write(std::int64_t number, const TelemetryFrame &frame,
                       const std::optional<AudioOrigin> &origin)
{
    const auto identifier = frame.identifier.view();
    const auto label = satelliteLabel(identifier);
    const auto modeName = obcModeName(frame.value(1));

    nlohmann::ordered_json object;
    object["frame"] = number;
    object["identifier"] = identifier;
    // An unknown satellite or mode becomes null, so these keys appear in every line; utc, time_s
    // and confidence appear only when known.
    object["satellite"] = label ? nlohmann::ordered_json(*label) : nlohmann::ordered_json();
    object["obc_mode_name"] =
        modeName ? nlohmann::ordered_json(*modeName) : nlohmann::ordered_json();
    for (int channel = 1; channel <= ChannelCount; ++channel)
        object[std::string(ChannelTable::key(channel))] = frame.value(channel);
    if (frame.utc)
        object["utc"] = isoText(*frame.utc);
    if (origin) {
        object["time_s"] = origin->timeS;
        object["confidence"] = origin->confidence;
    }

    // Indent -1 keeps the object on one line, and invalid UTF-8 is replaced instead of throwing.
    auto line = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_out);
}

bool JsonWriter::finish(std::optional<std::string_view> /*satelliteLabel*/)
{
    return true;
}

} // namespace corvessa
