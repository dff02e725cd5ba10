#include "cw/track.h"
#include "tools/siggen/beacon_signal.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace cw {
namespace {

struct QuietCase
{
    unsigned long long seed;
    double snrDb;
};

// The band searched may move by less than a step of it, and the tone, nudged by noise peaks, by a
// little more: the signal coming back still lies within its reach.
constexpr double BandWanderHz = 25;
constexpr double ToneWanderHz = 20;

class TrackQuietTest : public testing::TestWithParam<QuietCase>
{
};

// A track whose signal goes quiet stays where the signal was: noise in a long silence does not
// walk it off, so the signal's next line finds its track, and a signal keying nearby later is
// not taken for this one.
TEST_P(TrackQuietTest, HoldsItsToneThroughSilence)
{
    siggen::Options options;
    options.seed = GetParam().seed;
    options.snrDb = GetParam().snrDb;
    options.sampleRate = 8000;
    options.toneHz = 1000;
    options.lineCount = 1;
    options.fadeDepthDb = 0;
    options.leadInS = 1;
    options.tailS = 40;
    const auto signal = siggen::generate(options);

    TrackSetup setup;
    setup.clock.inputRate = 8000;
    setup.toneHz = 1000;
    Track track(setup);
    const double endS = signal.truth.front().endS;
    double worstHz = 0;
    for (std::size_t i = 0; i < signal.samples.size(); ++i) {
        track.feed(signal.samples[i]);
        if (static_cast<double>(i) / 8000 > endS && i % 800 == 0)
            worstHz = std::max({worstHz, std::abs(track.centreHz() - 1000),
                                std::abs(track.toneHz() - 1000) - ToneWanderHz});
    }
    ASSERT_TRUE(track.locked());
    EXPECT_LT(worstHz, BandWanderHz);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TrackQuietTest,
                         testing::Values(QuietCase{1, 4}, QuietCase{2, 4}, QuietCase{3, 10},
                                         QuietCase{4, 10}, QuietCase{5, 20}, QuietCase{6, 0}));

} // namespace
} // namespace cw
