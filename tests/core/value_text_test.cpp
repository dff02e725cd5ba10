/*
 * Tests valueText, which writes a channel's calibrated value with a chosen decimal separator, and
 * shortestText. On channel 1 the values 0, 1, 2 and 6 are written as names, and other values as
 * whole numbers. The other channels show one decimal, rounded half away from zero on the decimal
 * form, and never show a negative zero. One test checks every byte 0 to 255 of channels 2 to
 * ChannelCount against exact integer rounding of ChannelTable::calibrate.
 */
#include "decoder/channel_table.h"
#include "decoder/value_text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace corvessa {
namespace {

struct TextCase
{
    int channel;
    double value;
    char32_t separator;
    std::string_view expected;
};

class ValueTextTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(ValueTextTest, Text)
{
    const auto &[channel, value, separator, expected] = GetParam();
    EXPECT_EQ(valueText(channel, value, separator), expected) << channel << " " << value;
}

// 3.05 is stored just below 3.05 but must still give 3.1. -0.04 gives "0.0" without a sign, while
// -0.05 gives "-0.1". 9.96 and 99.95 carry into a new digit. The separator may be outside ASCII,
// such as U+066B, and is written into the UTF-8 result.
INSTANTIATE_TEST_SUITE_P(
    Channels, ValueTextTest,
    testing::Values(TextCase{1, 0, U'.', "LEOP"}, TextCase{1, 1, U'.', "RECOV"},
                    TextCase{1, 2, U'.', "NORM"}, TextCase{1, 6, U'.', "SAFE"},
                    TextCase{1, 3, U'.', "3"}, TextCase{1, 255, U'.', "255"},
                    TextCase{1, 2.5, U',', "2,5"},
                    // Half away from zero on the decimal form, not on the binary value.
                    TextCase{2, 3.05, U'.', "3.1"}, TextCase{2, 12.25, U'.', "12.3"},
                    TextCase{6, -13.25, U'.', "-13.3"}, TextCase{2, 15.75, U'.', "15.8"},
                    TextCase{3, -126000.0 / 127.0, U'.', "-992.1"},
                    TextCase{3, -1000.0, U'.', "-1000.0"}, TextCase{4, 6375.0, U'.', "6375.0"},
                    TextCase{2, 11.0, U'.', "11.0"}, TextCase{3, 0.0, U'.', "0.0"},
                    TextCase{3, -0.0, U'.', "0.0"}, TextCase{3, -0.04, U'.', "0.0"},
                    TextCase{3, -0.05, U'.', "-0.1"}, TextCase{2, 9.96, U'.', "10.0"},
                    TextCase{2, 99.95, U'.', "100.0"}, TextCase{2, 0.04, U'.', "0.0"},
                    TextCase{2, 1e21, U'.', "1000000000000000000000.0"},
                    TextCase{2, 11.0, U',', "11,0"}, TextCase{2, 3.05, U'\u066B', "3\u066B1"}));

// Every value a beacon byte can give, against exact rational rounding: the calibrated value
// is numerator / divisor, so ten times it rounds half away from zero in integers.
TEST(ValueTextTest, EveryBeaconValueRoundsAsAPersonWould)
{
    struct Ratio
    {
        long long numerator;
        long long divisor;
    };
    // Each channel's calibration as an exact fraction numerator / divisor, so the expected text
    // needs no floating point; the default case covers channel 6 and any channel past 5.
    const auto ratio = [](int channel, int b) -> Ratio {
        switch (channel) {
        case 2:
            return {b + 60, 20};
        case 3:
            return {1000LL * (b - 127), 127};
        case 4:
        case 5:
            return {1000LL * b, 40};
        default:
            return {b - 60, 4};
        }
    };
    for (int channel = 2; channel <= ChannelCount; ++channel) {
        for (int b = 0; b < 256; ++b) {
            const auto [numerator, divisor] = ratio(channel, b);
            // This is floor(10·|n|/d + 1/2), written as (20·|n| + d) / (2d) in integers. Channel
            // 2, byte 1: n = 61, d = 20, so (1220 + 20) / 40 = 31, which is written as "3.1".
            const long long magnitude = (std::llabs(numerator) * 20 + divisor) / (2 * divisor);
            // The minus sign is added only when the rounded magnitude is nonzero, so small
            // negatives come out "0.0".
            const std::string expected = (numerator < 0 && magnitude != 0 ? "-" : "") +
                                         std::to_string(magnitude / 10) + "." +
                                         std::to_string(magnitude % 10);
            EXPECT_EQ(valueText(channel, ChannelTable::calibrate(channel, b)), expected)
                << "channel " << channel << " byte " << b;
        }
    }
}

// shortestText writes the fewest digits that read back to the same double, and writes whole
// numbers without a decimal point.
TEST(ShortestTextTest, ReadsBackToTheSameDouble)
{
    EXPECT_EQ(shortestText(3.0), "3");
    EXPECT_EQ(shortestText(12.75), "12.75");
    EXPECT_EQ(shortestText(128000.0 / 127.0), "1007.8740157480315");
    EXPECT_EQ(shortestText(61.0 / 20.0), "3.05");
    EXPECT_EQ(shortestText(-1000.0), "-1000");
}

} // namespace
} // namespace corvessa
