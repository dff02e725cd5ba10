// The frames kept block by block against a decode of the whole text, through random edits.

#include "decoder/beacon_decoder.h"
#include "decoder/block_frames.h"
#include "decoder/frame_store.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace corvessa {
namespace {

constexpr char16_t ParagraphSeparator = 0x2029;
constexpr char16_t LineSeparator = 0x2028;

// The whole text as the input box holds it: blocks separated by U+2029; a U+2028 inside a
// block ends a line as well.
std::optional<std::string_view> decodeWhole(const std::vector<std::u16string> &blocks,
                                            FrameStore &store)
{
    std::u16string text;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            text += ParagraphSeparator;
        text += blocks[i];
    }
    // decodeBeaconText takes a single separator, so line separators become paragraph separators
    // and both end a line, as in the input box.
    std::replace(text.begin(), text.end(), LineSeparator, ParagraphSeparator);
    return decodeBeaconText(text, ParagraphSeparator, store);
}

class BlockFramesEdits : public testing::TestWithParam<unsigned>
{
};

TEST_P(BlockFramesEdits, EqualADecodeOfTheWholeTextAfterEveryEdit)
{
    // Seeded by the test parameter so a failing step can be replayed with the same seed.
    std::mt19937 random(GetParam());
    // Uniform index in 0..n-1; every call here passes n of at least 1.
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    // Pieces mix spaced, compact lower-case, multi-line, '#' time, free-text, empty and truncated
    // blocks, so edits hit lines that decode, lines that do not, and time lines before and after
    // beacons.
    const std::vector<std::u16string> pieces{u"ON01TR 00 A0 7F 28 14 6E 70 78",
                                             u"on02tr06a07f28146e7078",
                                             u"ON03TR 02 FF 00 FF 00 00 FF 3C",
                                             u"ON02TR 00 A0 7F\u2028ON01TR 02 A0 7F 28 14 6E 70 78",
                                             u"note",
                                             u"# 2026-12-13 04:41:07 UTC tone 801 Hz",
                                             u"ON01TR 00 A0 7F 28 14 6E 70 79\u2028"
                                             u"# 2017-06-03 09:12:23.400 UTC",
                                             u"# 2017-06-03 09:12:25 UTC tone 900 Hz\u2028",
                                             u"# 2017-06-03 09:12:24.5 UTC\u2028"
                                             u"ON02TR 00 A0 7F 28 14 6E 70 78",
                                             u"",
                                             u"ON01TR 00"};

    // blockFrames sees only each edit and writes into store, while reference is rebuilt from the
    // whole text at every step, so the two stores must agree frame for frame.
    BlockFrames blockFrames;
    FrameStore store;
    FrameStore reference;
    // Starts from one empty block.
    std::vector<std::u16string> blocks(1);
    for (int step = 0; step < 400; ++step) {
        // Replace a run of blocks (possibly none) with a few new ones (possibly none), keeping
        // at least one block, as a text document always has.
        const std::size_t first = below(blocks.size() + 1);
        // At most three blocks go, and never more than remain from first onward; with 5 blocks and
        // first 4, removed is 0 or 1.
        std::size_t removed = below(std::min<std::size_t>(blocks.size() - first, 3) + 1);
        std::vector<std::u16string> added(below(4));
        for (std::u16string &block : added)
            block = pieces[below(pieces.size())];
        // Example: one block, first 0, removed 1 and nothing added would empty the document, so an
        // empty block is added instead.
        if (blocks.size() - removed + added.size() == 0)
            added.emplace_back();

        blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(first),
                     blocks.begin() + static_cast<std::ptrdiff_t>(first + removed));
        blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(first), added.begin(),
                      added.end());
        // replaceBlocks gets views of the new blocks, and added is still alive during the call.
        const std::vector<std::u16string_view> views(added.begin(), added.end());
        blockFrames.replaceBlocks(first, removed, views, store);
        const auto label = decodeWhole(blocks, reference);

        ASSERT_EQ(blockFrames.blockCount(), blocks.size()) << "step " << step;
        EXPECT_EQ(blockFrames.label(), label) << "step " << step;
        ASSERT_EQ(store.count(), reference.count()) << "step " << step;
        // The loop runs at least once, so frame 1 is compared even when nothing decoded, since a
        // store shows frame 1 without frames.
        for (std::int64_t n = 1; n <= std::max<std::int64_t>(reference.count(), 1); ++n) {
            ASSERT_EQ(store.frame(n).values, reference.frame(n).values) << "step " << step;
            ASSERT_EQ(store.frame(n).identifier, reference.frame(n).identifier) << "step " << step;
            ASSERT_EQ(store.frame(n).utc, reference.frame(n).utc) << "step " << step;
        }
    }
}

// Three seeds, each driving 400 edits.
INSTANTIATE_TEST_SUITE_P(Seeds, BlockFramesEdits, testing::Values(1U, 2U, 3U));

} // namespace
} // namespace corvessa
