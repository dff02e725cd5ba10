#include "decoder/beacon_line.h"

#include <algorithm>

namespace corvessa {

namespace {

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isUpperHexDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F');
}

} // namespace

bool isBeaconIdentifier(std::string_view identifier)
{
    return identifier.size() == BeaconIdentifierLength &&
           identifier.starts_with(BeaconLinePrefix) && isDigit(identifier[3]) &&
           identifier.substr(4) == "TR";
}

bool isKeyedBeaconLine(std::string_view compact)
{
    if (compact.size() != BeaconLineLength ||
        !isBeaconIdentifier(compact.substr(0, BeaconIdentifierLength)))
        return false;
    return std::ranges::all_of(compact.substr(BeaconIdentifierLength), isUpperHexDigit);
}

std::string compactLine(std::string_view line)
{
    std::string compact;
    compact.reserve(line.size());
    for (const char c : line)
        if (c != ' ' && c != '\t')
            compact += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return compact;
}

std::string canonicalBeaconLine(std::string_view line)
{
    const std::string compact = compactLine(line);
    if (compact.size() != BeaconLineLength)
        return std::string(line);
    std::string text = compact.substr(0, BeaconIdentifierLength);
    for (std::size_t at = BeaconIdentifierLength; at < BeaconLineLength; at += 2)
        text += ' ' + compact.substr(at, 2);
    return text;
}

std::string_view beaconIdentifierOf(std::string_view line)
{
    return line.substr(0, BeaconIdentifierLength);
}

} // namespace corvessa
