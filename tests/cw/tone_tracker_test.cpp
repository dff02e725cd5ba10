#include "cw/tone_tracker.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace cw {
namespace {

constexpr double Rate = 8000;

// Feeds a tracker audio a hop at a time, as a track does, and calls `each` after every spectrum.
class Feeder
{
public:
    explicit Feeder(ToneTracker &tracker) : m_tracker(tracker) {}

    // Seconds of noise (unit power per sample) with a tone of `amplitude` at `hz` keyed on and
    // off every `keyS` (0: steady), or none.
    template <typename Each>
    void feed(double seconds, double hz, double amplitude, double keyS, Each each)
    {
        const auto count = static_cast<std::size_t>(seconds * Rate);
        for (std::size_t i = 0; i < count; ++i, ++m_n) {
            const double t = static_cast<double>(m_n) / Rate;
            const bool down = keyS <= 0 || std::fmod(t, 2 * keyS) < keyS;
            m_audio.push_back(static_cast<float>(
                m_noise(m_random) +
                (down ? amplitude * std::sin(2 * std::numbers::pi * hz * t) : 0.0)));
            if (m_audio.size() == static_cast<std::size_t>(m_tracker.frameSize())) {
                m_tracker.analyse(m_audio.data());
                m_audio.erase(m_audio.begin(), m_audio.begin() + m_tracker.hop());
                each();
            }
        }
    }

private:
    ToneTracker &m_tracker;
    std::vector<float> m_audio;
    std::size_t m_n = 0;
    std::mt19937 m_random{5};
    std::normal_distribution<double> m_noise{0.0, 1.0};
};

// A tone keyed like dits, some 20 dB over the noise in its 8 Hz bin while key down.
constexpr double Amplitude = 1;
constexpr double DitS = 0.06;

// In a long silence noise peaks do not set the tone drifting: a pair of them in overlapping
// spectra once kicked the drift rate by 25 Hz/s, and the tone coasted off its signal.
TEST(ToneTrackerTest, SilenceSetsNoDrift)
{
    ToneTracker tracker(Rate, 1000, 60);
    Feeder feeder(tracker);
    feeder.feed(3, 1000, Amplitude, DitS, [] {});
    ASSERT_TRUE(tracker.locked());
    double fastest = 0;
    feeder.feed(600, 0, 0, 0, [&] { fastest = std::max(fastest, std::abs(tracker.rate())); });
    EXPECT_LT(fastest, 8);
}

// Evidence for a tone seen while the band lay elsewhere is gone once the band has moved away:
// stale, it would take the tracker off a signal found again where the band returns.
TEST(ToneTrackerTest, BandMovedBackFindsTheSignal)
{
    ToneTracker tracker(Rate, 1000, 60);
    Feeder feeder(tracker);
    feeder.feed(3, 1050, Amplitude, DitS, [] {});
    ASSERT_TRUE(tracker.locked());
    tracker.follow(900);
    feeder.feed(3, 0, 0, 0, [] {});
    tracker.follow(1000);
    feeder.feed(1, 1000, Amplitude, DitS, [] {});
    double worst = 0;
    feeder.feed(2, 1000, Amplitude, DitS,
                [&] { worst = std::max(worst, std::abs(tracker.tone() - 1000)); });
    EXPECT_LT(worst, 8);
}

} // namespace
} // namespace cw
