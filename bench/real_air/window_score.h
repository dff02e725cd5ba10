#pragma once

#include "bench/real_air/transcript_reading.h"
#include "bench/real_air/truth_file.h"

#include <string>
#include <string_view>

// The character error rate of what a decoder heard in a window of a recording.
namespace realair {

/// How long before a window's start a line may begin and still count as heard in it, seconds:
/// a line is timed by its first character, and a window starts where the text is heard to start.
inline constexpr double EarlyStartS = 1.0;

/// `text` without blanks, in upper case.
std::string compact(std::string_view text);

/// The edit distance (insertions, deletions, substitutions) from `heard` to `truth`, where a '?'
/// in `truth` matches any one character.
std::size_t editDistance(std::string_view heard, std::string_view truth);

/// What the transcript heard in the window, in the order heard, compacted: its `# heard:` texts
/// and beacon lines timed from EarlyStartS before the window's start to its end.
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
