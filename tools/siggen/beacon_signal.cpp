/*
 * Synthesizes a Morse-keyed tone as float samples, with optional noise, fading and frequency
 * drift, and records for each line sent its canonical text, its start and end, and its tone. The
 * constructor uses a Keyer to lay out every keyed interval (mark) up front, from given or random
 * beacon or traffic lines joined by the layout's separators, and it fixes the total sample count.
 * read then renders samples on demand, walking the marks with a cursor and carrying phase and
 * noise state from one call to the next. rewind resets that state so that the same samples come
 * again. generate renders the whole signal in one read.
 */
#include "tools/siggen/beacon_signal.h"

#include "decoder/beacon_line.h"
#include "tools/siggen/morse_code.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace siggen {
namespace {

// Independent random streams per purpose, so that changing the SNR keeps the same lines and
// timing, and changing the jitter keeps the same lines.
enum Stream : unsigned long long
{
    // Added to the scaled seed, these offsets give each purpose its own stream from one seed.
    ContentStream = 0x1000,
    TimingStream = 0x2000,
    NoiseStream = 0x3000,
    FadeStream = 0x4000
};

Random streamFor(unsigned long long seed, Stream stream)
{
    return Random(seed * 0x2545F4914F6CDD1Dull + stream);
}

// Raised-cosine step: 0 before 0, 1 after 1.
double riseCurve(double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // A half cosine between the clamps; e.g. x = 0.5 gives 0.5.
    return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

// Lays out keyed intervals from a time origin in units of a dit.
class Keyer
{
public:
    // One dit is 1.2 / wpm seconds, e.g. 0.048 s at 25 wpm. A weight w moves each mark up and each
    // space down by (w-1)/(w+1) dits: w = 1 changes nothing, and w = 3 turns a dit into 1.5 dits
    // and a one-dit space into 0.5.
    Keyer(const Options &options, double startS)
        : m_unit(1.2 / options.wpm), m_weightShift((options.weight - 1) / (options.weight + 1)),
          m_jitter(options.jitter), m_random(streamFor(options.seed, TimingStream)), m_time(startS)
    {
    }

    double time() const { return m_time; }
    // Silence of a fixed time, seconds (no weight, no jitter).
    void pause(double seconds) { m_time += seconds; }

    // Keys the symbols (see morseSymbols), each character followed by a letter gap and each
    // empty entry widening that to a word gap. Returns the start of the first element.
    double send(const std::vector<std::string> &symbols, std::vector<Mark> &marks)
    {
        // Stays -1 if nothing is keyed, e.g. when every entry is empty.
        double first = -1;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            const auto &symbol = symbols[i];
            // An empty entry keys nothing; its only effect is the 7-dit gap after the character
            // before it.
            if (symbol.empty())
                continue;
            for (std::size_t e = 0; e < symbol.size(); ++e) {
                const double start = m_time;
                m_time += length(symbol[e] == '-' ? 3 : 1, +1);
                marks.push_back({start, m_time});
                if (first < 0)
                    first = start;
                // The one-dit space falls only between a character's elements, not after its last
                // one.
                if (e + 1 < symbol.size())
                    m_time += length(1, -1);
            }
            const bool last = i + 1 == symbols.size();
            const bool wordFollows = !last && symbols[i + 1].empty();
            // No gap follows the last character, so the next send, gap or pause starts right at
            // its end.
            if (!last)
                m_time += length(wordFollows ? 7 : 3, -1);
        }
        return first;
    }

    // Gap after the last character before more is sent, in dits.
    void gap(int units) { m_time += length(units, -1); }

private:
    // A mark (+1) is lengthened and a space (-1) shortened by the weight, then jittered.
    double length(int units, int sign)
    {
        double dits = units + sign * m_weightShift;
        if (m_jitter > 0)
            dits *= 1 + m_jitter * m_random.gaussian();
        // The floor of 0.1 dit keeps heavy weight or strongly negative jitter from giving a zero
        // or negative length.
        return std::max(dits, 0.1) * m_unit;
    }

    double m_unit;
    double m_weightShift;
    double m_jitter;
    Random m_random;
    double m_time;
};

// The text as keyed: blanks (word gaps) where the layout has them.
std::string keyedBeaconText(const std::string &line, const Layout &layout)
{
    const std::string compact = corvessa::compactLine(line);
    // A line that is not of the full beacon length is keyed as given.
    if (compact.size() != corvessa::BeaconLineLength)
        return line;
    std::string text = compact.substr(0, corvessa::BeaconIdentifierLength);
    for (std::size_t i = corvessa::BeaconIdentifierLength; i < corvessa::BeaconLineLength; i += 2) {
        // identifierGap decides the blank after the identifier, and pairGaps the blanks between
        // later byte pairs; with both off, the pairs run straight on from the identifier.
        if (i == corvessa::BeaconIdentifierLength ? layout.identifierGap : layout.pairGaps)
            text += ' ';
        text += compact.substr(i, 2);
    }
    return text;
}

} // namespace

// Sets the tone power (A squared over 2) against the noise power in 2500 Hz given by snrDb, then
// spreads that noise as white noise over the whole band up to half the sample rate. E.g. A = 1, 20
// dB, 8000 Hz: 0.5 / 100 = 0.005, times 4000 / 2500 gives 0.008, so sigma is about 0.0894.
double noiseSigmaFor(double amplitude, double snrDb, double sampleRate)
{
    const double tonePower = amplitude * amplitude / 2;
    const double noiseIn2500 = tonePower / std::pow(10.0, snrDb / 10);
    return std::sqrt(noiseIn2500 * (sampleRate / 2) / 2500);
}

BeaconSignal::BeaconSignal(const Options &options)
    : m_options(options), m_noiseStart(streamFor(options.seed, NoiseStream)), m_noise(m_noiseStart)
{
    // Keying begins after the lead-in.
    Keyer keyer(options, options.leadInS);
    // Nothing precedes the first line. Later lines are divided either by a plain pause or by a
    // keyed "=" or "+" with word gaps on both sides.
    const auto separate = [&](std::size_t index) {
        if (index == 0)
            return;
        switch (options.layout.separator) {
        case Separator::LongPause:
            keyer.pause(options.layout.pauseS);
            break;
        case Separator::Break:
        case Separator::EndOfMessage:
            keyer.gap(7);
            keyer.send(morseSymbols(options.layout.separator == Separator::Break ? "=" : "+"),
                       m_marks);
            keyer.gap(7);
            break;
        }
    };

    std::vector<std::string> lines = options.lines;
    Random content = streamFor(options.seed, ContentStream);
    // Random beacon lines are drawn only when no lines were given; the loop below draws random
    // traffic when the list is still empty.
    if (lines.empty() && options.content == Content::Beacon)
        for (int i = 0; i < options.lineCount; ++i)
            lines.push_back(randomBeaconLine(content));

    double endS = options.leadInS;
    if (options.content == Content::Noise) {
        endS = options.durationS;
    } else {
        const bool randomTrafficLines = lines.empty();
        // With random traffic, a new line is drawn while keying has not reached durationS - tailS;
        // the test comes before each line, so the last one may run past that point.
        for (std::size_t i = 0;
             randomTrafficLines ? keyer.time() < options.durationS - options.tailS
                                : i < lines.size();
             ++i) {
            if (randomTrafficLines)
                lines.push_back(randomTraffic(content, 1).front());
            separate(i);
            const std::string &line = lines[i];
            if (options.content == Content::Beacon && !options.layout.prefix.empty()) {
                keyer.send(morseSymbols(options.layout.prefix), m_marks);
                keyer.gap(7);
            }
            const std::string keyed =
                options.content == Content::Beacon ? keyedBeaconText(line, options.layout) : line;
            const double start = keyer.send(morseSymbols(keyed), m_marks);
            // A line with nothing to key gets no truth entry.
            if (start < 0)
                continue;
            m_truth.push_back(
                {options.content == Content::Beacon ? corvessa::canonicalBeaconLine(line) : line,
                 start, m_marks.back().endS, 0});
        }
        // The signal ends tailS after the last mark, or after the lead-in when nothing was keyed.
        endS = (m_marks.empty() ? options.leadInS : m_marks.back().endS) + options.tailS;
    }
    // E.g. an end at 3.2 s at 8000 Hz gives 25,600 samples; a negative end gives none.
    m_total = static_cast<std::size_t>(std::ceil(std::max(endS, 0.0) * options.sampleRate));
    // Each line's tone is taken at the middle of its keying.
    for (auto &line : m_truth)
        line.toneHz = toneAt((line.startS + line.endS) / 2);

    m_amplitude =
        options.amplitude > 0
            ? options.amplitude
            : (options.noise ? 0.9 / (1 + 4.5 * noiseSigmaFor(1, options.snrDb, options.sampleRate))
                             : 0.5);
    m_sigma = options.noise ? noiseSigmaFor(m_amplitude, options.snrDb, options.sampleRate) : 0;
    // A random starting phase for the fade cycle.
    m_fadePhase = 2 * std::numbers::pi * streamFor(options.seed, FadeStream).uniform();
}

double BeaconSignal::toneAt(double timeS) const
{
    const double duration = durationS();
    double tone = m_options.toneHz;
    if (duration <= 0)
        return tone;
    // x is -1 at the start, 0 in the middle and 1 at the end; dividing by tanh(2.5) makes the
    // curve reach exactly plus or minus driftHalfSpanHz at the ends.
    const double x = 2 * timeS / duration - 1; // -1 to 1 over the file
    if (m_options.driftHalfSpanHz != 0) {
        constexpr double Steepness = 2.5;
        tone += m_options.driftHalfSpanHz * std::tanh(Steepness * x) / std::tanh(Steepness);
    }
    // The linear drift is zero in the middle of the file.
    tone += m_options.driftHzPerS * (timeS - duration / 2);
    return tone;
}

double BeaconSignal::fadeGain(double timeS) const
{
    if (m_options.fadeDepthDb <= 0)
        return 1;
    // The attenuation swings between 0 dB and -fadeDepthDb at fadeRateHz; e.g. at the trough of a
    // 20 dB fade the gain is 0.1.
    const double db =
        -m_options.fadeDepthDb * 0.5 *
        (1 - std::cos(2 * std::numbers::pi * m_options.fadeRateHz * timeS + m_fadePhase));
    return std::pow(10.0, db / 20);
}

double BeaconSignal::envelope(double timeS)
{
    const double rise = std::max(m_options.riseS, 0.0);
    // Marks that have ended, plus half a rise, are passed for good, so times must rise from call
    // to call, as read gives them, until rewind.
    while (m_markCursor < m_marks.size() && m_marks[m_markCursor].endS + rise / 2 <= timeS)
        ++m_markCursor;
    const auto contribution = [&](const Mark &mark) {
        if (rise <= 0)
            return timeS >= mark.startS && timeS < mark.endS ? 1.0 : 0.0;
        // Each edge is a raised cosine centred on the mark boundary and spread over half the rise
        // on each side; at a mark's start the level is 0.5.
        return riseCurve((timeS - mark.startS) / rise + 0.5) *
               riseCurve((mark.endS - timeS) / rise + 0.5);
    };
    double level = 0;
    // Only the current mark and the next are looked at; where their ramps overlap, the larger
    // level wins.
    for (std::size_t k = m_markCursor; k < std::min(m_markCursor + 2, m_marks.size()); ++k)
        level = std::max(level, contribution(m_marks[k]));
    return level;
}

std::size_t BeaconSignal::read(std::span<float> out)
{
    // Clamped to what is left, so the result is 0 once the end is reached, which ends the callers'
    // read loops.
    const std::size_t count = std::min(out.size(), m_total - m_position);
    const double rate = m_options.sampleRate;
    const bool drifting = m_options.driftHalfSpanHz != 0 || m_options.driftHzPerS != 0;
    const double fixedStep = 2 * std::numbers::pi * m_options.toneHz / rate;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(m_position + i) / rate;
        double value = 0;
        const double level = envelope(t);
        if (level > 0)
            value = m_amplitude * level * fadeGain(t) * std::sin(m_phase);
        // The phase moves on after each sample, so sample 0 starts at sin(0); with drift, the step
        // follows toneAt at every sample.
        m_phase += drifting ? 2 * std::numbers::pi * toneAt(t) / rate : fixedStep;
        if (m_phase > 2 * std::numbers::pi)
            m_phase -= 2 * std::numbers::pi;
        // Noise is added in silences too, and it is drawn from a generator kept across reads.
        if (m_sigma > 0)
            value += m_sigma * m_noise.gaussian();
        out[i] = static_cast<float>(value);
    }
    m_position += count;
    return count;
}

void BeaconSignal::rewind()
{
    m_position = 0;
    m_markCursor = 0;
    m_phase = 0;
    // Restoring the saved start of the noise generator makes a rewound read repeat the same noise.
    m_noise = m_noiseStart;
}

Signal generate(const Options &options)
{
    BeaconSignal source(options);
    // One read of totalSamples fills the whole vector.
    Signal signal{source.sampleRate(), std::vector<float>(source.totalSamples()), source.truth()};
    source.read(signal.samples);
    return signal;
}

} // namespace siggen
