#include "cw/beacon_search.h"
#include "tests/support/hard_keying.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cw {
namespace {

using testkeying::Keyed;
using testkeying::StepsPerDit;

// Texts separated by pauses of `pauseDits`.
Keyed keyTexts(const std::vector<std::string> &texts, int pauseDits)
{
    return testkeying::keyTexts(texts, pauseDits, pauseDits);
}

// The log-likelihood ratio of each dit-long window: `level` nats for a window wholly key down,
// -`level` for one wholly key up, in between for the rest.
std::vector<float> windows(const std::vector<bool> &down, float level)
{
    std::vector<float> llr;
    for (std::size_t k = 0; k < down.size(); ++k) {
        int on = 0;
        for (std::size_t i = k; i < k + StepsPerDit; ++i)
            on += i < down.size() && down[i] ? 1 : 0;
        llr.push_back(level * (2.0f * static_cast<float>(on) / StepsPerDit - 1.0f));
    }
    return llr;
}

std::vector<BeaconCandidate> search(const std::vector<float> &llr)
{
    BeaconSearch search;
    std::vector<BeaconCandidate> found;
    for (const float value : llr) {
        search.push(value);
        for (auto &candidate : search.take())
            found.push_back(std::move(candidate));
    }
    search.finish();
    for (auto &candidate : search.take())
        found.push_back(std::move(candidate));
    return found;
}

const std::string LineA = "ON01TR 00 A0 7F 28 14 CA 3B 9E";
const std::string LineB = "ON02TR 5D 61 EF 03 B8 42 C9 7A";

struct LinesRow
{
    const char *name;
    std::vector<std::string> sent;
    int pauseDits;
    std::vector<std::string> lines; ///< clear lines expected, in order
};

class BeaconSearchLines : public testing::TestWithParam<LinesRow>
{
};

TEST_P(BeaconSearchLines, FindsEachLineOnceWhereItWasKeyed)
{
    const auto &row = GetParam();
    const Keyed keyed = keyTexts(row.sent, row.pauseDits);
    const auto found = search(windows(keyed.down, 8));
    ASSERT_EQ(found.size(), row.lines.size()) << row.name;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].text, row.lines[i]) << row.name;
        EXPECT_TRUE(found[i].clear) << row.name;
        // Where the line was keyed, so the text's other lines are told apart.
        const auto sent = static_cast<std::size_t>(
            std::find(row.sent.begin(), row.sent.end(), row.lines[i]) - row.sent.begin());
        ASSERT_LT(sent, row.sent.size()) << row.name;
        EXPECT_EQ(found[i].first, keyed.firsts[sent]) << row.name;
        // The line's end is placed by the key-up after it, within a dit of the last mark's end.
        EXPECT_NEAR(static_cast<double>(found[i].last), static_cast<double>(keyed.lasts[sent]),
                    StepsPerDit)
            << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keyings, BeaconSearchLines,
    testing::Values(LinesRow{"one line", {LineA}, 20, {LineA}},
                    // The second line starts after the first was decided: found from scratch.
                    LinesRow{"two lines after a pause", {LineA, LineB}, 20, {LineA, LineB}},
                    LinesRow{
                        "lines between separators", {LineA, "=", LineB, "="}, 7, {LineA, LineB}},
                    // Traffic around a line: only the line.
                    LinesRow{"a line in traffic", {"CQ DE ON4ON K", LineB, "QRT"}, 12, {LineB}},
                    LinesRow{"traffic alone", {"CQ CQ DE ON4ON ON4ON K"}, 12, {}}),
    [](const testing::TestParamInfo<LinesRow> &row) {
        std::string name = row.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

struct UnheardRow
{
    const char *heard; ///< the line's start, keyed clearly
    int unheardSteps;  ///< then this long without any evidence (a fade to nothing)
    bool doubtful;     ///< whether a doubtful line comes out
};

class BeaconSearchUnheard : public testing::TestWithParam<UnheardRow>
{
};

// A line whose bytes are half heard, or whose start was heard before a fade, comes out doubtful;
// an identifier followed by nothing readable (what traffic cut into beacon characters gives by
// chance) does not come out at all.
TEST_P(BeaconSearchUnheard, DoubtfulOnlyWithHalfItsBytes)
{
    const auto &row = GetParam();
    const Keyed keyed = keyTexts({row.heard}, 20);
    std::vector<float> llr = windows(keyed.down, 8);
    llr.resize(static_cast<std::size_t>(keyed.lasts[0]) + 3 * StepsPerDit);
    llr.insert(llr.end(), static_cast<std::size_t>(row.unheardSteps), 0.0f);
    llr.insert(llr.end(), 40 * StepsPerDit, -8.0f);
    const auto found = search(llr);
    EXPECT_TRUE(
        std::none_of(found.begin(), found.end(), [](const BeaconCandidate &c) { return c.clear; }));
    EXPECT_EQ(!found.empty(), row.doubtful) << (found.empty() ? "" : found.front().text);
}

// Eight hex digits take about 600 steps; sixteen and the gaps after the identifier some 1,250.
INSTANTIATE_TEST_SUITE_P(Fades, BeaconSearchUnheard,
                         testing::Values(UnheardRow{"ON01TR 00 A0 7F 28", 600, true},
                                         UnheardRow{"ON01TR 00 A0", 900, true},
                                         UnheardRow{"ON01TR", 1250, false}),
                         [](const testing::TestParamInfo<UnheardRow> &row) {
                             return std::to_string(row.index);
                         });

TEST(BeaconSearch, RestartForgetsTheLineUnderWay)
{
    // The first line is cut by a restart halfway: only the second is found.
    const Keyed keyed = keyTexts({LineA, LineB}, 20);
    const auto llr = windows(keyed.down, 8);
    const std::size_t cut = static_cast<std::size_t>((keyed.firsts[0] + keyed.lasts[0]) / 2);
    BeaconSearch search;
    std::vector<BeaconCandidate> found;
    for (std::size_t k = 0; k < llr.size(); ++k) {
        if (k == cut)
            search.restart(static_cast<std::int64_t>(k));
        search.push(llr[k]);
    }
    search.finish();
    found = search.take();
    // What was read of the first line before the restart may come out doubtful, never clear.
    std::erase_if(found, [](const BeaconCandidate &c) { return !c.clear; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, LineB);
    EXPECT_EQ(found[0].first, keyed.firsts[1]);
}

} // namespace
} // namespace cw
