/*
 * Tests the beacon signal generator by reading its output back from the samples themselves.
 * keyedRuns turns a clean signal into key-down runs, and readBack turns those runs into text, so
 * layouts can be compared as strings. Run lengths are also checked against whole dits, allowing
 * for weight and jitter. Other tests measure tone-to-noise power, frequency drift and fading, and
 * confirm that a seed gives the same audio whether it is generated in one call or streamed in
 * blocks after a rewind. The last test checks that noise-only and traffic content carry no beacon
 * lines.
 */
#include "tests/support/tone_dft.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/morse_code.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace siggen {
namespace {

// Runs of key-down samples of a clean signal, found from the samples alone: a run is broken only
// by a silence longer than one tone period (the sine's own zero crossings are shorter).
struct Run
{
    // Both times are in seconds from the start of the signal; endS is one sample past the last
    // loud sample.
    double startS;
    double endS;
};

std::vector<Run> keyedRuns(const Signal &signal, double toneHz)
{
    std::vector<Run> runs;
    // A run ends only after more than one tone period of silence. For example, at 48,000 Hz and
    // 600 Hz this is 80 + 2 = 82 samples, longer than the quiet stretch around a zero crossing.
    const auto holdSamples = static_cast<std::size_t>(signal.sampleRate / toneHz) + 2;
    // Starting at the hold length makes the very first loud sample open a new run.
    std::size_t quietFor = holdSamples;
    std::size_t runStart = 0;
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < signal.samples.size(); ++i) {
        // Anything at or below 1e-4 counts as silence, so tiny leftover values do not extend a
        // run.
        if (std::abs(signal.samples[i]) > 1e-4F) {
            if (quietFor >= holdSamples)
                runStart = i;
            lastLoud = i;
            quietFor = 0;
        } else if (++quietFor == holdSamples) {
            runs.push_back({static_cast<double>(runStart) / signal.sampleRate,
                            static_cast<double>(lastLoud + 1) / signal.sampleRate});
        }
    }
    // A run still open when the samples end has not yet been pushed.
    if (quietFor < holdSamples)
        runs.push_back({static_cast<double>(runStart) / signal.sampleRate,
                        static_cast<double>(lastLoud + 1) / signal.sampleRate});
    return runs;
}

// Reads clean keying back as text: ' ' for a word gap, '\n' for a pause longer than 10 dits.
std::string readBack(const std::vector<Run> &runs, double ditS)
{
    // Morse patterns are looked up from the generator's own morseCode, so reading back follows the
    // same table the generator keys with.
    std::map<std::string, char> letters;
    for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=+?/"))
        letters[std::string(morseCode(c))] = c;
    std::string text;
    std::string symbol;
    const auto flush = [&] {
        const auto found = letters.find(symbol);
        // A pattern that matches no letter becomes '#', which makes any comparison with the
        // expected text fail.
        text += found == letters.end() ? '#' : found->second;
        symbol.clear();
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // A dash is 3 dits and a dot is 1, so anything over 2 dits counts as a dash.
        symbol += runs[i].endS - runs[i].startS > 2 * ditS ? '-' : '.';
        if (i + 1 == runs.size())
            break;
        const double gap = runs[i + 1].startS - runs[i].endS;
        // The thresholds fall between the nominal gaps: a letter gap of 3 is over 2, a word gap of
        // 7 is over 5, and only a pause over 10 dits becomes a line break.
        if (gap > 2 * ditS)
            flush();
        if (gap > 10 * ditS)
            text += '\n';
        else if (gap > 5 * ditS)
            text += ' ';
    }
    // Flushes the final letter, which no following gap closes.
    flush();
    return text;
}

// Turns off noise and sets rise time to zero so that key-down samples start and stop sharply and
// keyedRuns sees exact edges.
Options clean(double wpm)
{
    Options options;
    options.noise = false;
    options.riseS = 0;
    options.wpm = wpm;
    options.leadInS = 0.5;
    options.tailS = 0.5;
    return options;
}

struct LayoutCase
{
    const char *name;
    Layout layout;
    // The lines are given unspaced and in lower case; each case fixes how the generator spaces,
    // prefixes and separates them when keyed.
    std::string keyed; // what the keying reads back as
};

class LayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(LayoutTest, KeyingReadsBackAsTheLayout)
{
    Options options = clean(25);
    options.layout = GetParam().layout;
    options.lines = {"ON01TR 00 A0 7F 28 14 6E 70 78", "on02tr0102030405060708"};
    const Signal signal = generate(options);
    // 1.2 / WPM is the dit length in seconds; at 25 WPM this is 0.048 s.
    EXPECT_EQ(readBack(keyedRuns(signal, options.toneHz), 1.2 / options.wpm), GetParam().keyed);
    ASSERT_EQ(signal.truth.size(), 2u);
    EXPECT_EQ(signal.truth[0].text, "ON01TR 00 A0 7F 28 14 6E 70 78");
    // The truth text is upper case with the hex pairs spaced, whatever layout was keyed.
    EXPECT_EQ(signal.truth[1].text, "ON02TR 01 02 03 04 05 06 07 08");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    testing::Values(
        LayoutCase{"WordGapsAndPause",
                   {},
                   "ON01TR 00 A0 7F 28 14 6E 70 78\nON02TR 01 02 03 04 05 06 07 08"},
        LayoutCase{"RunTogether",
                   {false, false, "", Separator::LongPause, 2},
                   "ON01TR00A07F28146E7078\nON02TR0102030405060708"},
        LayoutCase{"IdentifierApartPairsTogether",
                   {false, true, "", Separator::LongPause, 2},
                   "ON01TR 00A07F28146E7078\nON02TR 0102030405060708"},
        LayoutCase{"PrefixAndBreak",
                   {true, true, "DE ON01TR", Separator::Break, 2},
                   "DE ON01TR ON01TR 00 A0 7F 28 14 6E 70 78 = DE ON01TR ON02TR 01 02 03 04 05 "
                   "06 07 08"},
        LayoutCase{"EndOfMessage",
                   {true, false, "", Separator::EndOfMessage, 2},
                   "ON01TR00 A0 7F 28 14 6E 70 78 + ON02TR01 02 03 04 05 06 07 08"}),
    [](const auto &row) { return std::string(row.param.name); });

struct TimingCase
{
    double wpm;
    double weight;
};

class TimingTest : public testing::TestWithParam<TimingCase>
{
};

// Every element and gap of "PARIS PARIS" has its length in dits: 1.2 / WPM seconds, the weight
// moving time from each gap to the element before it.
TEST_P(TimingTest, ElementsAndGapsLastWholeDits)
{
    const auto [wpm, weight] = GetParam();
    Options options = clean(wpm);
    options.content = Content::Traffic;
    options.weight = weight;
    options.lines = {"PARIS PARIS"};
    const Signal signal = generate(options);
    const auto runs = keyedRuns(signal, options.toneHz);

    const double dit = 1.2 / wpm;
    // Weight lengthens each element and shortens the gap after it by the same amount, so an
    // element and its gap still add up to whole dits. At 20 WPM with weight 1.5, dit = 0.06 s and
    // shift = 0.5 / 2.5 × 0.06 = 0.012 s, so a dit lasts 0.072 s and the gap after it 0.048 s.
    const double shift = (weight - 1) / (weight + 1) * dit;
    // One tone period of slack: a run ends at the last non-zero sample.
    const double slack = 1.0 / options.toneHz + 2 / options.sampleRate;
    // P .--.  A .-  R .-.  I ..  S ...
    const std::string word = ".--."
                             ".-"
                             ".-."
                             ".."
                             "...";
    const std::string elements = word + word;
    // Gaps within a word: 1 dit between the elements of a letter and 3 between letters. PARIS has
    // 14 elements, so it has 13 gaps.
    const std::vector<int> wordGaps{1, 1, 1, 3, 1, 3, 1, 1, 3, 1, 3, 1, 1};
    std::vector<int> gaps = wordGaps;
    // A 7-dit word gap joins the two words, giving 27 gaps for 28 elements.
    gaps.push_back(7);
    gaps.insert(gaps.end(), wordGaps.begin(), wordGaps.end());
    ASSERT_EQ(runs.size(), elements.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const double on = (elements[i] == '-' ? 3 : 1) * dit + shift;
        EXPECT_NEAR(runs[i].endS - runs[i].startS, on, slack) << "element " << i;
        if (i + 1 < runs.size()) {
            EXPECT_NEAR(runs[i + 1].startS - runs[i].endS, gaps[i] * dit - shift, slack)
                << "gap " << i;
        }
    }
    EXPECT_NEAR(signal.truth.at(0).startS, options.leadInS, slack);
    // The truth line runs from the end of the lead-in to the end of the last key-down sample.
    EXPECT_NEAR(signal.truth.at(0).endS, runs.back().endS, slack);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TimingTest,
                         testing::Values(TimingCase{5, 1}, TimingCase{12, 1}, TimingCase{20, 1},
                                         TimingCase{35, 1}, TimingCase{20, 1.5},
                                         TimingCase{20, 0.7}));

TEST(JitterTest, DitLengthsSpreadByTheGivenFraction)
{
    Options options = clean(20);
    options.jitter = 0.08;
    options.content = Content::Traffic;
    // Each E is a single dit, so the 400 runs sample the jitter on dits only.
    options.lines = {std::string(400, 'E')}; // 400 dits
    const auto runs = keyedRuns(generate(options), options.toneHz);
    ASSERT_EQ(runs.size(), 400u);
    double sum = 0;
    double squares = 0;
    for (const auto &run : runs) {
        const double dits = (run.endS - run.startS) / (1.2 / options.wpm);
        sum += dits;
        squares += dits * dits;
    }
    const double mean = sum / 400;
    EXPECT_NEAR(mean, 1.0, 0.02);
    // The standard deviation is taken as sqrt(E[x²] − mean²), in units of a dit.
    EXPECT_NEAR(std::sqrt(squares / 400 - mean * mean), 0.08, 0.015);
}

struct SnrCase
{
    double snrDb;
    double sampleRate;
};

class SnrTest : public testing::TestWithParam<SnrCase>
{
};

// Measures what the SNR promises: the key-down tone's power (from its complex amplitude) over
// the noise power in a 2,500 Hz band (from a periodogram of the lead-in).
TEST_P(SnrTest, ToneOverNoiseIn2500HzIsTheRequestedSnr)
{
    const auto [snrDb, rate] = GetParam();
    Options options;
    options.seed = 11;
    options.snrDb = snrDb;
    options.sampleRate = rate;
    // The 8 s lead-in gives a long stretch of noise only; the noise blocks below use at most 7 s
    // of it.
    options.leadInS = 8;
    options.lineCount = 2;
    const Signal signal = generate(options);
    // A second BeaconSignal with the same options supplies the mark times, which the test relies
    // on matching the samples generated above.
    BeaconSignal source(options);
    const auto &samples = signal.samples;

    // Tone: correlate over the inner parts of the marks.
    std::complex<double> sum;
    std::size_t count = 0;
    for (const Mark &mark : source.marks()) {
        // Skipping riseS at each end keeps the ramps out of the measurement, so only full-level
        // tone is correlated.
        const auto first = static_cast<std::size_t>((mark.startS + options.riseS) * rate);
        const auto last = static_cast<std::size_t>((mark.endS - options.riseS) * rate);
        sum += corvessa::test::dftBin(samples, options.toneHz, rate, first, last);
        count += last - first;
    }
    // The factor 2 / count turns the summed correlation into a peak amplitude, and A² / 2 is the
    // mean power of a sine of that amplitude.
    const double amplitude = 2 * std::abs(sum) / static_cast<double>(count);
    const double tonePower = amplitude * amplitude / 2;

    // Noise: one-sided periodogram bins from 500 to 3,000 Hz, averaged over 40 blocks of the
    // lead-in (some 4,000 bins in all: the estimate is good to about 0.1 dB).
    constexpr std::size_t Block = 2048;
    // At 48,000 Hz, bins are 23.4375 Hz wide: firstBin = lround(21.33) = 21 and bins =
    // lround(106.67) = 107.
    const double binHz = rate / Block;
    const auto firstBin = static_cast<std::size_t>(std::lround(500 / binHz));
    const auto bins = static_cast<std::size_t>(std::lround(2500 / binHz));
    const std::size_t blocks =
        std::min<std::size_t>(40, static_cast<std::size_t>(7 * rate) / Block);
    double noisePower = 0;
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t k = firstBin; k < firstBin + bins; ++k) {
            const std::complex<double> bin = corvessa::test::dftBin(
                std::span(samples).subspan(b * Block, Block), static_cast<double>(k) * binHz, rate);
            // This is the one-sided power in one bin; summing over the bins gives the noise power
            // in the band for one block.
            noisePower += 2 * std::norm(bin) / (Block * Block);
        }
    noisePower /= static_cast<double>(blocks);
    // Bins rounded to whole numbers: scale to exactly 2,500 Hz.
    noisePower *= 2500 / (static_cast<double>(bins) * binHz);

    EXPECT_NEAR(10 * std::log10(tonePower / noisePower), snrDb, 0.3);
    // Four noise sigmas above the tone's peak must still fit in [-1, 1].
    EXPECT_LE(amplitude + 4 * source.noiseSigma(), 1.0) << "tone and noise fit in full scale";
}

INSTANTIATE_TEST_SUITE_P(Levels, SnrTest,
                         testing::Values(SnrCase{20, 48000}, SnrCase{3, 8000}, SnrCase{-6, 22050},
                                         SnrCase{-9, 48000}));

struct ToneCase
{
    const char *name;
    double halfSpanHz;
    double hzPerS;
    double fadeDb;
};

class ToneTest : public testing::TestWithParam<ToneCase>
{
};

// Frequency (from the phase advance) and level of the key-down tone along the file follow the
// S-curve, the linear drift and the fading asked for.
TEST_P(ToneTest, FrequencyAndLevelFollowTheDriftAndFading)
{
    const auto &param = GetParam();
    Options options = clean(20);
    options.driftHalfSpanHz = param.halfSpanHz;
    options.driftHzPerS = param.hzPerS;
    options.fadeDepthDb = param.fadeDb;
    options.fadeRateHz = 0.15;
    options.lineCount = 2;
    const Signal signal = generate(options);
    BeaconSignal source(options);
    const double rate = options.sampleRate;
    const double duration = static_cast<double>(signal.samples.size()) / rate;

    double loudest = 0;
    double quietest = 1e9;
    for (const Mark &mark : source.marks()) {
        // At 20 WPM a dash lasts 0.18 s and a dit 0.06 s, so the 0.15 s cut keeps only dashes.
        if (mark.endS - mark.startS < 0.15)
            continue; // dashes only: enough cycles to measure
        // Instantaneous frequency from zero crossings in the middle of the dash.
        const auto first = static_cast<std::size_t>((mark.startS + 0.02) * rate);
        const auto last = static_cast<std::size_t>((mark.endS - 0.02) * rate);
        double firstCrossing = -1;
        double lastCrossing = 0;
        int crossings = 0;
        float peak = 0;
        for (std::size_t i = first; i < last; ++i) {
            peak = std::max(peak, std::abs(signal.samples[i]));
            if (signal.samples[i - 1] < 0 && signal.samples[i] >= 0) {
                const double at = static_cast<double>(i) / rate;
                if (firstCrossing < 0)
                    firstCrossing = at;
                else
                    ++crossings;
                lastCrossing = at;
            }
        }
        // Cycles are counted between the first and last upward crossings, so the first crossing
        // only sets the start time and is not counted.
        const double measured = crossings / (lastCrossing - firstCrossing);
        const double middle = (mark.startS + mark.endS) / 2;
        // x runs from -1 at the start of the file to +1 at its end; dividing by tanh(2.5) makes
        // the S-curve reach exactly ±halfSpanHz at the ends.
        const double x = 2 * middle / duration - 1;
        const double expected = options.toneHz +
                                param.halfSpanHz * std::tanh(2.5 * x) / std::tanh(2.5) +
                                param.hzPerS * (middle - duration / 2);
        // The tolerance is 8 Hz plus 0.1 Hz for every Hz/s of linear drift.
        EXPECT_NEAR(measured, expected, 8 + std::abs(param.hzPerS) * 0.1)
            << "at " << middle << " s";
        loudest = std::max(loudest, static_cast<double>(peak));
        quietest = std::min(quietest, static_cast<double>(peak));
    }
    // The spread between the loudest and quietest dash peaks, in dB, must match the fade depth to
    // within 0.7 dB.
    EXPECT_NEAR(20 * std::log10(loudest / quietest), param.fadeDb, 0.7);
}

INSTANTIATE_TEST_SUITE_P(Drifts, ToneTest,
                         testing::Values(ToneCase{"Steady", 0, 0, 0}, ToneCase{"SCurve", 300, 0, 0},
                                         ToneCase{"Linear", 0, 15, 0}, ToneCase{"Faded", 0, 0, 10},
                                         ToneCase{"All", -200, 5, 6}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(SeedTest, SameSeedSameAudioOtherSeedOtherLines)
{
    Options options;
    options.seed = 5;
    options.jitter = 0.05;
    const Signal first = generate(options);
    const Signal again = generate(options);
    EXPECT_EQ(first.samples, again.samples);
    ASSERT_EQ(first.truth.size(), 3u);

    // Block by block, after a rewind, the same samples come again.
    BeaconSignal source(options);
    std::vector<float> streamed;
    std::vector<float> block(1000);
    for (int pass = 0; pass < 2; ++pass) {
        streamed.clear();
        // read returns the number of samples filled in, and 0 once the signal is used up, which
        // ends the loop.
        while (const std::size_t n = source.read(block))
            streamed.insert(streamed.end(), block.begin(), block.begin() + static_cast<long>(n));
        EXPECT_EQ(streamed, first.samples) << "pass " << pass;
        // The second pass runs after rewind and must give the same samples again.
        source.rewind();
    }

    // The noise level does not change what is sent.
    Options quieter = options;
    quieter.snrDb = -3;
    const Signal noisy = generate(quieter);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(noisy.truth[i].text, first.truth[i].text);
        // The test requires start times to match exactly, not just within a tolerance.
        EXPECT_EQ(noisy.truth[i].startS, first.truth[i].startS);
    }

    Options other = options;
    other.seed = 6;
    // The lines are not set here, so only a different seed can make the first line's text differ.
    EXPECT_NE(generate(other).truth[0].text, first.truth[0].text);
}

TEST(ContentTest, NoiseOnlyAndTrafficHaveNoBeaconLine)
{
    Options noise;
    noise.content = Content::Noise;
    noise.durationS = 5;
    const Signal quiet = generate(noise);
    EXPECT_TRUE(quiet.truth.empty());
    // 5 s at the default rate, 48,000 samples per second, with no beacon lines.
    EXPECT_EQ(quiet.samples.size(), 5u * 48000u);

    Options traffic;
    traffic.content = Content::Traffic;
    traffic.durationS = 120;
    const Signal text = generate(traffic);
    ASSERT_FALSE(text.truth.empty());
    EXPECT_NEAR(static_cast<double>(text.samples.size()) / 48000, 120, 30);
    for (const auto &line : text.truth)
        EXPECT_EQ(line.text.find("ON0"), std::string::npos) << line.text;
}

} // namespace
} // namespace siggen
