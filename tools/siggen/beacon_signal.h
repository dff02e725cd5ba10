#pragma once

#include "tools/siggen/random.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// Synthetic Morse beacon audio with known truth, for tests and benchmarks: keyed tone with
// drift, fading, timing jitter and keying weight, in white Gaussian noise of a chosen SNR.
namespace siggen {

/// What goes between two beacon lines.
enum class Separator
{
    LongPause,   ///< silence of Layout::pauseS
    Break,       ///< BT ("=") between word gaps
    EndOfMessage ///< AR ("+") between word gaps
};

/// How a beacon line is keyed.
struct Layout
{
    bool pairGaps = true;      ///< word gaps between the byte pairs, else letter gaps only
    bool identifierGap = true; ///< word gap after the identifier, else a letter gap
    std::string prefix;        ///< sent before every line with a word gap, e.g. "DE ON01TR"
    Separator separator = Separator::LongPause;
    double pauseS = 2.0; ///< silence between lines with Separator::LongPause, seconds
};

enum class Content
{
    Beacon,  ///< beacon lines: Options::lines, or Options::lineCount random ones
    Traffic, ///< ordinary Morse text: Options::lines, or random traffic filling durationS
    Noise    ///< noise only, durationS long
};

/// A keyed interval of the tone, seconds from the first sample.
struct Mark
{
    double startS = 0;
    double endS = 0;
};

struct Options
{
    unsigned long long seed = 1;
    double sampleRate = 48000; ///< Hz
    Content content = Content::Beacon;
    std::vector<std::string> lines; ///< texts to send; empty: random ones
    int lineCount = 3;              ///< random beacon lines when `lines` is empty
    double durationS = 60;          ///< length of random traffic and of noise only, seconds
    Layout layout;

    double snrDb = 20;    ///< key-down carrier over noise in 2,500 Hz; see noiseSigma()
    bool noise = true;    ///< false: no noise at all (snrDb still sets the tone level)
    double amplitude = 0; ///< tone amplitude; 0 picks one that keeps tone + noise in +-1
    double wpm = 20;      ///< PARIS: a dit lasts 1.2 / wpm seconds
    double gapWpm = 0;    ///< wide spacing: letter and word gaps as at this lower speed; 0: as wpm
    double toneHz = 1000;
    double driftHalfSpanHz = 0; ///< S-curve: tone - span to tone + span, tanh-shaped, over the file
    double driftHzPerS = 0;     ///< linear drift, zero at the middle of the file
    double fadeDepthDb = 0;     ///< sinusoidal fading from 0 dB down to -depth
    double fadeRateHz = 0;      ///< fading cycles per second
    /// Brief deep nulls of the tone (a tumbling satellite's antenna pattern): nullDepthDb down for
    /// nullMinS to nullMaxS, one starting every nullEveryMinS to nullEveryMaxS. 0 dB: none.
    double nullDepthDb = 0;
    double nullMinS = 0.04;
    double nullMaxS = 0.1;
    double nullEveryMinS = 0.4;
    double nullEveryMaxS = 1;
    /// Dropouts: digital zero, no tone and no noise (a recorder's or sound card's underrun),
    /// dropoutMinS to dropoutMaxS long, one starting every dropoutEveryMinS to dropoutEveryMaxS.
    /// dropoutMaxS 0: none. `dropouts` adds some at given times.
    double dropoutMinS = 0.03;
    double dropoutMaxS = 0;
    double dropoutEveryMinS = 1;
    double dropoutEveryMaxS = 3;
    std::vector<Mark> dropouts;
    double jitter = 0;    ///< standard deviation of element lengths, fraction of each
    double weight = 1;    ///< ratio of a dit's on time to the following off time
    double riseS = 0.005; ///< raised-cosine rise and fall time, seconds
    double leadInS = 1;   ///< silence (noise) before the first element, seconds
    double tailS = 1;     ///< silence (noise) after the last element, seconds
};

/// One line sent, as the truth a decoder is judged against.
struct TruthLine
{
    std::string text;  ///< beacon lines in canonical form "ON01TR 00 A0 7F 28 14 6E 70 78"
    double startS = 0; ///< start of the line's first element, seconds from the first sample
    double endS = 0;   ///< end of its last element, seconds
    double toneHz = 0; ///< tone in the middle of the line
};

/// A generated signal, produced block by block so hours of audio need no memory.
class BeaconSignal
{
public:
    explicit BeaconSignal(const Options &options);

    /// Writes the next samples into `out`; returns how many (fewer only at the end).
    std::size_t read(std::span<float> out);
    /// Back to the first sample; the same samples follow again.
    void rewind();

    const std::vector<TruthLine> &truth() const { return m_truth; }
    const std::vector<Mark> &marks() const { return m_marks; }
    double sampleRate() const { return m_options.sampleRate; }
    std::size_t totalSamples() const { return m_total; }
    double durationS() const { return static_cast<double>(m_total) / m_options.sampleRate; }
    /// Tone amplitude (key down, not faded) and noise standard deviation per sample.
    double toneAmplitude() const { return m_amplitude; }
    double noiseSigma() const { return m_sigma; }
    /// Instantaneous tone at a time, Hz.
    double toneAt(double timeS) const;

private:
    double envelope(double timeS);
    double fadeGain(double timeS) const;
    // Gain of the nulls at a time: 1 outside them.
    double nullGain(double timeS) const;
    bool inDropout(double timeS) const;

    Options m_options;
    std::vector<Mark> m_marks;
    std::vector<Mark> m_nulls;    // in time order
    std::vector<Mark> m_dropouts; // in time order
    std::vector<TruthLine> m_truth;
    std::size_t m_total = 0;
    double m_amplitude = 0;
    double m_sigma = 0;
    double m_fadePhase = 0;
    double m_nullGain = 1;

    Random m_noiseStart;

    /// Streaming state.
    std::size_t m_position = 0;
    std::size_t m_markCursor = 0;
    std::size_t m_nullCursor = 0;
    std::size_t m_dropoutCursor = 0;
    double m_phase = 0;
    Random m_noise;
};

/// The whole signal at once, with its truth.
struct Signal
{
    double sampleRate = 0;
    std::vector<float> samples;
    std::vector<TruthLine> truth;
};
Signal generate(const Options &options);

/// Noise standard deviation per sample for a tone of `amplitude` at `snrDb` (2,500 Hz noise
/// bandwidth) and sample rate `sampleRate`.
double noiseSigmaFor(double amplitude, double snrDb, double sampleRate);

} // namespace siggen
