#pragma once

#include "decoder/utc_time.h"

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

/// Decodes one line (without its line end) into frame, its time unknown. Returns false, leaving
/// frame untouched, when the line is not a beacon line. Blanks are dropped and letters upper-cased
/// first; a beacon line then has exactly 22 characters (code points) and starts with "ON0".
bool decodeBeaconLine(std::string_view utf8Line, TelemetryFrame &frame);

/// Decodes a whole text whose lines are separated by CR LF (a lone CR or LF does not end a
/// line) into the store. Returns the label of the last line naming a satellite, if any. A beacon
/// line right after a comment line with a UTC time (see TextEdges) has that time.
std::optional<std::string_view> decodeBeaconText(std::string_view text, FrameStore &store);

/// Decodes a text whose lines are separated by one character, such as the U+2029 that ends each
/// block of a text document, into the store; U+2028, the line break Shift+Return puts inside a
/// block, ends a line too. Returns the label of the last line naming a satellite, if any.
std::optional<std::string_view> decodeBeaconText(std::u16string_view text, char16_t separator,
                                                 FrameStore &store);

/// How a text decoded on its own joins the lines around it. A comment line with a UTC time
/// ("# 2026-12-13 04:41:07 UTC ...") gives that time to the line right after it.
struct TextEdges
{
    std::optional<UtcTime> timeBefore; ///< in: the time the line before the text gives
    std::optional<UtcTime> timeAfter;  ///< out: the time the text's last line gives
    bool firstIsBeacon = false;        ///< out: the text's first line is a beacon line
};

/// decodeBeaconText for a text that is one piece of a longer one, its edges in `edges`.
std::optional<std::string_view> decodeBeaconText(std::u16string_view text, char16_t separator,
                                                 FrameStore &store, TextEdges &edges);

} // namespace corvessa
