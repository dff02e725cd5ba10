/*
 * Checks two things: terminalSafeText, which writes control and formatting characters and broken
 * UTF-8 as escapes, and TableWriter, whose columns must hold any calibrated value. The second test
 * writes 256 rows, one for every raw byte in every channel, to a temporary file, reads it back,
 * and finds each right-aligned column's end from the heading. Every row must have the heading's
 * width in characters and a non-blank last character at each column end.
 */
#include "cli/table_writer.h"
#include "decoder/channel_table.h"
#include "decoder/telemetry_frame.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace corvessa {
namespace {

TEST(TableWriterTest, IdentifiersAreSafeForATerminal)
{
    const struct
    {
        std::string identifier;
        std::string shown;
    } cases[] = {
        {"ON01TR", "ON01TR"},
        {"ON0\u00C4\u20AC\U0001F600", "ON0\u00C4\u20AC\U0001F600"},
        {"ON0\x1B[2J", "ON0\\x1B[2J"},
        {std::string("ON0\0\t\x7F", 6), "ON0\\x00\\x09\\x7F"},
        {"ON0\\x1B", "ON0\\\\x1B"},
        {"ON0\u0085\u009B\u00AD", "ON0\\u0085\\u009B\\u00AD"},
        {"ON0\u202E\u200B\u2028", "ON0\\u202E\\u200B\\u2028"},
        {"ON0\uFEFF\U000E0041\uFFFD", "ON0\\uFEFF\\U000E0041\uFFFD"},
        {"ON0\xC3\x28\xFF", "ON0\\xC3(\\xFF"},
        {"ON0\xED\xA0\x80", "ON0\\xED\\xA0\\x80"},
    };
    for (const auto &[identifier, shown] : cases)
        EXPECT_EQ(terminalSafeText(identifier), shown);
}

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives the characters of
// valid UTF-8: "Ä" as C3 84 counts 1.
std::size_t characterCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return count;
}

// The columns are fixed before the first row: every value any byte can give must fit them.
TEST(TableWriterTest, EveryValueFitsItsColumn)
{
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        // The writer lives in an inner block and is gone before the file is read back.
        TableWriter writer(out);
        TelemetryFrame frame;
        frame.identifier.assign("ON01TR");
        // Raw 0 to 255: row n has every channel calibrated from raw n - 1, so together the rows
        // cover every value a byte can give.
        for (std::int32_t raw = 0; raw <= 0xFF; ++raw) {
            for (int channel = 1; channel <= ChannelCount; ++channel)
                frame.values[static_cast<std::size_t>(channel)] =
                    ChannelTable::calibrate(channel, raw);
            writer.write(raw + 1, frame, std::nullopt);
        }
        EXPECT_TRUE(writer.finish("BeEagleSAT (ON01TR)"));
    }
    // Reads up to 1 MiB, then trims the string to what fread returned.
    std::string text(1 << 20, '\0');
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);

    std::istringstream lines(text);
    std::string heading;
    std::getline(lines, heading);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // 256 data rows and the satellite line; the heading was read separately.
    ASSERT_EQ(rows.size(), 257U);
    EXPECT_EQ(rows.back(), "Satellite: BeEagleSAT (ON01TR)");
    rows.pop_back();
    // Where each right-aligned heading ends; the identifier is aligned to the left.
    std::vector<std::size_t> columnEnds;
    // The identifier is left-aligned, so the end of its heading word is no column end.
    const std::size_t identifierEnd = heading.find("Identifier") + 10;
    for (std::size_t at = 1; at <= heading.size(); ++at) {
        // A column ends where a non-blank character is followed by two blanks or by the end of the
        // heading.
        const bool ends = at == heading.size() || heading.compare(at, 2, "  ") == 0;
        if (ends && heading[at - 1] != ' ' && at != identifierEnd)
            columnEnds.push_back(at);
    }
    // Nine right-aligned columns besides the identifier.
    ASSERT_EQ(columnEnds.size(), 9U) << heading;
    for (const auto &row : rows) {
        // Widths are compared in characters so that values with multi-byte characters still line
        // up.
        ASSERT_EQ(characterCount(row), characterCount(heading)) << row;
        for (const std::size_t end : columnEnds) {
            // A right-aligned value must reach its column's last character, and the next two
            // characters must be blank.
            EXPECT_NE(row[end - 1], ' ') << "column ending at " << end << " in\n" << row;
            if (end < row.size()) {
                EXPECT_EQ(row.compare(end, 2, "  "), 0) << row;
            }
        }
    }
}

} // namespace
} // namespace corvessa
