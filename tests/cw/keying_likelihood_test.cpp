#include "cw/keying_likelihood.h"

#include <algorithm>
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

// Windows of digital zero inside keying (an underrun; 'z' a dit of it) carry no evidence, and the
// part of a window that is zero adds none: a dah cut by an underrun still reads as key down where
// it has sound. Where zero fills every gap (a noiseless source) it is key up.
struct HoleCase
{
    const char *name;
    std::string keying; // '#' key down, '_' key up, 'z' digital zero
    bool holes;         // whether the zero is a hole (else key up)
};

void PrintTo(const HoleCase &row, std::ostream *out)
{
    *out << row.name;
}

class HoleTest : public testing::TestWithParam<HoleCase>
{
};

TEST_P(HoleTest, DigitalZero)
{
    const auto &row = GetParam();
    constexpr double Level = 1000;
    const std::string keyed = [&] {
        std::string k = row.keying;
        std::replace(k.begin(), k.end(), 'z', '#');
        return k;
    }();
    const auto powers = windowPowers(keyed, Level);
    KeyingLikelihood likelihood;
    std::vector<double> llr;
    for (std::size_t i = 0; i < powers.size(); ++i) {
        // The share of the window with sound, and its power from that share alone.
        double present = 0;
        double filled = 0;
        for (std::size_t j = i; j < i + StepsPerDit; ++j) {
            const char c = row.keying[j / StepsPerDit];
            present += c == 'z' ? 0.0 : 1.0 / StepsPerDit;
            filled += c == '#' ? 1.0 / StepsPerDit : 0.0;
        }
        const double power = present * (1 + Level * filled * filled / std::max(present, 1e-9));
        for (const auto &ratio : likelihood.push({power, present, static_cast<double>(i)}, 0.015))
            llr.push_back(ratio.llr);
    }
    likelihood.setFlushing(true);
    for (std::int64_t i = 0; i < KeyingLikelihood::LevelLag; ++i)
        for (const auto &ratio : likelihood.push({1, 1, 0}, 0.015))
            llr.push_back(ratio.llr);
    ASSERT_GE(llr.size(), powers.size());
    for (std::size_t i = 0; i + StepsPerDit <= row.keying.size() * StepsPerDit; ++i) {
        const auto window = row.keying.substr(i / StepsPerDit, (i % StepsPerDit ? 2 : 1));
        if (window.find_first_not_of('z') == std::string::npos) {
            if (row.holes)
                EXPECT_NEAR(llr[i], 0.0, 1e-9) << "window " << i;
            else
                EXPECT_LT(llr[i], -1.0) << "window " << i;
        } else if (row.holes && window.find('_') == std::string::npos &&
                   window.find('#') != std::string::npos) {
            EXPECT_GT(llr[i], 1.0) << "window " << i; // sound only of key down
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zero, HoleTest,
    testing::Values(
        HoleCase{"dah_cut_by_underrun",
                 "___###_#_#_###___#_#_#_#_#___#zz#_###_###___###_#_#_###___#_#_#_#_#____", true},
        HoleCase{"long_underrun_in_keying",
                 "___###_#_#_###___#_#_#_#_#___zzzzzzz_###___###_#_#_###___#_#_#_#_#___###_", true},
        HoleCase{"noiseless_keying",
                 "zzz###z#z#z###zzz#z#z#z#z#zzz###z###z###zzz###z#z#z###zzz#z#z", false}),
    [](const testing::TestParamInfo<HoleCase> &row) { return std::string(row.param.name); });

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
