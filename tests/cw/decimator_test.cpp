#include "cw/decimator.h"
#include "tests/support/tone_dft.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace cw {
namespace {

struct RateRow
{
    double inputRate;
    double outputRate; // by hand: the input rate over the largest whole factor leaving 8 kHz
};

class DecimatorTest : public testing::TestWithParam<RateRow>
{
};

// Level in dB (relative to the amplitude sent) of the sine at `hz` in the output of one second
// of a sine at `inputHz`, skipping the filter's start.
double levelDb(double inputRate, double inputHz, double hz)
{
    Decimator decimator(inputRate);
    constexpr double Amplitude = 0.5;
    std::vector<float> output;
    for (int i = 0; i < static_cast<int>(inputRate); ++i) {
        float out = 0;
        const double x = Amplitude * std::sin(2 * std::numbers::pi * inputHz * i / inputRate);
        if (decimator.push(static_cast<float>(x), out))
            output.push_back(out);
    }
    const auto skip = decimator.taps() / static_cast<std::size_t>(decimator.factor()) + 1;
    const double amplitude =
        corvessa::test::toneAmplitude(output, hz, decimator.outputRate(), skip);
    return 20 * std::log10(amplitude / Amplitude + 1e-12);
}

TEST_P(DecimatorTest, ComesOutAtTheRateOfTheBand)
{
    const auto row = GetParam();
    const Decimator decimator(row.inputRate);
    EXPECT_DOUBLE_EQ(decimator.outputRate(), row.outputRate);
    EXPECT_DOUBLE_EQ(decimator.outputRate() * decimator.factor(), row.inputRate);
}

// Tones across the band come out at their frequency and level.
TEST_P(DecimatorTest, ToneKeepsItsFrequencyAndLevel)
{
    const auto row = GetParam();
    for (const double hz : {150.0, 1000.0, 2718.0, 3500.0})
        EXPECT_NEAR(levelDb(row.inputRate, hz, hz), 0, 0.05) << hz << " Hz";
}

// Tones above the output's half rate that would fold into the band are stopped.
TEST_P(DecimatorTest, NothingAliasesIntoTheBand)
{
    const auto row = GetParam();
    int tried = 0;
    for (const double target : {150.0, 1000.0, 3500.0}) {
        for (double image = row.outputRate; image - target < row.inputRate / 2;
             image += row.outputRate) {
            for (const double hz : {image - target, image + target}) {
                if (hz >= row.inputRate / 2)
                    continue;
                EXPECT_LT(levelDb(row.inputRate, hz, target), -70)
                    << hz << " Hz would fold onto " << target << " Hz";
                ++tried;
            }
        }
    }
    if (row.inputRate == row.outputRate)
        EXPECT_EQ(tried, 0);
    else
        EXPECT_GT(tried, 0);
}

// An impulse comes out where delay() says: the decoder's times are counted through it.
TEST_P(DecimatorTest, DelayIsWhereAnImpulseComesOut)
{
    const auto row = GetParam();
    Decimator decimator(row.inputRate);
    const int at = 3 * static_cast<int>(row.inputRate / 100) + 1; // off the output grid
    std::vector<float> output;
    for (int i = 0; i < static_cast<int>(row.inputRate / 10); ++i) {
        float out = 0;
        if (decimator.push(i == at ? 1.0F : 0.0F, out))
            output.push_back(out);
    }
    const auto peak = std::max_element(output.begin(), output.end()) - output.begin();
    // Output sample j is the filter's output at input sample (j + 1) * factor - 1.
    const double inputIndex =
        static_cast<double>((peak + 1) * decimator.factor() - 1) - decimator.delay();
    EXPECT_NEAR(inputIndex, at, decimator.factor() / 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, DecimatorTest,
    testing::Values(RateRow{8000, 8000}, RateRow{11025, 11025}, RateRow{12000, 12000},
                    RateRow{16000, 8000}, RateRow{22050, 11025}, RateRow{44100, 8820},
                    RateRow{48000, 8000}, RateRow{96000, 8000}, RateRow{192000, 8000}),
    [](const auto &row) { return std::to_string(static_cast<int>(row.param.inputRate)); });

} // namespace
} // namespace cw
