#include "cli/transcript_writer.h"

#include "decoder/beacon_line.h"

namespace corvessa {

void TranscriptWriter::put(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fputc('\n', m_out);
}

void TranscriptWriter::file(std::string_view name)
{
    put(fileComment(name));
}

void TranscriptWriter::beacon(std::string_view line, const Heard *heard)
{
    if (heard)
        put(heardComment(clockText(heard->startS), *heard));
    put(canonicalBeaconLine(line));
}

void TranscriptWriter::doubtful(std::string_view line, const Heard &heard)
{
    put(doubtfulComment(line, clockText(heard.startS), heard));
}

void TranscriptWriter::text(std::string_view line, const Heard &heard)
{
    put(textComment(line, clockText(heard.startS)));
}

} // namespace corvessa
