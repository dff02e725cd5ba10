#include "cw/gap_normaliser.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace cw {
namespace {

constexpr double Level = 1000;

// Keying written a quarter dit a step ('#' key down, '.' key up), through the normaliser as the
// windows (a dit long) of a strong signal would read it: what it passes on.
std::string normalise(GapNormaliser &gaps, const std::string &keying, std::string &all)
{
    std::string out;
    for (std::size_t k = 0; k + 4 <= keying.size(); ++k) {
        int down = 0;
        for (std::size_t i = k; i < k + 4; ++i)
            down += keying[i] == '#';
        const double llr = down >= 2 ? Level : -Level;
        all += down >= 2 ? '#' : '.';
        if (gaps.keep(llr, Level))
            out += down >= 2 ? '#' : '.';
    }
    return out;
}

// Characters "TEN" keyed with letter gaps of `letter` and word gaps of `word` dits, n times.
std::string keyed(std::size_t letter, std::size_t word, int times)
{
    const std::string dah(12, '#');
    const std::string dit(4, '#');
    const std::string intra(4, '.');
    std::string text;
    for (int i = 0; i < times; ++i)
        text += dah + std::string(4 * letter, '.') + dit + std::string(4 * letter, '.') + dah +
                intra + dit + std::string(4 * word, '.');
    return text;
}

// The longest run of key up inside the output's last stretch of keying.
std::size_t longestGap(const std::string &out, std::size_t from)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t i = from; i < out.size(); ++i) {
        run = out[i] == '.' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

struct SpacingRow
{
    std::size_t letter;
    std::size_t word;
    bool wide;
};

class GapNormaliserTest : public testing::TestWithParam<SpacingRow>
{
};

TEST_P(GapNormaliserTest, GapsComeOutStandard)
{
    const auto row = GetParam();
    GapNormaliser gaps;
    const std::string in = keyed(row.letter, row.word, 12);
    std::string all;
    const std::string out = normalise(gaps, in, all);
    EXPECT_EQ(gaps.wide(), row.wide);
    EXPECT_NEAR(gaps.letterGapDits(), static_cast<double>(row.letter), 0.5);
    if (!row.wide) {
        EXPECT_EQ(out, all); // nothing dropped
        return;
    }
    // After the spacing is known: word gaps near 7 dits of windows, marks untouched.
    const std::size_t late = out.size() * 2 / 3;
    EXPECT_LE(longestGap(out, late), 4 * 7U);
    EXPECT_GE(longestGap(out, late), 4 * 5U);
    EXPECT_EQ(std::count(out.begin(), out.end(), '#'), std::count(all.begin(), all.end(), '#'));
}

INSTANTIATE_TEST_SUITE_P(Spacings, GapNormaliserTest,
                         testing::Values(SpacingRow{3, 7, false}, SpacingRow{4, 9, false},
                                         SpacingRow{7, 17, true}, SpacingRow{9, 21, true}));

// Amid wide spacing, characters sent with standard letter gaps keep them: a gap is never
// shortened below a standard letter gap, or "ON" would read as "9".
TEST(GapNormaliserTest, StandardGapsAmidWideOnesStay)
{
    GapNormaliser gaps;
    std::string all;
    normalise(gaps, keyed(7, 17, 12), all);
    ASSERT_TRUE(gaps.wide());
    all.clear();
    const std::string out = normalise(gaps, keyed(3, 3, 4), all);
    EXPECT_EQ(out, all);
}

// Weak signals are never shortened: their hard decisions are not to be trusted.
TEST(GapNormaliserTest, WeakSignalPassesUnchanged)
{
    GapNormaliser gaps;
    for (int i = 0; i < 2000; ++i)
        EXPECT_TRUE(gaps.keep(i % 40 < 8 ? 3.0 : -3.0, 5.0));
    EXPECT_FALSE(gaps.wide());
}

} // namespace
} // namespace cw
