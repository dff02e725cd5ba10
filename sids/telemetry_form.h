#pragma once

#include "decoder/utc_time.h"

#include <string>
#include <string_view>

namespace corvessa {

struct Station;

/// Encodes text for an application/x-www-form-urlencoded body: letters, digits and "*-._"
/// stay, a blank becomes '+', every other byte %XX.
std::string formEncoded(std::string_view text);

/// Degrees as the telemetry form writes them: the shortest decimal of the magnitude and a
/// hemisphere letter, `positive` or `negative` ("4.35E", "50.85N", "0.5W").
std::string hemisphereDegrees(double degrees, char positive, char negative);

/// The form body of one frame for a SiDS telemetry server: noradID, source (the callsign),
/// timestamp (UTC, milliseconds), frame (the beacon line's ASCII as upper-case hex),
/// locator=longLat, longitude and latitude.
std::string telemetryForm(const Station &station, std::string_view noradId, UtcTime heard,
                          std::string_view beaconLine);

} // namespace corvessa
