/*
 * Checks that MorseReader turns a stream of hard key decisions, one per step, back into text:
 * words keyed by the shared test keyer come back with their spacing, at standard timing and with
 * every element stretched, and each character reports the steps it spans.
 */
#include "cw/morse_reader.h"
#include "tests/support/hard_keying.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cw {
namespace {

// Hard decisions for words separated by word gaps; `stretch` scales the element lengths.
std::vector<bool> keyText(const std::string &text, double stretch = 1)
{
    return testkeying::keyTexts({text}, 10, 20, stretch).down;
}

// Pushes every step, calls finish() after the last, then joins what take() returns, putting a
// space before each word-starting character except the first.
std::string read(const std::vector<bool> &steps)
{
    MorseReader reader;
    for (const bool down : steps)
        reader.push(down);
    reader.finish();
    std::string text;
    for (const auto &c : reader.take()) {
        if (c.wordStart && !text.empty())
            text += ' ';
        text += c.text;
    }
    return text;
}

struct ReadRow
{
    const char *sent;
    double stretch;
    const char *read;
};

class MorseReaderTest : public testing::TestWithParam<ReadRow>
{
};

TEST_P(MorseReaderTest, ReadsWordsAsSent)
{
    const auto &row = GetParam();
    EXPECT_EQ(read(keyText(row.sent, row.stretch)), row.read);
}

// The 1.2 and 0.85 rows expect the same text with elements a fifth longer and fifteen percent
// shorter than standard.
INSTANTIATE_TEST_SUITE_P(Texts, MorseReaderTest,
                         testing::Values(ReadRow{"CQ", 1, "CQ"}, ReadRow{"CQ DE K", 1, "CQ DE K"},
                                         ReadRow{"E5 0", 1, "E5 0"},
                                         ReadRow{"CQ DE K", 1.2, "CQ DE K"},
                                         ReadRow{"CQ DE K", 0.85, "CQ DE K"}));

// Characters carry their steps, so lines and gaps can be placed in time.
TEST(MorseReaderTest, CharactersCarryTheirSteps)
{
    MorseReader reader;
    for (const bool down : keyText("E E"))
        reader.push(down);
    reader.finish();
    const auto characters = reader.take();
    ASSERT_EQ(characters.size(), 2U);
    EXPECT_EQ(characters[0].first, 40);
    EXPECT_EQ(characters[0].last, 44);
    // The second E is expected 28 steps after the first one's last step.
    EXPECT_EQ(characters[1].first, 44 + 28);
    EXPECT_TRUE(characters[1].wordStart);
}

} // namespace
} // namespace cw
