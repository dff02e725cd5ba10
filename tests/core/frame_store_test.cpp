#include "decoder/beacon_decoder.h"
#include "decoder/frame_store.h"

#include <gtest/gtest.h>
#include <string>

namespace corvessa {
namespace {

// n beacon lines whose OBC mode byte is the line's number modulo 256 (first = 1).
std::string beaconLines(int n, int firstMode = 1)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < n; ++i) {
        const int mode = (firstMode + i) % 256;
        text += "ON01TR";
        text += Hex[mode / 16];
        text += Hex[mode % 16];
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
    for (int n = 3; n <= 5; ++n)
        EXPECT_EQ(store.value(n, 1), n);
}

TEST(FrameStoreTest, KeepsEveryFrameBeyondAHundred)
{
    FrameStore store;
    decodeBeaconText(beaconLines(70000), store);
    ASSERT_EQ(store.count(), 70000);
    EXPECT_EQ(store.value(101, 1), 101.0);
    EXPECT_EQ(store.value(70000, 1), 70000 % 256);
    EXPECT_EQ(store.value(70000, 2), 11.0);
}

TEST(FrameStoreTest, TextWithoutBeaconLinesKeepsFrameOne)
{
    FrameStore store;
    decodeBeaconText(beaconLines(3, 6), store);
    // Lines that fail late (right prefix, wrong length) must not overwrite frame 1 either.
    decodeBeaconText("ON01TR00A07F28146E70781\r\nON01TR00\r\nnoise", store);
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.value(1, 1), 6.0);
    EXPECT_EQ(store.value(1, 2), 11.0);
    EXPECT_EQ(store.frame(1).identifier.view(), "ON01TR");
}

} // namespace
} // namespace corvessa
