#include "cw/keying_likelihood.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace cw {
namespace {

constexpr int StepsPerDit = 4;

// Window powers over a keying pattern ('#' a dit of key down, '_' a dit of key up), a quarter dit
// apart, each the noise (1) plus the carrier's share of the window: a carrier of per-dit SNR
// `level` filling a fraction f of the window adds level * f * f.
std::vector<double> windowPowers(const std::string &keying, double level)
{
    std::vector<bool> down;
    for (const char c : keying)
        for (int i = 0; i < StepsPerDit; ++i)
            down.push_back(c == '#');
    std::vector<double> powers;
    for (std::size_t start = 0; start + StepsPerDit <= down.size(); ++start) {
        double filled = 0;
        for (std::size_t i = start; i < start + StepsPerDit; ++i)
            filled += down[i] ? 1.0 / StepsPerDit : 0.0;
        powers.push_back(1 + level * filled * filled);
    }
    return powers;
}

struct Judged
{
    std::vector<double> llr;
    std::vector<double> at;
};

Judged judge(const std::vector<double> &powers, double stepS = 0.015)
{
    KeyingLikelihood likelihood;
    Judged judged;
    const auto take = [&](const std::vector<KeyingLikelihood::Ratio> &ratios) {
        for (const auto &ratio : ratios) {
            judged.llr.push_back(ratio.llr);
            judged.at.push_back(ratio.at);
        }
    };
    for (std::size_t i = 0; i < powers.size(); ++i)
        take(likelihood.push({powers[i], 1, static_cast<double>(i)}, stepS));
    likelihood.setFlushing(true);
    for (std::int64_t i = 0; i < KeyingLikelihood::LevelLag; ++i)
        take(likelihood.push({1, 1, static_cast<double>(powers.size()) + static_cast<double>(i)},
                             stepS));
    return judged;
}

struct KeyingCase
{
    const char *name;
    std::string keying;
    double level;
};

void PrintTo(const KeyingCase &row, std::ostream *out)
{
    *out << row.name;
}

class KeyingTest : public testing::TestWithParam<KeyingCase>
{
};

// Windows wholly inside key down favour key down, those wholly inside key up favour key up, at
// any level the keying is readable at; every window is judged once, in order.
TEST_P(KeyingTest, WholeWindowsReadAsKeyed)
{
    const auto &row = GetParam();
    const auto powers = windowPowers(row.keying, row.level);
    const auto judged = judge(powers);
    ASSERT_GE(judged.llr.size(), powers.size());
    for (std::size_t i = 0; i < judged.at.size(); ++i)
        ASSERT_EQ(judged.at[i], static_cast<double>(i));
    for (std::size_t i = 0; i < powers.size(); ++i) {
        if (powers[i] >= 1 + row.level) {
            EXPECT_GT(judged.llr[i], 1.0) << "window " << i;
        } else if (powers[i] <= 1) {
            EXPECT_LT(judged.llr[i], -1.0) << "window " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keying, KeyingTest,
    testing::Values(
        KeyingCase{"beacon_digits_strong", "___###_#_#_###___#_#_#_#_#___###_###_###_", 1000},
        KeyingCase{"beacon_digits_weak", "___###_#_#_###___#_#_#_#_#___###_###_###_", 20},
        KeyingCase{"dit_rich", "___#_#_#_#_#___#_#_#_#___#_#_#_#_#___#_#_#_#___", 50},
        KeyingCase{"long_dahs", "_____###_###_###_###_###_____###_###_###_###_###_____", 200}),
    [](const testing::TestParamInfo<KeyingCase> &row) { return std::string(row.param.name); });

// A window is judged only once the level has seen LevelLag windows after it; a restart forgets the
// windows held and numbering starts again.
TEST(KeyingLikelihoodTest, LooksAheadAndRestarts)
{
    const auto powers = windowPowers("___###_#_#_###___#_#_#_#_#___###_###_###___", 100);
    KeyingLikelihood likelihood;
    std::size_t judged = 0;
    for (std::size_t i = 0; i < KeyingLikelihood::LevelWindow - 1; ++i)
        judged += likelihood.push({powers[i], 1, 0}, 0.015).size();
    EXPECT_EQ(judged, 0U);
    judged += likelihood.push({powers[KeyingLikelihood::LevelWindow - 1], 1, 0}, 0.015).size();
    EXPECT_EQ(judged, KeyingLikelihood::LevelWindow - KeyingLikelihood::LevelLag);
    EXPECT_EQ(likelihood.push({powers[KeyingLikelihood::LevelWindow], 1, 0}, 0.015).size(), 1U);
    EXPECT_GT(likelihood.level(), 50);

    likelihood.restart();
    for (std::size_t i = 0; i < KeyingLikelihood::LevelWindow - 1; ++i)
        EXPECT_TRUE(likelihood.push({powers[i], 1, 0}, 0.015).empty());
}

// log I0 against the standard library's Bessel function where it is finite, and against the
// asymptotic series (error below 1e-9 there) beyond.
TEST(KeyingLikelihoodTest, LogBesselI0)
{
    for (double u = 0; u < 700; u += u < 10 ? 0.01 : 0.5)
        ASSERT_NEAR(logBesselI0(u), std::log(std::cyl_bessel_i(0.0, u)), 1e-6) << "u = " << u;
    for (const double u : {700.0, 1e3, 1e4, 1e6}) {
        const double asymptotic = u - 0.5 * std::log(2 * std::numbers::pi * u) +
                                  std::log(1 + 1 / (8 * u) + 9 / (128 * u * u));
        EXPECT_NEAR(logBesselI0(u), asymptotic, 1e-6) << "u = " << u;
    }
}

} // namespace
} // namespace cw
