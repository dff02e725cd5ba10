/*
 * Checks the station keys read from conf.ini and builds a Station from them, or returns nothing
 * with a message in problem naming the file and the first key that is missing or malformed. The
 * keys are checked in a fixed order: callsign, latitude, longitude, server address, NORAD numbers.
 * SIDS_URL alone falls back to a default, DefaultSidsUrl.
 */
#include "sids/station.h"

#include "settings/settings.h"

#include <algorithm>
#include <charconv>

namespace corvessa {

namespace {

// Callsigns are letters, digits and '/' (ON4ABC/P); servers key stations by them.
constexpr std::size_t LongestCallsign = 20;
// NORAD catalogue numbers have had five digits; room is left for the nine of the new scheme.
constexpr std::size_t LongestNoradId = 9;

std::optional<double> degrees(std::string_view text, double limit)
{
    double value = 0;
    const auto *const end = text.data() + text.size();
    // from_chars must use up the whole text, so "50.8N" or " 50.8" is refused; the negated
    // comparisons also refuse NaN, which fails every comparison. Example: "-91" with limit 90
    // fails value >= -90.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !(value >= -limit) ||
        !(value <= limit))
        return std::nullopt;
    return value;
}

bool isCallsign(std::string_view text)
{
    return !text.empty() && text.size() <= LongestCallsign && std::ranges::all_of(text, [](char c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return letter || (c >= '0' && c <= '9') || c == '/' || c == '-';
    });
}

bool isNoradId(std::string_view text)
{
    return !text.empty() && text.size() <= LongestNoradId &&
           std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// An http:// or https:// address with a host and no blanks or control characters, so that
// nothing in it can be read as anything but the one address.
bool isServerUrl(std::string_view text)
{
    std::string_view rest;
    if (text.starts_with("https://"))
        rest = text.substr(8);
    else if (text.starts_with("http://"))
        rest = text.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == ':')
        return false;
    return std::ranges::all_of(
        text, [](char c) { return static_cast<unsigned char>(c) > ' ' && c != '\x7F'; });
}

} // namespace

std::optional<Station> stationFromSettings(const Settings &settings, std::string &problem)
{
    const std::string where = settings.file.empty() ? "conf.ini" : settings.file.string();
    // Both helpers set problem and return nullopt, which converts to the empty optional<Station>.
    const auto missing = [&](std::string_view key) {
        problem = where + " has no " + std::string(key) + ": frames are not forwarded";
        return std::nullopt;
    };
    const auto malformed = [&](std::string_view key, const std::string &value,
                               std::string_view wanted) {
        problem = where + ": " + std::string(key) + " '" + value + "' is not " +
                  std::string(wanted) + ": frames are not forwarded";
        return std::nullopt;
    };

    Station station;
    if (!settings.callsign)
        return missing("CALLSIGN");
    if (!isCallsign(*settings.callsign))
        return malformed("CALLSIGN", *settings.callsign, "a callsign such as ON4ABC");
    station.callsign = *settings.callsign;

    if (!settings.latitude)
        return missing("LATITUDE");
    const auto latitude = degrees(*settings.latitude, 90);
    if (!latitude)
        return malformed("LATITUDE", *settings.latitude,
                         "decimal degrees from -90 to 90 (north positive)");
    station.latitude = *latitude;
    if (!settings.longitude)
        return missing("LONGITUDE");
    const auto longitude = degrees(*settings.longitude, 180);
    if (!longitude)
        return malformed("LONGITUDE", *settings.longitude,
                         "decimal degrees from -180 to 180 (east positive)");
    station.longitude = *longitude;

    station.url = settings.sidsUrl.value_or(std::string(DefaultSidsUrl));
    if (!isServerUrl(station.url))
        return malformed("SIDS_URL", station.url, "an http:// or https:// address");

    if (settings.noradIds.empty())
        return missing("NORAD_ON01TR or NORAD_ON02TR");
    // noradIds is a std::map, so the numbers are checked in identifier order and the first bad one
    // is reported.
    for (const auto &[identifier, number] : settings.noradIds) {
        if (!isNoradId(number))
            return malformed("NORAD_" + identifier, number, "a NORAD catalogue number");
        station.noradIds.emplace(identifier, number);
    }
    // Cleared so that no message from an earlier call comes back with a valid station.
    problem.clear();
    return station;
}

} // namespace corvessa
