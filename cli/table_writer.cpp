/*
 * Writes decoded telemetry frames as a fixed-width text table: a heading row written by the
 * constructor, one row per frame, then a closing satellite line. Column widths come from a table
 * computed on first use by running every raw byte through each channel's calibration and value
 * text, so no row has to wait for later frames.
 */
#include "cli/table_writer.h"

#include "cli/terminal_safe_text.h"
#include "decoder/channel_table.h"
#include "decoder/telemetry_frame.h"
#include "decoder/value_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace corvessa {

namespace {

constexpr std::string_view FrameHeading = "Frame";
constexpr std::string_view IdentifierHeading = "Identifier";

std::size_t characterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Pads on the left to right-align; text wider than the width gets no padding, because min() keeps
// the subtraction from wrapping around.
void appendRight(std::string &line, std::string_view text, std::size_t width)
{
    line.append(width - std::min(width, characterCount(text)), ' ');
    line += text;
}

void appendLeft(std::string &line, std::string_view text, std::size_t width)
{
    line += text;
    line.append(width - std::min(width, characterCount(text)), ' ');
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

struct Columns
{
    // Indexed by channel number starting at 1, so entry 0 stays empty.
    std::array<std::string, ChannelCount + 1> headings;
    std::array<std::size_t, ChannelCount + 1> widths{};
};

// Each channel column is as wide as its heading or its widest value text over all 256 bytes.
const Columns &columns()
{
    // Built once on the first call; every later call and every writer shares this table.
    static const Columns table = [] {
        Columns result;
        for (int channel = 1; channel <= ChannelCount; ++channel) {
            const auto i = static_cast<std::size_t>(channel);
            result.headings[i] = channelHeading(channel);
            result.widths[i] = result.headings[i].size();
            // If, say, some byte calibrates to the text "-40.0", the column ends up at least 5
            // characters wide.
            for (std::int32_t raw = 0; raw <= 0xFF; ++raw) {
                const auto text = valueText(channel, ChannelTable::calibrate(channel, raw));
                result.widths[i] = std::max(result.widths[i], characterCount(text));
            }
        }
        return result;
    }();
    return table;
}

} // namespace

TableWriter::TableWriter(std::FILE *out) : m_out(out)
{
    const Columns &table = columns();
    m_line.assign(FrameHeading);
    m_line += "  ";
    m_line += IdentifierHeading;
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        const auto i = static_cast<std::size_t>(channel);
        m_line += "  ";
        appendRight(m_line, table.headings[i], table.widths[i]);
    }
    m_line += '\n';
    std::fwrite(m_line.data(), 1, m_line.size(), m_out);
}

void TableWriter::write(std::int64_t number, const TelemetryFrame &frame,
                        const std::optional<AudioOrigin> & /*origin*/)
{
    // A frame number or identifier wider than its heading widens its own row only.
    const Columns &table = columns();
    m_line.clear();
    // Example: frame 7 under the five-character "Frame" heading becomes "    7"; frame 123456
    // takes six characters and shifts the rest of its row right.
    appendRight(m_line, std::to_string(number), FrameHeading.size());
    m_line += "  ";
    // The identifier is escaped before its width is counted, so an escaped control byte counts as
    // its four visible characters.
    appendLeft(m_line, terminalSafeText(frame.identifier.view()), IdentifierHeading.size());
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        const auto i = static_cast<std::size_t>(channel);
        m_line += "  ";
        appendRight(m_line, valueText(channel, frame.value(channel)), table.widths[i]);
    }
    m_line += '\n';
    std::fwrite(m_line.data(), 1, m_line.size(), m_out);
}

// Returns true only when fwrite wrote every byte of the satellite line; with no label the line
// reads "Satellite: none".
bool TableWriter::finish(std::optional<std::string_view> satelliteLabel)
{
    m_line = "Satellite: ";
    m_line += satelliteLabel.value_or("none");
    m_line += '\n';
    return std::fwrite(m_line.data(), 1, m_line.size(), m_out) == m_line.size();
}

} // namespace corvessa
