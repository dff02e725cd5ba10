#include "cw/morse_reader.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace cw {
namespace {

// A literal table, apart from the decoder's.
const std::map<char, std::string> Morse{{'C', "-.-."},  {'Q', "--.-"},  {'D', "-.."}, {'E', "."},
                                        {'5', "....."}, {'0', "-----"}, {'K', "-.-"}};

// Hard decisions, a quarter dit a step, for words separated by word gaps; `stretch` scales the
// element lengths (timing off by that much).
std::vector<bool> keyText(const std::string &text, double stretch = 1)
{
    std::vector<bool> steps;
    const auto put = [&](bool down, double dits) {
        for (int i = 0; i < static_cast<int>(dits * 4 * stretch + 0.5); ++i)
            steps.push_back(down);
    };
    put(false, 10);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            put(false, 4); // a letter gap of 3 came before: 7 in all
            continue;
        }
        const std::string &code = Morse.at(text[i]);
        for (std::size_t e = 0; e < code.size(); ++e) {
            put(true, code[e] == '-' ? 3 : 1);
            put(false, e + 1 < code.size() ? 1 : 3);
        }
    }
    put(false, 20);
    return steps;
}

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
    EXPECT_EQ(characters[1].first, 44 + 28);
    EXPECT_TRUE(characters[1].wordStart);
}

} // namespace
} // namespace cw
