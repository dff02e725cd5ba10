#include "cli/transcript_writer.h"

#include <cmath>

namespace corvessa {

void TranscriptWriter::put(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fputc('\n', m_out);
}

std::string TranscriptWriter::clock(double seconds)
{
    const auto tenths = static_cast<long long>(std::llround(std::max(seconds, 0.0) * 10));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%lld", tenths / 36000, tenths / 600 % 60,
                  tenths / 10 % 60, tenths % 10);
    return text;
}

std::string TranscriptWriter::canonical(std::string_view line)
{
    std::string compact;
    for (const char c : line)
        if (c != ' ' && c != '\t')
            compact += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (compact.size() != 22)
        return std::string(line);
    std::string text = compact.substr(0, 6);
    for (std::size_t i = 6; i < 22; i += 2)
        text += ' ' + compact.substr(i, 2);
    return text;
}

void TranscriptWriter::file(std::string_view name)
{
    put("# " + std::string(name));
}

void TranscriptWriter::beacon(std::string_view line, const Heard *heard)
{
    if (heard) {
        char comment[128];
        std::snprintf(comment, sizeof comment, "# %s tone %.0f Hz %.0f WPM confidence %.2f",
                      clock(heard->startS).c_str(), heard->toneHz, heard->wpm, heard->confidence);
        put(comment);
    }
    put(canonical(line));
}

void TranscriptWriter::doubtful(std::string_view line, const Heard &heard)
{
    char where[64];
    std::snprintf(where, sizeof where, "  (%s, confidence %.2f)", clock(heard.startS).c_str(),
                  heard.confidence);
    put("# ? " + std::string(line) + where);
}

void TranscriptWriter::text(std::string_view line, const Heard &heard)
{
    put("# heard: " + std::string(line) + "  (" + clock(heard.startS) + ")");
}

} // namespace corvessa
