#include "cw/keying_weight.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cw {
namespace {

constexpr double Strong = 1000; // per-dit SNR of the hard decisions fed

// Hard decisions of the grid's windows for keying written a window a character ('#' down).
void feed(KeyingWeight &weight, const std::string &windows, double level = Strong)
{
    for (const char c : windows)
        weight.measure(c == '#', level);
}

// The characters 5, T and E keyed again and again with every mark `shift` windows longer and
// every gap as much shorter (a dit and the gap after it run 4 windows each when standard).
std::string keyed(int shift, int times = 12)
{
    const auto mark = [&](int dits) {
        return std::string(static_cast<std::size_t>(4 * dits + shift), '#');
    };
    const auto gap = [&](int dits) {
        return std::string(static_cast<std::size_t>(4 * dits - shift), '.');
    };
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += mark(1) + (i < 4 ? gap(1) : gap(3));
    std::string text;
    for (int i = 0; i < times; ++i)
        text += five + mark(3) + gap(3) + mark(1) + gap(7);
    return text;
}

struct WeightRow
{
    const char *name;
    std::string windows;
    double level;
    bool weighted;
    bool heavy;
};

void PrintTo(const WeightRow &row, std::ostream *out)
{
    *out << row.name;
}

class KeyingWeightTest : public testing::TestWithParam<WeightRow>
{
};

TEST_P(KeyingWeightTest, TellsTheWeightFromTheRuns)
{
    const auto &row = GetParam();
    KeyingWeight weight;
    feed(weight, row.windows, row.level);
    EXPECT_EQ(weight.weighted(), row.weighted);
    EXPECT_EQ(weight.heavy(), row.heavy);
}

// Runs of every length from 1 to 8 windows, as a voice keys a channel: no keyer's weight.
std::string uneven()
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(static_cast<std::size_t>(1 + (i * 5) % 8), '#') +
                std::string(static_cast<std::size_t>(1 + (i * 3) % 6), '.');
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, KeyingWeightTest,
    testing::Values(WeightRow{"Standard", keyed(0), Strong, false, false},
                    // a quarter dit each way: weight 5 / 3
                    WeightRow{"Weighted", keyed(1), Strong, true, false},
                    // half a dit each way: weight 3, a dit and its gap as long as a dah
                    WeightRow{"Heavy", keyed(2), Strong, true, true},
                    // marks shorter than the gaps are read as they are
                    WeightRow{"Light", keyed(-1), Strong, false, false},
                    WeightRow{"TooFewRuns", keyed(1, 1), Strong, false, false},
                    WeightRow{"BelowTheNoise", keyed(1), 5, false, false},
                    WeightRow{"RunsOfAnyLength", uneven(), Strong, false, false}),
    [](const auto &row) { return std::string(row.param.name); });

// Once weighted, each mark starts a window later in the ratios passed on; before, and after a
// restart until a ratio before is known, they pass unchanged.
TEST(KeyingWeightApply, StartsEachMarkAWindowLater)
{
    const std::vector<float> ratios{-5, 7, 9, 8, -6, -4, 3, 6, -2};
    KeyingWeight weight;
    for (const float llr : ratios)
        EXPECT_EQ(weight.apply(llr), llr);
    feed(weight, keyed(1));
    ASSERT_TRUE(weight.weighted());
    weight.restart();
    std::vector<float> out;
    for (const float llr : ratios)
        out.push_back(weight.apply(llr));
    EXPECT_EQ(out, (std::vector<float>{-5, -5, 7, 8, -6, -6, -4, 3, -2}));
}

} // namespace
} // namespace cw
