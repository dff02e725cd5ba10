/*
 * Checks FrameStore as filled by decodeBeaconText and spliced by replace. count tracks the last
 * decode, while frames past it keep their old values, and frame 1 can be read even with no frames.
 * replace keeps a prefix, drops a run, and moves the later frames behind the inserted ones.
 */
#include "decoder/beacon_decoder.h"
#include "decoder/frame_store.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvessa {
namespace {

// n beacon lines whose OBC mode byte is the line's number modulo 256 (first = 1).
std::string beaconLines(int n, int firstMode = 1)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < n; ++i) {
        // Example: firstMode 100 gives modes 100, 101 and so on; from firstMode 1 the 256th line
        // wraps to mode 0, since (1 + 255) % 256 is 0.
        const int mode = (firstMode + i) % 256;
        text += "ON01TR";
        text += Hex[mode / 16];
        text += Hex[mode % 16];
        // Every line shares the bytes after the mode, so all other channels decode the same.
        text += "A07F28146E7078\r\n";
    }
    return text;
}

TEST(FrameStoreTest, FrameOneExistsWithZerosBeforeAnyDecode)
{
    const FrameStore store;
    EXPECT_EQ(store.count(), 0);
    for (int channel = 1; channel <= 8; ++channel)
        EXPECT_EQ(store.value(1, channel), 0.0);
}

TEST(FrameStoreTest, ShorterTextLeavesOlderFramesBehindTheCount)
{
    FrameStore store;
    decodeBeaconText(beaconLines(5, 1), store);
    decodeBeaconText(beaconLines(2, 100), store);
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(store.value(1, 1), 100.0);
    EXPECT_EQ(store.value(2, 1), 101.0);
    // Frames 3 to 5 from the first decode stay readable behind the count of 2.
    for (int n = 3; n <= 5; ++n)
        EXPECT_EQ(store.value(n, 1), n);
}

TEST(FrameStoreTest, KeepsEveryFrameBeyondAHundred)
{
    FrameStore store;
    decodeBeaconText(beaconLines(70000), store);
    ASSERT_EQ(store.count(), 70000);
    EXPECT_EQ(store.value(101, 1), 101.0);
    // 70000 % 256 is 112, so the mode wraps while the frames keep counting.
    EXPECT_EQ(store.value(70000, 1), 70000 % 256);
    EXPECT_EQ(store.value(70000, 2), 11.0);
}

TEST(FrameStoreTest, TextWithoutBeaconLinesKeepsFrameOne)
{
    FrameStore store;
    decodeBeaconText(beaconLines(3, 6), store);
    // Lines that fail late (right prefix, wrong length) must not overwrite frame 1 either.
    decodeBeaconText("ON01TR00A07F28146E70781\r\nON01TR00\r\nnoise", store);
    // The count drops to 0, yet frame 1 still holds mode 6 and its identifier from the earlier
    // decode.
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.value(1, 1), 6.0);
    EXPECT_EQ(store.value(1, 2), 11.0);
    EXPECT_EQ(store.frame(1).identifier.view(), "ON01TR");
}

} // namespace

// Frames 1..count of a store by their OBC mode, which beaconLines() numbers.
std::vector<double> modes(const FrameStore &store)
{
    std::vector<double> result;
    for (const TelemetryFrame &frame : store.frames())
        result.push_back(frame.value(1));
    return result;
}

struct ReplaceCase
{
    const char *name;
    std::int64_t kept;
    std::int64_t removed;
    int added; // frames with modes 100, 101, ...
    std::vector<double> expected;
};

class FrameStoreReplace : public testing::TestWithParam<ReplaceCase>
{
};

TEST_P(FrameStoreReplace, SplicesFramesAndMovesTheLaterOnes)
{
    const ReplaceCase &c = GetParam();
    FrameStore store;
    decodeBeaconText(beaconLines(5, 1), store);
    FrameStore added;
    decodeBeaconText(beaconLines(c.added, 100), added);

    // Example: MoreInTheMiddle keeps frame 1, drops frame 2 and inserts 100, 101, 102 ahead of the
    // old 3, 4, 5.
    store.replace(c.kept, c.removed, added.frames());
    EXPECT_EQ(modes(store), c.expected);
    // Frame 1 is on show even without frames: the first of the last frames there were.
    EXPECT_EQ(store.value(1, 1), c.expected.empty() ? 1.0 : c.expected.front());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameStoreReplace,
    testing::Values(ReplaceCase{"MoreInTheMiddle", 1, 1, 3, {1, 100, 101, 102, 3, 4, 5}},
                    ReplaceCase{"FewerInTheMiddle", 1, 3, 1, {1, 100, 5}},
                    ReplaceCase{"AsManyAtTheEnd", 4, 1, 1, {1, 2, 3, 4, 100}},
                    ReplaceCase{"AppendedAtTheEnd", 5, 0, 2, {1, 2, 3, 4, 5, 100, 101}},
                    ReplaceCase{"AllReplaced", 0, 5, 1, {100}},
                    ReplaceCase{"NoneLeft", 0, 5, 0, {}}),
    [](const testing::TestParamInfo<ReplaceCase> &row) { return row.param.name; });

} // namespace corvessa
