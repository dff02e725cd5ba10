#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvessa {

class FrameStore;
struct TelemetryFrame;

inline constexpr std::string_view BeEagleSatLabel = "BeEagleSAT (ON01TR)";
inline constexpr std::string_view DavuravaLabel = "DAVURAVA (ON02TR)";

/// Satellite label of a beacon identifier ("ON01TR", "ON02TR"), or none for any other.
std::optional<std::string_view> satelliteLabel(std::string_view identifier);

/// Hex value of a beacon field: an optional "0x" or "&H" prefix, then the longest run of hex
/// digits; 0 when there is none. A run of more than eight digits does not fit and gives 0.
std::int32_t parseHexByte(std::string_view text);

/// Decodes one line (without its line end) into frame. Returns false, leaving frame untouched,
/// when the line is not a beacon line. Blanks are dropped and letters upper-cased first; a beacon
/// line then has exactly 22 characters (code points) and starts with "ON0".
bool decodeBeaconLine(std::string_view utf8Line, TelemetryFrame &frame);

/// Decodes a whole text whose lines are separated by CR LF (a lone CR or LF does not end a
/// line) into the store. Returns the label of the last line naming a satellite, if any.
std::optional<std::string_view> decodeBeaconText(std::string_view text, FrameStore &store);

/// Decodes a text whose lines are separated by one character, such as the U+2029 that ends each
/// block of a text document, into the store; U+2028, the line break Shift+Return puts inside a
/// block, ends a line too. Returns the label of the last line naming a satellite, if any.
std::optional<std::string_view> decodeBeaconText(std::u16string_view text, char16_t separator,
                                                 FrameStore &store);

} // namespace corvessa
