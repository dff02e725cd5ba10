/*
 * Builds the form body posted to a telemetry server for one decoded beacon line. The line's bytes
 * become upper-case hex, and each field is form-encoded and appended as a name=value pair joined
 * by '&'. The station supplies the callsign and position, with degrees written as a magnitude and
 * a hemisphere letter.
 */
#include "sids/telemetry_form.h"

#include "sids/station.h"

#include <array>
#include <charconv>
#include <cmath>

namespace corvessa {

namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// Puts '&' before every field but the first, so the body never starts or ends with one.
void appendField(std::string &body, std::string_view name, std::string_view value)
{
    if (!body.empty())
        body += '&';
    body += name;
    body += '=';
    body += formEncoded(value);
}

} // namespace

std::string formEncoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: "ON01TR 12:00" becomes "ON01TR+12%3A00". The byte is taken unsigned for the
        // table lookup, so 0xC3 gives "%C3" rather than a negative index.
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '*' || c == '-' || c == '.' || c == '_';
        if (kept) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HexDigits[byte >> 4];
            out += HexDigits[byte & 0xF];
        }
    }
    return out;
}

std::string hemisphereDegrees(double degrees, char positive, char negative)
{
    std::array<char, 32> text{};
    // Fixed format with no precision gives the shortest decimal that reads back as the same
    // double, so 4.35 stays "4.35". If the number does not fit the buffer, only the hemisphere
    // letter is returned. Negative zero is not below zero and takes the positive letter.
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(),
                                            std::fabs(degrees), std::chars_format::fixed);
    std::string out(text.data(), error == std::errc() ? end : text.data());
    out += degrees < 0 ? negative : positive;
    return out;
}

std::string telemetryForm(const Station &station, std::string_view noradId, UtcTime heard,
                          std::string_view beaconLine)
{
    std::string frame;
    frame.reserve(beaconLine.size() * 2);
    // Example: "ON" becomes "4F4E"; hex digits pass formEncoded unchanged.
    for (const char c : beaconLine) {
        const auto byte = static_cast<unsigned char>(c);
        frame += HexDigits[byte >> 4];
        frame += HexDigits[byte & 0xF];
    }
    std::string body;
    appendField(body, "noradID", noradId);
    appendField(body, "source", station.callsign);
    appendField(body, "timestamp", isoText(heard));
    appendField(body, "frame", frame);
    appendField(body, "locator", "longLat");
    appendField(body, "longitude", hemisphereDegrees(station.longitude, 'E', 'W'));
    appendField(body, "latitude", hemisphereDegrees(station.latitude, 'N', 'S'));
    return body;
}

} // namespace corvessa
