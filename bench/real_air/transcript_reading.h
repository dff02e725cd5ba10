#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the batch tool's text copy (corvessa-decode --transcript) says about one recording.
namespace realair {

/// A beacon line or a `# heard:` text, with the time it was heard.
struct HeardPiece
{
    double timeS = 0; ///< seconds from the start of the recording
    std::string text;
    double wpm = 0; ///< speed the decoder read it at, 0 when not given
};

struct Transcript
{
    bool sound = false; ///< the copy names the file: it was decoded as sound
    std::vector<HeardPiece> beacons;
    std::vector<HeardPiece> texts; ///< the `# heard:` lines
    int doubtful = 0;              ///< `# ? …` lines
};

/// Reads the text copy of the one recording `name` (its path as the batch tool was given it,
/// which its file comment names).
Transcript readTranscript(std::string_view copy, std::string_view name);

/// Seconds of "HH:MM:SS.d" at the start of `text`; false when it does not start so.
bool clockSeconds(std::string_view text, double &seconds);

} // namespace realair
