#include "cli/table_writer.h"

#include "decoder/channel_table.h"
#include "decoder/telemetry_frame.h"
#include "decoder/value_text.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace corvessa {

namespace {

static_assert(std::is_trivially_copyable_v<TelemetryFrame>);

constexpr std::string_view FrameHeading = "Frame";
constexpr std::string_view IdentifierHeading = "Identifier";
// Widest value text: "-1000.0".
constexpr std::size_t ValueWidth = 7;

std::size_t characterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void pad(std::string &line, std::size_t count)
{
    line.append(count, ' ');
}

void appendRight(std::string &line, std::string_view text, std::size_t width)
{
    pad(line, width - std::min(width, characterCount(text)));
    line += text;
}

void appendLeft(std::string &line, std::string_view text, std::size_t width)
{
    line += text;
    pad(line, width - std::min(width, characterCount(text)));
}

std::string channelHeading(int channel)
{
    std::string heading(ChannelTable::caption(channel));
    if (const auto unit = ChannelTable::unit(channel); !unit.empty()) {
        heading += " [";
        heading += unit;
        heading += ']';
    }
    return heading;
}

} // namespace

TableWriter::TableWriter(std::FILE *out) : m_out(out), m_spool(std::tmpfile())
{
    m_spoolFailed = m_spool == nullptr;
}

TableWriter::~TableWriter()
{
    if (m_spool != nullptr)
        std::fclose(m_spool);
}

void TableWriter::write(std::int64_t /*number*/, const TelemetryFrame &frame,
                        const std::optional<AudioOrigin> & /*origin*/)
{
    ++m_count;
    if (!m_spoolFailed && std::fwrite(&frame, sizeof frame, 1, m_spool) != 1)
        m_spoolFailed = true;
}

bool TableWriter::finish(std::optional<std::string_view> satelliteLabel)
{
    if (m_spoolFailed)
        return false;

    std::string line = "Satellite: ";
    line += satelliteLabel.value_or("none");
    line += '\n';

    const std::size_t frameWidth = std::max(FrameHeading.size(), std::to_string(m_count).size());
    std::array<std::string, ChannelCount + 1> headings;
    std::array<std::size_t, ChannelCount + 1> widths{};
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        const auto i = static_cast<std::size_t>(channel);
        headings[i] = channelHeading(channel);
        widths[i] = std::max(headings[i].size(), ValueWidth);
    }

    appendRight(line, FrameHeading, frameWidth);
    line += "  ";
    appendLeft(line, IdentifierHeading, IdentifierHeading.size());
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        const auto i = static_cast<std::size_t>(channel);
        line += "  ";
        appendRight(line, headings[i], widths[i]);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_out);

    std::rewind(m_spool);
    TelemetryFrame frame;
    for (std::int64_t number = 1; number <= m_count; ++number) {
        if (std::fread(&frame, sizeof frame, 1, m_spool) != 1)
            return false;
        line.clear();
        appendRight(line, std::to_string(number), frameWidth);
        line += "  ";
        appendLeft(line, frame.identifier.view(), IdentifierHeading.size());
        for (int channel = 1; channel <= ChannelCount; ++channel) {
            const auto i = static_cast<std::size_t>(channel);
            line += "  ";
            appendRight(line, valueText(channel, frame.value(channel)), widths[i]);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), m_out);
    }
    return true;
}

} // namespace corvessa
