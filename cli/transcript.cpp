/*
 * Builds the lines of the text copy of what was heard. Each builder formats its figures with
 * snprintf into a fixed buffer and starts the line with '#', so it reads as a comment, and
 * appendEventLines picks the builders by the event's kind. Only a beacon adds a line that is not a
 * comment: its canonical form, after its heard comment.
 */
#include "cli/transcript.h"

#include "cli/terminal_safe_text.h"
#include "cw/cw_decoder.h"
#include "decoder/beacon_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvessa {

Heard Heard::of(const cw::Event &event)
{
    // Copies only the four figures; the event's kind and text are left to the caller.
    return {event.startS, event.toneHz, event.wpm, event.confidence};
}

std::string clockText(double seconds)
{
    // Rounds to tenths before splitting, so 3661.26 s is 36613 tenths and prints 01:01:01.3; the
    // hours field does not wrap, so 100 hours prints as 100.
    const auto tenths = static_cast<long long>(std::llround(std::max(seconds, 0.0) * 10));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%lld", tenths / 36000, tenths / 600 % 60,
                  tenths / 10 % 60, tenths % 10);
    return text;
}

std::string fileComment(std::string_view name)
{
    return "# " + terminalSafeText(name);
}

std::string heardComment(std::string_view when, const Heard &heard)
{
    char figures[96];
    std::snprintf(figures, sizeof figures, " tone %.0f Hz %.0f WPM confidence %.2f", heard.toneHz,
                  heard.wpm, heard.confidence);
    return "# " + std::string(when) + figures;
}

std::string doubtfulComment(std::string_view line, std::string_view when, const Heard &heard)
{
    char confidence[32];
    std::snprintf(confidence, sizeof confidence, ", confidence %.2f)", heard.confidence);
    return "# ? " + std::string(line) + "  (" + std::string(when) + confidence;
}

std::string textComment(std::string_view line, std::string_view when, const Heard &heard)
{
    char figures[48];
    std::snprintf(figures, sizeof figures, ", %.0f Hz, %.0f WPM)", heard.toneHz, heard.wpm);
    return "# heard: " + std::string(line) + "  (" + std::string(when) + figures;
}

void appendEventLines(std::vector<std::string> &lines, const cw::Event &event,
                      std::string_view when)
{
    const Heard heard = Heard::of(event);
    // A beacon adds two lines, the other two kinds add one each, and any other kind adds nothing.
    switch (event.kind) {
    case cw::EventKind::Beacon:
        lines.push_back(heardComment(when, heard));
        lines.push_back(canonicalBeaconLine(event.text));
        break;
    case cw::EventKind::Doubtful:
        lines.push_back(doubtfulComment(event.text, when, heard));
        break;
    case cw::EventKind::Text:
        lines.push_back(textComment(event.text, when, heard));
        break;
    }
}

} // namespace corvessa
