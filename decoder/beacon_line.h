#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The beacon line's shape, once blanks are gone and letters are upper-cased: the identifier
// ("ON01TR") and eight bytes as pairs of hex digits, 22 characters in all.
namespace corvessa {

inline constexpr std::size_t BeaconIdentifierLength = 6;
inline constexpr std::size_t BeaconPairCount = 8;
inline constexpr std::size_t BeaconLineLength = BeaconIdentifierLength + 2 * BeaconPairCount;
/// What every beacon line starts with; the decoder takes any 22 characters after it.
inline constexpr std::string_view BeaconLinePrefix = "ON0";

/// The characters a keyed beacon line may hold at `position` (0 to BeaconLineLength - 1): "ON0",
/// a digit and "TR" for the identifier, then upper-case hex digits.
std::string_view beaconCharactersAt(std::size_t position);

/// True for an identifier as the satellites key it: "ON0", a digit, "TR".
bool isBeaconIdentifier(std::string_view identifier);

/// True for a compact line as the satellites key it: an identifier, then 16 hex digits in
/// upper case.
bool isKeyedBeaconLine(std::string_view compact);

/// `line` without blanks (space and tab), ASCII letters upper-cased.
std::string compactLine(std::string_view line);

/// The identifier and the eight pairs separated by blanks, upper case ("ON01TR 00 A0 7F 28 14
/// 6E 70 78"), when `line` has the beacon's 22 characters once blanks are gone; otherwise the
/// line as it is.
std::string canonicalBeaconLine(std::string_view line);

/// The identifier at the start of a beacon line in canonical or compact form.
std::string_view beaconIdentifierOf(std::string_view line);

} // namespace corvessa
