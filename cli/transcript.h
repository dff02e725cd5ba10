#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cw {
struct Event;
}

// The lines of the text copy of what was decoded from sound, shared by the batch tool and the
// window so that both write the same text. Comment lines start with '#', so the copy decodes to
// the same frames as the sound did.
namespace corvessa {

/// When and how a line was heard on the air.
struct Heard
{
    double startS = 0;     ///< seconds from the start of the sound
    double toneHz = 0;     ///< audio tone
    double wpm = 0;        ///< speed, words per minute
    double confidence = 0; ///< 0 to 1

    /// The figures of a decoder event.
    static Heard of(const cw::Event &event);
};

/// "HH:MM:SS.d" of a time in seconds (negative times count as 0).
std::string clockText(double seconds);

/// The comment naming a sound file before what was heard in it: "# pass.ogg", with control
/// and line-separator characters escaped (terminalSafeText) so that no name starts a line.
std::string fileComment(std::string_view name);

/// The comment before a beacon line heard on the air: "# <when> tone 1000 Hz 20 WPM confidence
/// 0.97". `when` is the time as the caller shows it (offset in a file, or a clock time).
std::string heardComment(std::string_view when, const Heard &heard);

/// A beacon candidate too weak to trust, as a comment: "# ? ON01TR 00 A0 ?? …  (when,
/// confidence 0.40)".
std::string doubtfulComment(std::string_view line, std::string_view when, const Heard &heard);

/// Other Morse text heard, as a comment: "# heard: CQ CQ DE …  (when, tone, speed)".
std::string textComment(std::string_view line, std::string_view when, const Heard &heard);

/// Appends to `lines` what the text copy says about one event heard at `when`: a beacon line
/// after its comment, or a doubtful line or other Morse as a comment.
void appendEventLines(std::vector<std::string> &lines, const cw::Event &event,
                      std::string_view when);

} // namespace corvessa
