#include "cw/keying_detector.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>

namespace cw {
namespace {

constexpr int Channels = 40;
constexpr double RowsPerSecond = 125;
constexpr int Watched = 20;

// One channel's power over time (seconds), above exponential noise of mean 1 in every channel.
struct PowerRow
{
    const char *name;
    std::function<double(double)> power;
    bool keyed;
};

void PrintTo(const PowerRow &row, std::ostream *out)
{
    *out << row.name;
}

// Morse at 20 WPM: "PARIS " over and over, from its literal keying.
double paris(double t)
{
    static const std::string keying = "10111011101000101110100010111010001010001010100000000";
    const auto dit = static_cast<std::size_t>(t / 0.06);
    return keying[dit % keying.size()] == '1' ? 1 : 0;
}

class KeyingDetectorTest : public testing::TestWithParam<PowerRow>
{
};

TEST_P(KeyingDetectorTest, KeysOnlyForMorse)
{
    const auto &row = GetParam();
    KeyingDetector detector(Channels, RowsPerSecond, 1e-9F);
    std::mt19937 random(7);
    std::exponential_distribution<float> noise(1.0F);
    std::vector<float> powers(Channels);
    bool keyed = false;
    for (int r = 0; r < 10 * static_cast<int>(RowsPerSecond); ++r) {
        for (auto &p : powers)
            p = noise(random);
        powers[Watched] += static_cast<float>(row.power(r / RowsPerSecond));
        if (detector.push(powers) && r > 8 * RowsPerSecond) {
            const auto &found = detector.keyed();
            keyed = keyed || !found.empty();
            for (const auto &channel : found)
                EXPECT_NEAR(channel.channel, Watched, 0.5) << row.name;
        }
    }
    EXPECT_EQ(keyed, row.keyed);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KeyingDetectorTest,
    testing::Values(
        PowerRow{"MorseStrong", [](double s) { return 1000 * paris(s); }, true},
        PowerRow{"MorseWeak", [](double s) { return 12 * paris(s); }, true},
        PowerRow{"Noise", [](double) { return 0.0; }, false},
        PowerRow{"Carrier", [](double) { return 1e4; }, false},
        PowerRow{"CarrierWeak", [](double) { return 6.0; }, false},
        PowerRow{"SlowFade20dB",
                 [](double s) {
                     return 1e4 *
                            std::pow(10.0, -std::abs(std::sin(std::numbers::pi * 0.15 * s)) * 2);
                 },
                 false},
        // Static or a coarse coder's noise: bursts of two rows, too brief for any dit.
        PowerRow{"ImpulsiveBursts",
                 [](double s) { return std::fmod(s, 0.137) < 0.016 ? 1000.0 : 0.0; }, false},
        PowerRow{"TuneUpLongDashes",
                 [](double s) { return std::fmod(s, 2.0) < 1.5 ? 1000.0 : 0.0; }, false}),
    [](const auto &row) { return std::string(row.param.name); });

// A strong signal leaks into its neighbours; only its own channel is listed, with the peak
// between bins found between them.
TEST(KeyingDetectorTest, LeakageIsNotASecondSignal)
{
    KeyingDetector detector(Channels, RowsPerSecond, 1e-9F);
    std::vector<float> powers(Channels, 1.0F);
    for (int r = 0; r < 8 * static_cast<int>(RowsPerSecond); ++r) {
        const double on = paris(r / RowsPerSecond);
        for (int c = 0; c < Channels; ++c)
            powers[static_cast<std::size_t>(c)] =
                1.0F + static_cast<float>(on * 1e6 * std::pow(10.0, -1.5 * std::abs(c - 20.3)));
        detector.push(powers);
    }
    ASSERT_EQ(detector.keyed().size(), 1U);
    EXPECT_NEAR(detector.keyed()[0].channel, 20.3, 0.3);
    EXPECT_NEAR(detector.keyed()[0].ditS, 0.06, 0.02);
}

// A signal's products (a harmonic far below it) key in lockstep with it; another station and
// noise do not.
TEST(KeyingDetectorTest, LockstepOfChannels)
{
    // PARIS from its second character on: another station's keying, not this one's.
    const auto other = [](double s) { return paris(s + 0.78); };
    struct Pair
    {
        const char *name;
        std::function<double(double)> second;
        double lowest;
        double highest;
    };
    for (const auto &pair :
         {Pair{"harmonic 30 dB below", [](double s) { return paris(s); }, 0.8, 1},
          Pair{"another station", other, -0.25, 0.25},
          Pair{"noise", [](double) { return 0.0; }, -0.2, 0.2}}) {
        KeyingDetector detector(Channels, RowsPerSecond, 1e-9F);
        std::mt19937 random(11);
        std::exponential_distribution<float> noise(1.0F);
        std::vector<float> powers(Channels);
        for (int r = 0; r < 7 * static_cast<int>(RowsPerSecond); ++r) {
            const double s = r / RowsPerSecond;
            for (auto &p : powers)
                p = noise(random);
            powers[10] += static_cast<float>(1e5 * paris(s));
            powers[30] += static_cast<float>(100 * pair.second(s));
            detector.push(powers);
        }
        const double r = detector.lockstep(10, 30);
        EXPECT_GE(r, pair.lowest) << pair.name;
        EXPECT_LE(r, pair.highest) << pair.name;
        EXPECT_NEAR(detector.lockstep(30, 10), r, 1e-9) << pair.name;
    }
}

} // namespace
} // namespace cw
