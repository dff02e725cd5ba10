#pragma once

#include "cli/transcript.h"

#include <cstdio>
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

    /// A sound file's name, as a comment before what was heard in it.
    void file(std::string_view name);
    /// A beacon line, canonical ("ON01TR 00 A0 7F 28 14 6E 70 78") or as read from text.
    void beacon(std::string_view line, const Heard *heard);
    /// A beacon candidate too weak to trust, with '?' for characters not heard.
    void doubtful(std::string_view line, const Heard &heard);
    /// Other Morse text heard.
    void text(std::string_view line, const Heard &heard);

private:
    void put(const std::string &line);

    std::FILE *m_out;
};

} // namespace corvessa
