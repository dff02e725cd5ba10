#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvessa {

struct Settings;

/// SatNOGS DB's telemetry endpoint, where frames go unless conf.ini names another server.
inline constexpr std::string_view DefaultSidsUrl = "https://db.satnogs.org/api/telemetry/";

/// The receiving station and the server that frames are forwarded to, as conf.ini gives them.
struct Station
{
    std::string callsign;
    double latitude = 0;  ///< decimal degrees, north positive
    double longitude = 0; ///< decimal degrees, east positive
    std::string url;      ///< the server's telemetry endpoint, http:// or https://
    /// Beacon identifier ("ON01TR") to its satellite's NORAD catalogue number.
    std::map<std::string, std::string> noradIds;
};

/// The station of the settings, or none with `problem` naming the key that is missing or
/// malformed (CALLSIGN, LATITUDE, LONGITUDE, SIDS_URL or a NORAD_<identifier>).
std::optional<Station> stationFromSettings(const Settings &settings, std::string &problem);

} // namespace corvessa
