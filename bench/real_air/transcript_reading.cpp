/*
 * Parses a decoder's text copy line by line into heard texts, beacon lines and a count of doubtful
 * lines, timing each from the clock in its comment. A comment that is neither heard nor doubtful
 * holds the time and speed for the beacon line after it. That state is reset once a beacon line
 * takes it.
 */
#include "bench/real_air/transcript_reading.h"

#include <charconv>
#include <utility>

namespace realair {

namespace {

constexpr std::string_view HeardTag = "# heard: ";
constexpr std::string_view DoubtfulTag = "# ? ";
// Between a line's text and its figures in parentheses.
constexpr std::string_view FiguresTag = "  (";

bool wholeNumber(std::string_view text, int &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The speed in a line's figures: "..., 15 WPM" or "... 20 WPM confidence 1.00"; 0 when absent.
double speedIn(std::string_view figures)
{
    constexpr std::string_view Unit = " WPM";
    const std::size_t unit = figures.find(Unit);
    if (unit == std::string_view::npos)
        return 0;
    // The number is the word just before the unit: in "..., 15 WPM" the last blank before it is
    // found and "15" is parsed.
    const std::size_t start = figures.rfind(' ', unit - 1);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    double wpm = 0;
    const auto [end, error] = std::from_chars(figures.data() + from, figures.data() + unit, wpm);
    return error == std::errc() && end == figures.data() + unit ? wpm : 0;
}

} // namespace

bool clockSeconds(std::string_view text, double &seconds)
{
    int hours = 0;
    int minutes = 0;
    double rest = 0;
    // Hours and minutes must be two digits with colons at fixed places, and seconds at least four
    // characters; "01:02:03.5" gives 3600 + 120 + 3.5 = 3723.5.
    if (text.size() < 10 || text[2] != ':' || text[5] != ':' ||
        !wholeNumber(text.substr(0, 2), hours) || !wholeNumber(text.substr(3, 2), minutes))
        return false;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 6, end, rest);
    if (error != std::errc() || stop - (text.data() + 6) < 4)
        return false;
    seconds = hours * 3600.0 + minutes * 60.0 + rest;
    return true;
}

Transcript readTranscript(std::string_view copy, std::string_view name)
{
    Transcript transcript;
    bool first = true;
    double beaconTime = -1; // from the comment before a beacon line
    double beaconWpm = 0;
    while (!copy.empty()) {
        const std::size_t end = copy.find('\n');
        const std::string_view line = copy.substr(0, end);
        copy.remove_prefix(end == std::string_view::npos ? copy.size() : end + 1);
        // Only the very first line may name the recording; std::exchange clears the flag whatever
        // that line holds.
        if (std::exchange(first, false) && line.starts_with("# ") && line.substr(2) == name) {
            transcript.sound = true;
            continue;
        }
        if (line.starts_with(HeardTag)) {
            // The last "  (" is used, so a heard text containing that sequence keeps it; the clock
            // follows the parenthesis, and a heard line without one is dropped.
            const std::size_t figures = line.rfind(FiguresTag);
            double time = 0;
            if (figures != std::string_view::npos &&
                clockSeconds(line.substr(figures + FiguresTag.size()), time))
                transcript.texts.push_back(
                    {time, std::string(line.substr(HeardTag.size(), figures - HeardTag.size())),
                     speedIn(line.substr(figures))});
        } else if (line.starts_with(DoubtfulTag)) {
            ++transcript.doubtful;
        } else if (line.starts_with("# ")) {
            // A comment without a leading clock leaves the next beacon untimed (-1), while its
            // speed is still taken.
            if (!clockSeconds(line.substr(2), beaconTime))
                beaconTime = -1;
            beaconWpm = speedIn(line);
        } else if (!line.empty()) {
            transcript.beacons.push_back({beaconTime, std::string(line), beaconWpm});
            beaconTime = -1;
            beaconWpm = 0;
        }
    }
    return transcript;
}

} // namespace realair
