#include "cw/cw_decoder.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/line_score.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace cw {
namespace {

std::vector<Event> decode(std::span<const float> samples, double rate, std::size_t block = 4096,
                          Hints hints = {})
{
    Decoder decoder(rate, hints);
    auto events = siggen::decodeInBlocks(decoder, samples, block);
    // Whatever happened, every event's times are ordered and its figures finite.
    for (const auto &event : events) {
        EXPECT_TRUE(std::isfinite(event.startS) && std::isfinite(event.endS)) << event.text;
        EXPECT_GE(event.endS, event.startS) << event.text;
        EXPECT_TRUE(std::isfinite(event.toneHz) && std::isfinite(event.wpm)) << event.text;
        EXPECT_GT(event.wpm, 0) << event.text;
        EXPECT_TRUE(event.confidence >= 0 && event.confidence <= 1) << event.text;
    }
    return events;
}

std::vector<Event> ofKind(const std::vector<Event> &events, EventKind kind)
{
    std::vector<Event> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [kind](const Event &event) { return event.kind == kind; });
    return out;
}

std::string describe(const std::vector<Event> &events)
{
    std::string out;
    for (const auto &event : events)
        out += (event.kind == EventKind::Beacon     ? "Beacon   "
                : event.kind == EventKind::Doubtful ? "Doubtful "
                                                    : "Text     ") +
               std::to_string(event.startS) + " " + event.text + "\n";
    return out;
}

struct ExactCase
{
    const char *name;
    siggen::Options options;
    Hints hints = {};
};

siggen::Options beacon(double wpm, double toneHz, double rate = 8000)
{
    siggen::Options options;
    options.seed = static_cast<unsigned long long>(wpm * 7 + toneHz);
    options.sampleRate = rate;
    options.lineCount = 3;
    options.snrDb = 10;
    options.wpm = wpm;
    options.toneHz = toneHz;
    return options;
}

template <typename Change> siggen::Options with(siggen::Options options, Change change)
{
    change(options);
    return options;
}

void PrintTo(const ExactCase &row, std::ostream *out)
{
    *out << row.name;
}

class ExactTest : public testing::TestWithParam<ExactCase>
{
};

// Every line comes out as a beacon, in order, at its time, and nothing else claims to be one.
TEST_P(ExactTest, EveryLineDecodedExactly)
{
    const auto &param = GetParam();
    const auto signal = siggen::generate(param.options);
    const auto events = decode(signal.samples, signal.sampleRate, 4096, param.hints);
    const siggen::LineScore score = siggen::scoreLines(signal.truth, events);
    EXPECT_EQ(score.exact, score.sent) << describe(events);
    EXPECT_EQ(score.wrong, 0) << describe(events);
    const auto beacons = ofKind(events, EventKind::Beacon);
    ASSERT_EQ(beacons.size(), signal.truth.size()) << describe(events);
    for (std::size_t i = 0; i < beacons.size(); ++i) {
        EXPECT_EQ(beacons[i].text, signal.truth[i].text) << describe(events);
        EXPECT_NEAR(beacons[i].startS, signal.truth[i].startS, 0.1);
        EXPECT_NEAR(beacons[i].endS, signal.truth[i].endS, 0.1);
        EXPECT_NEAR(beacons[i].toneHz, signal.truth[i].toneHz, 15);
        EXPECT_NEAR(beacons[i].wpm, param.options.wpm, 0.1 * param.options.wpm);
        EXPECT_GT(beacons[i].confidence, 0.9);
    }
    EXPECT_TRUE(ofKind(events, EventKind::Doubtful).empty()) << describe(events);
}

INSTANTIATE_TEST_SUITE_P(
    Generated, ExactTest,
    testing::Values(
        ExactCase{"Wpm12Tone1000", beacon(12, 1000)}, ExactCase{"Wpm20Tone1000", beacon(20, 1000)},
        ExactCase{"Wpm30Tone1000", beacon(30, 1000)}, ExactCase{"Wpm20Tone300", beacon(20, 300)},
        ExactCase{"Wpm25Tone3000", beacon(25, 3000)},
        ExactCase{"Rate22050", beacon(20, 1200, 22050)},
        ExactCase{"Rate48000", beacon(20, 800, 48000)},
        ExactCase{"SCurveDrift", with(beacon(20, 1000), [](auto &o) { o.driftHalfSpanHz = 150; })},
        ExactCase{"Doppler150HzPerS", with(beacon(30, 1850),
                                           [](auto &o) {
                                               o.driftHzPerS = 150; // 650 to 3,050 Hz
                                               o.lineCount = 1;
                                           })},
        ExactCase{"PairsUnspaced", with(beacon(20, 700),
                                        [](auto &o) {
                                            o.layout.pairGaps = false;
                                            o.layout.identifierGap = false;
                                        })},
        ExactCase{"PrefixDe",
                  with(beacon(18, 900), [](auto &o) { o.layout.prefix = "DE ON01TR"; })},
        ExactCase{
            "SeparatorBt",
            with(beacon(22, 1000), [](auto &o) { o.layout.separator = siggen::Separator::Break; })},
        ExactCase{"SeparatorAr", with(beacon(22, 1000),
                                      [](auto &o) {
                                          o.layout.separator = siggen::Separator::EndOfMessage;
                                          o.layout.pairGaps = false;
                                      })},
        ExactCase{"HeavyWeightJitter", with(beacon(20, 1000),
                                            [](auto &o) {
                                                o.weight = 1.25;
                                                o.jitter = 0.04;
                                            })},
        // Marks a third of a dit longer and gaps as much shorter: the gaps inside characters
        // are shorter than the grid's windows.
        ExactCase{"Weight1Point8", with(beacon(20, 1000), [](auto &o) { o.weight = 1.8; })},
        // Every mark and space 8 % off its length: word gaps come out up to 1.5 dits short.
        ExactCase{"Jitter8Percent", with(beacon(20, 1000), [](auto &o) { o.jitter = 0.08; })},
        ExactCase{"HintsGiven", beacon(16, 600), Hints{16, 600}}),
    [](const auto &row) { return std::string(row.param.name); });

// A tumbling satellite fades fast: the level follows it where the marks show it. Nine lines in
// ten come out exact at these strengths (a line whose weakest character lies in the bottom of a
// fade may come out doubtful), and none wrong.
struct FadingCase
{
    const char *name;
    double snrDb;
    double depthDb;
    double rateHz;
};

void PrintTo(const FadingCase &row, std::ostream *out)
{
    *out << row.name;
}

class FadingTest : public testing::TestWithParam<FadingCase>
{
};

TEST_P(FadingTest, NineLinesInTenExactNoneWrong)
{
    const auto &param = GetParam();
    int sent = 0;
    int exact = 0;
    std::string events;
    for (unsigned long long seed = 1; seed <= 4; ++seed) {
        auto options = beacon(20, 1000);
        options.seed = seed * 1009;
        options.snrDb = param.snrDb;
        options.fadeDepthDb = param.depthDb;
        options.fadeRateHz = param.rateHz;
        const auto signal = siggen::generate(options);
        const auto decoded = decode(signal.samples, signal.sampleRate);
        const siggen::LineScore score = siggen::scoreLines(signal.truth, decoded);
        EXPECT_EQ(score.wrong, 0) << describe(decoded);
        sent += score.sent;
        exact += score.exact;
        events += describe(decoded);
    }
    EXPECT_GE(exact * 10, sent * 9) << exact << " of " << sent << "\n" << events;
}

INSTANTIATE_TEST_SUITE_P(Generated, FadingTest,
                         testing::Values(FadingCase{"Fading10dB1Hz", 15, 10, 1},
                                         FadingCase{"Fading10dBHalfHz", 15, 10, 0.5},
                                         FadingCase{"Fading15dBHalfHz", 20, 15, 0.5}),
                         [](const auto &row) { return std::string(row.param.name); });

// A weighted keyer's dit, the gap after it and a dit last nearly as long as a dah: a gap lost
// to the noise reads a 5 as a B. At weight 1.8 a line is a frame only when plain Morse reads its
// bytes the same, from 2.1 on never: lines come out exact or doubtful, none wrong.
TEST(DecoderTest, WeightedKeyingIsNeverReadWrong)
{
    for (const double weight : {1.8, 2.2, 2.5})
        for (const double snrDb : {10.0, 3.0})
            for (const unsigned long long seed : {5ULL, 1005ULL, 2005ULL}) {
                auto options = beacon(20, 1000);
                options.seed = seed;
                options.snrDb = snrDb;
                options.weight = weight;
                const auto signal = siggen::generate(options);
                const auto decoded = decode(signal.samples, signal.sampleRate);
                const siggen::LineScore score = siggen::scoreLines(signal.truth, decoded);
                EXPECT_EQ(score.wrong, 0)
                    << weight << " at " << snrDb << " dB, seed " << seed << "\n"
                    << describe(decoded);
                EXPECT_GE(score.exact + score.doubtful, score.sent - 1) << describe(decoded);
            }
}

// A long pass: twenty lines with pauses between them, the tone held through every pause (a lone
// noise peak in a pause must not walk the tone off its signal for the next line).
TEST(DecoderTest, LongPassKeepsItsTone)
{
    auto options = beacon(20, 1000);
    options.seed = 3;
    options.lineCount = 20;
    const auto signal = siggen::generate(options);
    const auto events = decode(signal.samples, signal.sampleRate);
    const siggen::LineScore score = siggen::scoreLines(signal.truth, events);
    EXPECT_EQ(score.exact, score.sent) << describe(events);
    EXPECT_EQ(score.wrong, 0);
}

// The same events whatever the block sizes the samples come in.
TEST(DecoderTest, BlockSizesDoNotChangeEvents)
{
    auto options = beacon(25, 1100, 11025);
    options.lineCount = 2;
    options.layout.prefix = "DE ON02TR";
    options.snrDb = 0;
    const auto signal = siggen::generate(options);
    const auto reference = decode(signal.samples, signal.sampleRate, signal.samples.size());
    ASSERT_FALSE(ofKind(reference, EventKind::Beacon).empty()) << describe(reference);
    for (const std::size_t block : {1u, 7u, 480u, 4096u}) {
        const auto events = decode(signal.samples, signal.sampleRate, block);
        ASSERT_EQ(events.size(), reference.size()) << "block " << block;
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, reference[i].kind);
            EXPECT_EQ(events[i].text, reference[i].text);
            EXPECT_EQ(events[i].startS, reference[i].startS);
            EXPECT_EQ(events[i].endS, reference[i].endS);
            EXPECT_EQ(events[i].confidence, reference[i].confidence);
            EXPECT_EQ(events[i].toneHz, reference[i].toneHz);
        }
    }
}

// Loudness does not matter: no level is fixed anywhere.
TEST(DecoderTest, ScaleDoesNotChangeLines)
{
    auto options = beacon(20, 1000);
    options.lineCount = 2;
    options.snrDb = 3;
    const auto signal = siggen::generate(options);
    const auto reference = ofKind(decode(signal.samples, signal.sampleRate), EventKind::Beacon);
    ASSERT_EQ(reference.size(), 2u);
    for (const float scale : {0.01f, 10.0f}) {
        std::vector<float> scaled(signal.samples);
        for (auto &sample : scaled)
            sample *= scale;
        const auto beacons = ofKind(decode(scaled, signal.sampleRate), EventKind::Beacon);
        ASSERT_EQ(beacons.size(), reference.size()) << "scale " << scale;
        for (std::size_t i = 0; i < beacons.size(); ++i) {
            EXPECT_EQ(beacons[i].text, reference[i].text);
            EXPECT_NEAR(beacons[i].startS, reference[i].startS, 0.02);
        }
    }
}

// Audio as a receiver delivers it: the beacon among other signals.
struct BandCase
{
    const char *name;
    siggen::Options options;
    // Adds the other signals to the beacon's samples; returns their beacon lines, if any.
    std::function<std::vector<siggen::TruthLine>(std::vector<float> &, double amplitude)> add;
};

void PrintTo(const BandCase &row, std::ostream *out)
{
    *out << row.name;
}

// Another signal without noise, `db` against the beacon's tone amplitude, added in up to
// `untilS`.
std::vector<siggen::TruthLine> mix(std::vector<float> &samples, double amplitude,
                                   siggen::Options other, double db,
                                   double untilS = std::numeric_limits<double>::infinity())
{
    other.noise = false;
    other.sampleRate = 8000;
    other.amplitude = amplitude * std::pow(10.0, db / 20);
    other.leadInS = 0.4;
    const auto extra = siggen::generate(other);
    for (std::size_t i = 0;
         i < samples.size() && i < extra.samples.size() && static_cast<double>(i) < untilS * 8000;
         ++i)
        samples[i] += extra.samples[i];
    std::vector<siggen::TruthLine> whole;
    for (const auto &line : extra.truth)
        if (other.content == siggen::Content::Beacon &&
            line.endS + 1 < static_cast<double>(samples.size()) / 8000)
            whole.push_back(line);
    return whole;
}

siggen::Options traffic(double toneHz)
{
    siggen::Options options;
    options.seed = 77;
    options.content = siggen::Content::Traffic;
    options.durationS = 120;
    options.wpm = 18;
    options.toneHz = toneHz;
    return options;
}

// A receiver's AGC on everything: the gain follows the envelope, fast down and slowly up.
void receiverAgc(std::vector<float> &samples, double attackS, double releaseS)
{
    const double attack = 1 - std::exp(-1 / (attackS * 8000));
    const double release = 1 - std::exp(-1 / (releaseS * 8000));
    double envelope = 1e-3;
    for (auto &sample : samples) {
        const double level = std::abs(static_cast<double>(sample));
        envelope += (level - envelope) * (level > envelope ? attack : release);
        sample = static_cast<float>(0.3 * static_cast<double>(sample) / std::max(envelope, 1e-4));
    }
}

class BandTest : public testing::TestWithParam<BandCase>
{
};

// Every beacon line of every beacon comes out exactly, each with the tone it was sent on, and
// nothing else claims to be one.
TEST_P(BandTest, EveryBeaconLineDecoded)
{
    const auto &param = GetParam();
    auto signal = siggen::generate(param.options);
    const double amplitude = siggen::BeaconSignal(param.options).toneAmplitude();
    auto truth = signal.truth;
    if (param.add)
        for (const auto &line : param.add(signal.samples, amplitude))
            truth.push_back(line);
    const auto events = decode(signal.samples, signal.sampleRate);
    const auto beacons = ofKind(events, EventKind::Beacon);
    ASSERT_EQ(beacons.size(), truth.size()) << describe(events);
    for (const auto &line : truth) {
        const auto found = std::find_if(beacons.begin(), beacons.end(), [&](const Event &e) {
            return e.text == line.text && std::abs(e.startS - line.startS) < 0.2;
        });
        ASSERT_NE(found, beacons.end()) << line.text << "\n" << describe(events);
        EXPECT_NEAR(found->toneHz, line.toneHz, 15) << line.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, BandTest,
    testing::Values(
        BandCase{"Carrier12dBAbove", with(beacon(20, 900), [](auto &o) { o.snrDb = 6; }),
                 [](std::vector<float> &samples, double amplitude) {
                     const double a = amplitude * std::pow(10.0, 12.0 / 20);
                     for (std::size_t i = 0; i < samples.size(); ++i)
                         samples[i] +=
                             static_cast<float>(a * std::sin(2 * std::numbers::pi * 1250 *
                                                             static_cast<double>(i) / 8000));
                     return std::vector<siggen::TruthLine>{};
                 }},
        BandCase{"Station6dBWeaker", with(beacon(20, 1000), [](auto &o) { o.snrDb = 6; }),
                 [](std::vector<float> &samples, double amplitude) {
                     return mix(samples, amplitude, traffic(600), -6);
                 }},
        BandCase{"Station6dBStronger", with(beacon(20, 1000), [](auto &o) { o.snrDb = 6; }),
                 [](std::vector<float> &samples, double amplitude) {
                     return mix(samples, amplitude, traffic(1500), 6);
                 }},
        BandCase{"TwoBeacons", with(beacon(20, 800), [](auto &o) { o.snrDb = 6; }),
                 [](std::vector<float> &samples, double amplitude) {
                     auto other = beacon(15, 1900);
                     other.seed = 99;
                     other.lineCount = 2;
                     return mix(samples, amplitude, other, 0);
                 }},
        // The station's keying pumps the gain: the noise and the beacon drop by 10 dB while it
        // keys down and rise again in its gaps.
        BandCase{"AgcStation12dBStronger", with(beacon(20, 1000), [](auto &o) { o.snrDb = 4; }),
                 [](std::vector<float> &samples, double amplitude) {
                     mix(samples, amplitude, traffic(580), 12);
                     receiverAgc(samples, 0.005, 0.3);
                     return std::vector<siggen::TruthLine>{};
                 }},
        // Six signals key briefly before the beacon starts and take every track; the beacon
        // takes the place of one gone quiet.
        BandCase{"SixSignalsKeyedBeforeTheBeacon",
                 with(beacon(20, 1000),
                      [](auto &o) {
                          o.snrDb = 6;
                          o.leadInS = 4;
                      }),
                 [](std::vector<float> &samples, double amplitude) {
                     for (const double hz : {400, 1500, 1800, 2100, 2400, 2700})
                         mix(samples, amplitude, traffic(hz), 0, 2.5);
                     return std::vector<siggen::TruthLine>{};
                 }},
        BandCase{"WideSpacing",
                 with(beacon(20, 700),
                      [](auto &o) {
                          o.snrDb = 10;
                          o.gapWpm = 8;
                      }),
                 {}}),
    [](const auto &row) { return std::string(row.param.name); });

// Keying without any noise (a generator, a clean line input), quiet or loud: no line is read
// wrong, and once the speed is known every line is read.
TEST(DecoderTest, NoiselessKeying)
{
    for (const double amplitude : {1e-3, 1e-4, 0.5}) {
        auto options = beacon(20, 1000);
        options.noise = false;
        options.amplitude = amplitude;
        const auto signal = siggen::generate(options);
        const auto events = decode(signal.samples, signal.sampleRate);
        const auto beacons = ofKind(events, EventKind::Beacon);
        ASSERT_GE(beacons.size(), signal.truth.size() - 1) << amplitude << "\n" << describe(events);
        for (const auto &event : beacons)
            EXPECT_EQ(event.text, signal
                                      .truth[signal.truth.size() - beacons.size() +
                                             static_cast<std::size_t>(&event - &beacons[0])]
                                      .text);
    }
}

// Samples that are no numbers or absurdly loud are repaired and counted; the lines after them
// still decode.
TEST(DecoderTest, BadSamplesDoNotDeafen)
{
    auto options = beacon(20, 1000);
    options.lineCount = 2;
    options.leadInS = 3;
    const auto signal = siggen::generate(options);
    std::vector<float> samples = signal.samples;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -1e30F, 1e10F};
    for (std::size_t i = 0; i < std::size(bad); ++i)
        samples[4000 + 2000 * i] = bad[i];
    Decoder decoder(signal.sampleRate);
    decoder.feed(samples);
    decoder.finish();
    EXPECT_EQ(decoder.status().repairedSamples, 4);
    const auto beacons = ofKind(decoder.takeEvents(), EventKind::Beacon);
    ASSERT_EQ(beacons.size(), signal.truth.size());
    for (std::size_t i = 0; i < beacons.size(); ++i)
        EXPECT_EQ(beacons[i].text, signal.truth[i].text);
}

// Plain Morse comes out in lines of words, with the tone and speed of its signal, weak or strong
// and weighted as keyers weight it (a strong signal's dits are not read as dahs); a hint far
// from any keying is said to be unheard.
TEST(DecoderTest, HeardTextInWordsAndHints)
{
    for (const auto &[snrDb, weight] :
         {std::pair{10.0, 1.0}, std::pair{40.0, 1.0}, std::pair{40.0, 1.4}, std::pair{10.0, 1.4}}) {
        auto options = beacon(15, 1258);
        options.lineCount = 1;
        options.layout.prefix = "HI DE KD4YDD BEACON";
        options.snrDb = snrDb;
        options.weight = weight;
        const auto signal = siggen::generate(options);
        const auto text = ofKind(decode(signal.samples, signal.sampleRate), EventKind::Text);
        ASSERT_EQ(text.size(), 1U) << snrDb << " dB, weight " << weight << "\n" << describe(text);
        EXPECT_EQ(text[0].text, "HI DE KD4YDD BEACON") << snrDb << " dB, weight " << weight;
        EXPECT_NEAR(text[0].toneHz, 1258, 15);
        EXPECT_NEAR(text[0].wpm, 15, 1.5);
    }
    auto options = beacon(15, 1258);
    options.lineCount = 1;
    const auto signal = siggen::generate(options);
    for (const auto &[hints, unheard] :
         {std::pair{Hints{0, 2400}, true}, std::pair{Hints{40, 0}, true},
          std::pair{Hints{15, 1250}, false}}) {
        Decoder decoder(signal.sampleRate, hints);
        decoder.feed(signal.samples);
        EXPECT_EQ(decoder.status().hintUnheard, unheard) << hints.wpm << " WPM " << hints.toneHz;
    }
}

// A distorting receiver or a coarse recording adds the beacon's harmonics, keyed with it: they
// are the beacon's, not signals of their own, and say nothing.
TEST(DecoderTest, HarmonicsAreNoSignals)
{
    auto options = beacon(18, 700);
    options.lineCount = 2;
    options.snrDb = 25;
    options.layout.prefix = "DE KD4YDD";
    const auto signal = siggen::generate(options);
    const double amplitude = siggen::BeaconSignal(options).toneAmplitude();
    for (const double clip : {0.2, 0.6}) {
        // Clipped at a share of the tone's amplitude: odd harmonics at 2,100 and 3,500 Hz.
        std::vector<float> samples = signal.samples;
        for (auto &sample : samples)
            sample = static_cast<float>(
                std::clamp(static_cast<double>(sample), -clip * amplitude, clip * amplitude));
        const auto events = decode(samples, signal.sampleRate);
        for (const auto &event : events)
            EXPECT_NEAR(event.toneHz, 700, 30) << "clipped at " << clip << "\n" << describe(events);
        const auto beacons = ofKind(events, EventKind::Beacon);
        ASSERT_EQ(beacons.size(), signal.truth.size()) << describe(events);
        for (std::size_t i = 0; i < beacons.size(); ++i)
            EXPECT_EQ(beacons[i].text, signal.truth[i].text);
    }
}

struct QuietCase
{
    const char *name;
    siggen::Options options;
};

siggen::Options quiet(siggen::Content content, double durationS, bool noise = true)
{
    siggen::Options options;
    options.seed = 5;
    options.sampleRate = 8000;
    options.content = content;
    options.durationS = durationS;
    options.noise = noise;
    options.snrDb = 15;
    return options;
}

void PrintTo(const QuietCase &row, std::ostream *out)
{
    *out << row.name;
}

class NoBeaconTest : public testing::TestWithParam<QuietCase>
{
};

// Nothing that is not a beacon line may come out as one.
TEST_P(NoBeaconTest, NoBeaconEvents)
{
    const auto signal = siggen::generate(GetParam().options);
    const auto events = decode(signal.samples, signal.sampleRate);
    EXPECT_TRUE(ofKind(events, EventKind::Beacon).empty()) << describe(events);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, NoBeaconTest,
    testing::Values(
        QuietCase{"DigitalSilence", quiet(siggen::Content::Noise, 20, false)},
        QuietCase{"WhiteNoise", quiet(siggen::Content::Noise, 180)},
        QuietCase{"Traffic", quiet(siggen::Content::Traffic, 180)},
        QuietCase{
            "TrafficBeaconLike",
            [] {
                auto options = quiet(siggen::Content::Traffic, 0);
                // Almost a beacon line: a pair short, and one with a letter
                // that is no hex digit.
                options.lines = {"ON01TR 00 A0 7F 28 14 6E 70", "ON02TR 00 A0 7F 28 14 6E 70 7G"};
                return options;
            }()}),
    [](const auto &row) { return std::string(row.param.name); });

// A line a fade ate part of is a doubtful candidate, never a beacon.
TEST(DecoderTest, FadedLineIsDoubtful)
{
    auto options = beacon(20, 1000);
    options.lines = {"ON01TR 12 34 56 78 9A BC DE F0"};
    const auto signal = siggen::generate(options);
    std::vector<float> samples(signal.samples);
    // Key-up from the middle of the fifth byte on: the tone is gone, the noise stays.
    const auto &line = signal.truth.front();
    const double cut = line.startS + 0.6 * (line.endS - line.startS);
    siggen::Options noiseOnly = options;
    noiseOnly.content = siggen::Content::Noise;
    noiseOnly.durationS = static_cast<double>(signal.samples.size()) / signal.sampleRate;
    const auto noise = siggen::generate(noiseOnly);
    for (auto i = static_cast<std::size_t>(cut * signal.sampleRate);
         i < samples.size() && i < noise.samples.size(); ++i)
        samples[i] = noise.samples[i];
    const auto events = decode(samples, signal.sampleRate);
    EXPECT_TRUE(ofKind(events, EventKind::Beacon).empty()) << describe(events);
    const auto doubtful = ofKind(events, EventKind::Doubtful);
    ASSERT_EQ(doubtful.size(), 1u) << describe(events);
    EXPECT_EQ(doubtful.front().text.substr(0, 12), "ON01TR 12 34");
    EXPECT_NE(doubtful.front().text.find('?'), std::string::npos);
    EXPECT_LT(doubtful.front().confidence, 0.9);
}

// Dropouts of digital zero (underruns) inside the dahs of lines rich in dahs: the zero is a hole in
// the evidence, not key up, so no dah is read as two dits and the lines read right.
TEST(DecoderTest, DropoutsInsideDahsAreNoGaps)
{
    auto options = beacon(20, 1000);
    options.snrDb = 20;
    options.lines = {"ON01TR C0 F8 6F 8C 3C 00 90 0F", "ON02TR 0F C0 3C 8C F8 6F 09 00"};
    const siggen::BeaconSignal keyed(options);
    const double dit = 1.2 / options.wpm;
    int dah = 0;
    for (const auto &mark : keyed.marks()) {
        // Every other dah loses 40 to 70 ms from its middle on.
        if (mark.endS - mark.startS < 2 * dit || dah++ % 2 != 0)
            continue;
        const double start = (mark.startS + mark.endS) / 2 - 0.02;
        options.dropouts.push_back({start, start + 0.04 + 0.03 * ((dah / 2) % 4) / 3});
    }
    const auto signal = siggen::generate(options);
    const auto events = decode(signal.samples, signal.sampleRate);
    const auto beacons = ofKind(events, EventKind::Beacon);
    ASSERT_EQ(beacons.size(), 2u) << describe(events);
    EXPECT_EQ(beacons[0].text, signal.truth[0].text) << describe(events);
    EXPECT_EQ(beacons[1].text, signal.truth[1].text) << describe(events);
}

// On live input a line is reported soon after its last element, not at the end of the stream,
// whatever follows it: nothing, a pause and the next line, or BT / AR and the next line.
struct LatencyCase
{
    const char *name;
    double wpm;
    siggen::Separator separator;
    int lines; // 1: nothing follows the line
};

void PrintTo(const LatencyCase &row, std::ostream *out)
{
    *out << row.name << " (" << row.wpm << " WPM, " << row.lines << " lines)";
}

class LatencyTest : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P(LatencyTest, LineReportedWithinThreeSeconds)
{
    const auto &c = GetParam();
    auto options = beacon(c.wpm, 1000);
    options.lineCount = c.lines;
    options.layout.separator = c.separator;
    options.tailS = 10;
    const auto signal = siggen::generate(options);
    const auto &first = signal.truth.front();
    Decoder decoder(signal.sampleRate);
    const auto block = static_cast<std::size_t>(signal.sampleRate / 10);
    double reportedAt = -1;
    for (std::size_t at = 0; at < signal.samples.size() && reportedAt < 0; at += block) {
        const std::size_t n = std::min(block, signal.samples.size() - at);
        decoder.feed(std::span(signal.samples).subspan(at, n));
        for (const auto &event : decoder.takeEvents())
            if (siggen::readsLine(event, first))
                reportedAt = static_cast<double>(at + n) / signal.sampleRate;
    }
    ASSERT_GE(reportedAt, 0) << "never reported before the end";
    EXPECT_LE(reportedAt, first.endS + 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Followers, LatencyTest,
    ::testing::Values(LatencyCase{"Nothing10Wpm", 10, siggen::Separator::LongPause, 1},
                      LatencyCase{"Nothing12Wpm", 12, siggen::Separator::LongPause, 1},
                      LatencyCase{"Pause20Wpm", 20, siggen::Separator::LongPause, 2},
                      LatencyCase{"Break12Wpm", 12, siggen::Separator::Break, 2},
                      LatencyCase{"EndOfMessage12Wpm", 12, siggen::Separator::EndOfMessage, 2},
                      LatencyCase{"Break15Wpm", 15, siggen::Separator::Break, 2},
                      LatencyCase{"EndOfMessage15Wpm", 15, siggen::Separator::EndOfMessage, 2},
                      LatencyCase{"Break20Wpm", 20, siggen::Separator::Break, 2}),
    [](const ::testing::TestParamInfo<LatencyCase> &row) { return row.param.name; });

// Text around the lines is read as plain Morse and the status follows the signal.
TEST(DecoderTest, PlainTextAndStatus)
{
    auto options = beacon(20, 1000);
    options.lineCount = 1;
    options.layout.prefix = "DE ON01TR";
    options.tailS = 3;
    const auto signal = siggen::generate(options);
    Decoder decoder(signal.sampleRate);
    EXPECT_EQ(decoder.status().toneHz, 0);
    decoder.feed(std::span(signal.samples).first(signal.samples.size() / 2));
    const auto status = decoder.status();
    EXPECT_NEAR(status.toneHz, 1000, 10);
    EXPECT_NEAR(status.wpm, 20, 2);
    EXPECT_NEAR(status.snrDb, options.snrDb, 4);
    decoder.feed(std::span(signal.samples).subspan(signal.samples.size() / 2));
    decoder.finish();
    const auto events = decoder.takeEvents();
    const auto texts = ofKind(events, EventKind::Text);
    ASSERT_EQ(texts.size(), 1u) << describe(events);
    EXPECT_EQ(texts.front().text, "DE ON01TR");
    EXPECT_LT(texts.front().endS, signal.truth.front().startS);
    ASSERT_EQ(ofKind(events, EventKind::Beacon).size(), 1u) << describe(events);
}

} // namespace
} // namespace cw
