#pragma once

#include "bench/real_air/transcript_reading.h"
#include "bench/real_air/truth_file.h"

#include <string>
#include <string_view>

// The character error rate of what a decoder heard in a window of a recording.
namespace realair {

/// How long before a window's start a character may begin and still count as heard in it,
/// seconds: a window starts where the text is heard to start.
inline constexpr double EarlyStartS = 1.0;

/// `text` without blanks, in upper case.
std::string compact(std::string_view text);

/// The edit distance (insertions, deletions, substitutions) from `heard` to `truth`, where a '?'
/// in `truth` matches any one character.
std::size_t editDistance(std::string_view heard, std::string_view truth);

/// What the transcript heard in the window, in the order heard, compacted: the characters of its
/// `# heard:` texts and beacon lines keyed from EarlyStartS before the window's start to its end.
/// A line is timed by its first character; the others are timed from it at the line's speed
/// (standard gaps: wide spacing times them early), so a line that began before the window gives
/// what it heard in it. A line of unknown speed counts whole when it begins in the window.
std::string windowText(const Transcript &transcript, const TruthWindow &window);

/// Errors and characters of the window: the edit distance from `heard` to the window's text, and
/// that text's length, both compacted.
struct WindowErrors
{
    std::size_t errors = 0;
    std::size_t characters = 0;

    double rate() const
    {
        return characters ? static_cast<double>(errors) / static_cast<double>(characters) : 0;
    }
};
WindowErrors windowErrors(std::string_view heard, const TruthWindow &window);

} // namespace realair
