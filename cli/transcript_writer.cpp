/*
 * Writes each line of the text copy to the stream given at construction, with a newline after it.
 * file() sets the start from which when() times the lines that follow, so it comes before what was
 * heard in that file.
 */
#include "cli/transcript_writer.h"

#include "decoder/beacon_line.h"

namespace corvessa {

void TranscriptWriter::put(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fputc('\n', m_out);
}

std::string TranscriptWriter::when(const Heard &heard) const
{
    // With a start, the offset is added to it and shown as a UTC time; without one, the offset
    // itself is shown as a clock.
    return m_start ? commentTimeText(later(*m_start, heard.startS)) : clockText(heard.startS);
}

void TranscriptWriter::file(std::string_view name, std::optional<UtcTime> start)
{
    m_start = start;
    put(fileComment(name));
}

void TranscriptWriter::beacon(std::string_view line, const Heard *heard,
                              std::optional<UtcTime> time)
{
    if (heard)
        put(heardComment(when(*heard), *heard));
    else if (time)
        put("# " + commentTimeText(*time));
    put(canonicalBeaconLine(line));
}

void TranscriptWriter::doubtful(std::string_view line, const Heard &heard)
{
    put(doubtfulComment(line, when(heard), heard));
}

void TranscriptWriter::text(std::string_view line, const Heard &heard)
{
    put(textComment(line, when(heard), heard));
}

} // namespace corvessa
