/*
 * Checks and reshapes beacon lines by position: beaconCharactersAt gives the characters allowed at
 * each place, and keyedFrom tests a string against them. The identifier and line checks test the
 * length first, then call keyedFrom from position 0. compactLine drops spaces and tabs and
 * upper-cases ASCII letters, and canonicalBeaconLine uses it to re-space a 22-character line.
 */
#include "decoder/beacon_line.h"

#include <array>

namespace corvessa {

namespace {

// Position 3 takes any digit; each other position takes exactly one character.
constexpr std::array<std::string_view, BeaconIdentifierLength> IdentifierCharacters{
    "O", "N", "0", "0123456789", "T", "R"};
constexpr std::string_view HexDigits = "0123456789ABCDEF";

// Whether every character of `text`, read from `first` on, may stand where it is.
bool keyedFrom(std::string_view text, std::size_t first)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (beaconCharactersAt(first + i).find(text[i]) == std::string_view::npos)
            return false;
    return true;
}

} // namespace

std::string_view beaconCharactersAt(std::size_t position)
{
    if (position < BeaconIdentifierLength)
        return IdentifierCharacters[position];
    // Past position 21 the set is empty, so keyedFrom rejects any character there.
    return position < BeaconLineLength ? HexDigits : std::string_view{};
}

bool isBeaconIdentifier(std::string_view identifier)
{
    return identifier.size() == BeaconIdentifierLength && keyedFrom(identifier, 0);
}

bool isKeyedBeaconLine(std::string_view compact)
{
    return compact.size() == BeaconLineLength && keyedFrom(compact, 0);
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
    // At any other length the line comes back unchanged, with its blanks and case.
    if (compact.size() != BeaconLineLength)
        return std::string(line);
    std::string text = compact.substr(0, BeaconIdentifierLength);
    // at runs 6, 8, …, 20, so "on01tr00a07f…" becomes "ON01TR 00 A0 7F …" with eight pairs.
    for (std::size_t at = BeaconIdentifierLength; at < BeaconLineLength; at += 2)
        text += ' ' + compact.substr(at, 2);
    return text;
}

std::string_view beaconIdentifierOf(std::string_view line)
{
    // A line shorter than six characters gives all of itself.
    return line.substr(0, BeaconIdentifierLength);
}

} // namespace corvessa
