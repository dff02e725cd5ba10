#pragma once

#include "cli/transcript.h"
#include "decoder/utc_time.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace corvessa {

/// The text copy of what was decoded: beacon lines in canonical form, those from sound each
/// after a comment line saying when and how they were heard; doubtful lines and other Morse as
/// comments. Comment lines start with '#', so the copy decodes to the same frames.
class TranscriptWriter
{
public:
    explicit TranscriptWriter(std::FILE *out) : m_out(out) {}

    /// A sound file's name, as a comment before what was heard in it; what is heard in it is
    /// timed from `start` (UTC) when that is known, else from the start of the file.
    void file(std::string_view name, std::optional<UtcTime> start = std::nullopt);
    /// A beacon line, canonical ("ON01TR 00 A0 7F 28 14 6E 70 78") or as read from text; one
    /// read from text with a time keeps it in a comment before it.
    void beacon(std::string_view line, const Heard *heard, std::optional<UtcTime> time = {});
    /// A beacon candidate too weak to trust, with '?' for characters not heard.
    void doubtful(std::string_view line, const Heard &heard);
    /// Other Morse text heard.
    void text(std::string_view line, const Heard &heard);

private:
    void put(const std::string &line);
    /// When a line was heard: "2017-06-03 09:12:23.400 UTC" with a start, else "00:00:23.4".
    std::string when(const Heard &heard) const;

    std::FILE *m_out;
    std::optional<UtcTime> m_start;
};

} // namespace corvessa
