/*
 * Checks the eight telemetry channels: calibrate against hand-worked values at edge bytes, and the
 * precomputed Calibrated table against those same values bit for bit. It also checks each
 * channel's caption, unit and first character, and which OBC mode values get a name.
 */
#include "decoder/calibration_table.h"
#include "decoder/channel_table.h"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace corvessa {
namespace {

struct Calibration
{
    int channel;
    int raw;
    double expected;
};

class CalibrationTest : public testing::TestWithParam<Calibration>
{
};

TEST_P(CalibrationTest, MatchesTheBeaconFormula)
{
    const auto [channel, raw, expected] = GetParam();
    // Exact double equality; fractional expectations are written as divisions such as 61.0 / 20.0,
    // so each is the nearest double to that quotient rather than a rounded decimal.
    EXPECT_EQ(ChannelTable::calibrate(channel, raw), expected);
    // The decoder reads the precomputed table: it must agree to the last bit.
    EXPECT_EQ(Calibrated[static_cast<std::size_t>(channel)][static_cast<std::size_t>(raw)],
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeBytes, CalibrationTest,
    testing::Values(Calibration{1, 0, 0.0}, Calibration{1, 255, 255.0}, Calibration{2, 0, 3.0},
                    Calibration{2, 255, 15.75}, Calibration{2, 1, 61.0 / 20.0},
                    Calibration{3, 127, 0.0}, Calibration{3, 0, -1000.0},
                    Calibration{3, 255, 128000.0 / 127.0}, Calibration{3, 1, -126000.0 / 127.0},
                    Calibration{4, 255, 6375.0}, Calibration{5, 1, 25.0}, Calibration{6, 0, -15.0},
                    Calibration{7, 255, 48.75}, Calibration{8, 61, 0.25}));

TEST(ChannelTableTest, CaptionsUnitsAndPositions)
{
    struct Row
    {
        std::string_view caption;
        std::string_view unit;
        int firstCharacter;
    };
    // Positions count from 1 in the 22-character compact line: channel n starts at 5 + 2n, right
    // after the six-character identifier, two characters each.
    const Row rows[] = {{"OBC Mode", "", 7},     {"Bat Voltage", "V", 9}, {"Bat Curr", "mA", 11},
                        {"3.3V Curr", "mA", 13}, {"5V Curr", "mA", 15},   {"COMM Temp", "C", 17},
                        {"EPS Temp", "C", 19},   {"Bat Temp", "C", 21}};
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        const Row &row = rows[channel - 1];
        EXPECT_EQ(ChannelTable::caption(channel), row.caption) << channel;
        EXPECT_EQ(ChannelTable::unit(channel), row.unit) << channel;
        EXPECT_EQ(ChannelTable::firstCharacter(channel), row.firstCharacter) << channel;
    }
}

TEST(ChannelTableTest, ObcModeNamesOnlyForExactValues)
{
    // Only 0, 1, 2 and 6 have names; the gaps 3 to 5 and 7, a fraction and the top byte value must
    // give none.
    const std::pair<double, std::optional<std::string_view>> cases[] = {
        {0.0, "LEOP"},       {1.0, "RECOV"},       {2.0, "NORM"},       {6.0, "SAFE"},
        {3.0, std::nullopt}, {4.0, std::nullopt},  {5.0, std::nullopt}, {7.0, std::nullopt},
        {2.5, std::nullopt}, {255.0, std::nullopt}};
    for (const auto &[value, name] : cases)
        EXPECT_EQ(obcModeName(value), name) << value;
}

} // namespace
} // namespace corvessa
