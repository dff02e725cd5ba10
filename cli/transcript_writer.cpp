#include "cli/transcript_writer.h"

namespace corvessa {

void TranscriptWriter::put(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fputc('\n', m_out);
}

void TranscriptWriter::file(std::string_view name)
{
    put("# " + std::string(name));
}

void TranscriptWriter::beacon(std::string_view line, const Heard *heard)
{
    if (heard)
        put(cw::heardComment(cw::clockText(heard->startS), *heard));
    put(cw::canonicalBeacon(line));
}

void TranscriptWriter::doubtful(std::string_view line, const Heard &heard)
{
    put(cw::doubtfulComment(line, cw::clockText(heard.startS), heard));
}

void TranscriptWriter::text(std::string_view line, const Heard &heard)
{
    put(cw::textComment(line, cw::clockText(heard.startS)));
}

} // namespace corvessa
