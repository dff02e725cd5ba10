#include "cw/channelizer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace cw {
namespace {

struct ToneRow
{
    double rate;
    double toneHz;
    double amplitude;
};

class ChannelizerTest : public testing::TestWithParam<ToneRow>
{
};

// A pure tone shows in the channel nearest it at its power (full scale 1), and the channels
// beyond the window's main lobe stay 58 dB below.
TEST_P(ChannelizerTest, ToneLandsInItsChannel)
{
    const auto row = GetParam();
    Channelizer channels(row.rate);
    int rows = 0;
    std::vector<float> last;
    for (int i = 0; i < static_cast<int>(row.rate); ++i) {
        const double x = row.amplitude * std::sin(2 * std::numbers::pi * row.toneHz * i / row.rate);
        if (channels.push(static_cast<float>(x))) {
            ++rows;
            last.assign(channels.row().begin(), channels.row().end());
        }
    }
    EXPECT_NEAR(rows, channels.rowsPerSecond() - 3, 1); // the first row waits for a whole window
    const auto peak = std::max_element(last.begin(), last.end()) - last.begin();
    EXPECT_NEAR(channels.channelHz(static_cast<double>(peak)), row.toneHz, channels.binHz() / 2);
    // A bin off the tone's centre loses at most the window's scalloping (1.1 dB).
    const double power = row.amplitude * row.amplitude;
    EXPECT_LT(last[static_cast<std::size_t>(peak)], 1.01 * power);
    EXPECT_GT(last[static_cast<std::size_t>(peak)], 0.75 * power);
    for (std::size_t c = 0; c < last.size(); ++c) {
        if (std::abs(static_cast<double>(c) - static_cast<double>(peak)) > 3) {
            EXPECT_LT(last[c], power * 1.6e-6) << "channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tones, ChannelizerTest,
                         testing::Values(ToneRow{8000, 1000, 0.5}, ToneRow{8000, 160, 1},
                                         ToneRow{8000, 3480, 0.1}, ToneRow{11025, 733, 0.3},
                                         ToneRow{12000, 2210, 0.01}));

TEST(ChannelizerTest, CoversTheBand)
{
    for (const double rate : {8000.0, 8820.0, 16000.0}) {
        const Channelizer channels(rate);
        EXPECT_LE(channels.channelHz(0), 150 + channels.binHz());
        EXPECT_GE(channels.channelHz(channels.channels() - 1), 3500 - channels.binHz());
        EXPECT_LT(channels.binHz(), 35);
        EXPECT_GE(channels.rowsPerSecond(), 100); // rows 10 ms apart or less: 40 WPM dits
    }
}

} // namespace
} // namespace cw
