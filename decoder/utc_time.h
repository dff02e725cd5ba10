#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvessa {

/// A moment in UTC, in milliseconds since 1970-01-01 00:00:00 UTC.
struct UtcTime
{
    std::int64_t ms = 0;

    friend bool operator==(const UtcTime &, const UtcTime &) = default;
    friend bool operator<(const UtcTime &a, const UtcTime &b) { return a.ms < b.ms; }
};

/// The time `seconds` after `start`, rounded to the millisecond.
UtcTime later(UtcTime start, double seconds);

/// "2017-06-03T09:12:23.400Z": ISO 8601 in UTC with milliseconds.
std::string isoText(UtcTime time);

/// "2017-06-03 09:12:23.400 UTC": the form of a comment line before a beacon line.
std::string commentTimeText(UtcTime time);

/// Reads a start time given by the person: "2017-06-03T09:12:00Z", with optional fractions of
/// a second and a zone of Z, UTC or an offset such as +02:00 ("T" may be a blank). A time
/// without a zone is refused, as is any impossible date; `problem` then says why.
std::optional<UtcTime> parseStartTime(std::string_view text, std::string &problem);

/// What a recording's file name says about when it starts.
struct RecordingStart
{
    std::optional<UtcTime> time; ///< set for a SatNOGS observation name with a real date
    std::string problem;         ///< set for a name of that shape with an impossible date
};

/// The start of a recording named as SatNOGS names observation audio,
/// "satnogs_<observation>_<YYYY-MM-DDTHH-MM-SS>.<extension>" (UTC); folders are ignored.
/// Any other name gives neither time nor problem.
RecordingStart recordingStartFromName(std::string_view path);

/// The time a comment line gives the beacon line right after it: "# 2026-12-13 04:41:07 UTC"
/// (optionally with fractions of a second), then the end of the line or a blank and anything.
/// None for any other line.
std::optional<UtcTime> commentTime(std::string_view line);
/// The same for a line of UTF-16 text.
std::optional<UtcTime> commentTime(std::u16string_view line);

} // namespace corvessa
