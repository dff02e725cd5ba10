#include "audio/decimator.h"
#include "tests/support/tone_dft.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace audio {
namespace {

std::vector<float> tone(double hz, double rate, std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return samples;
}

// Level in dB relative to amplitude 0.5 of the component at `hz`, skipping the filter's start.
double levelDb(const std::vector<float> &samples, double hz, double rate, std::size_t skip)
{
    const double amplitude = corvessa::test::toneAmplitude(samples, hz, rate, skip);
    return 20 * std::log10(amplitude / 0.5 + 1e-12);
}

struct FilterCase
{
    int factor;
    double inputRate;
    double toneHz;    // at the input rate
    double expectDb;  // level of the tone, or of its alias, after decimation
    double tolerance; // dB; for stopband cases the level must be at most expectDb
};

class DecimatorTest : public testing::TestWithParam<FilterCase>
{
};

TEST_P(DecimatorTest, PassesTheBandAndStopsAliases)
{
    const auto &param = GetParam();
    Decimator decimator(param.factor);
    const auto input =
        tone(param.toneHz, param.inputRate, static_cast<std::size_t>(param.inputRate));
    std::vector<float> output;
    decimator.process(input, output);
    const double outputRate = param.inputRate / param.factor;
    ASSERT_EQ(output.size(), (input.size() + static_cast<std::size_t>(param.factor) - 1) /
                                 static_cast<std::size_t>(param.factor));
    // Where the tone lands at the output rate (folded when above the output's Nyquist).
    double folded = std::fmod(param.toneHz, outputRate);
    if (folded > outputRate / 2)
        folded = outputRate - folded;
    const double level = levelDb(output, folded, outputRate, decimator.taps());
    if (param.tolerance > 0)
        EXPECT_NEAR(level, param.expectDb, param.tolerance);
    else
        EXPECT_LE(level, param.expectDb);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, DecimatorTest,
    testing::Values(FilterCase{2, 96000, 1000, 0, 0.01}, // Morse tones pass untouched
                    FilterCase{4, 192000, 3500, 0, 0.01},
                    FilterCase{2, 88200, 17000, 0, 0.05},   // flat up to 0.4 of the output rate
                    FilterCase{2, 96000, 60000, -85, 0},    // would fold onto 12 kHz
                    FilterCase{4, 192000, 47000, -85, 0},   // would fold onto 1 kHz
                    FilterCase{3, 144000, 30000, -85, 0})); // would fold onto 18 kHz

// The output does not depend on how the input is cut into blocks.
TEST(DecimatorStreamTest, BlockSizesDoNotChangeTheOutput)
{
    const auto input = tone(1234, 96000, 50000);
    Decimator whole(2);
    std::vector<float> expected;
    whole.process(input, expected);
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        Decimator pieces(2);
        std::vector<float> output;
        for (std::size_t at = 0; at < input.size(); at += block)
            pieces.process(std::span(input).subspan(at, std::min(block, input.size() - at)),
                           output);
        EXPECT_EQ(output, expected) << "blocks of " << block;
    }
}

} // namespace
} // namespace audio
