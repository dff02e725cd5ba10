#include "cw/cw_decoder.h"

#include "cw/beacon_search.h"
#include "cw/decimator.h"
#include "cw/keying_likelihood.h"
#include "cw/morse_reader.h"
#include "cw/speed_estimator.h"
#include "cw/tone_tracker.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

namespace cw {
namespace {

using Complex = std::complex<double>;

constexpr double BasebandRate = 1000;     // Hz, nominal, after integrate-and-dump
constexpr double ReferenceOffsetHz = 100; // noise references either side of the tone
constexpr double NoiseTimeS = 4;          // averaging of the noise level
constexpr double LookaheadS = 0.3;        // timing is measured this far ahead of the search
constexpr double LongestWaitS = 6;        // for a first speed estimate, at most
constexpr double ShortWindowS = 0.03;     // window of the speed measurement, below any dit
constexpr double SlowestWpm = 10;
constexpr double FastestWpm = 35;
constexpr double DefaultWpm = 20;
constexpr std::size_t BasebandHistory = 16384; // samples at the baseband rate
constexpr std::size_t GridHistory = 4096;      // grid steps
constexpr double TextLevel = 10; // per-dit SNR (power ratio) below which no text is read
constexpr std::int64_t TextHoldSteps = 2200; // text waits this long for a beacon that may cover it
constexpr std::int64_t TextPauseSteps = 56;  // a pause of 14 dits ends a text event

double wpmOf(double ditS)
{
    return 1.2 / ditS;
}

} // namespace

struct Decoder::Impl
{
    Impl(double sampleRate, Hints hints);

    void feedSample(float sample);
    void wideSample();
    void analyseFrame();
    void mixUpTo(std::int64_t end, double fromHz, double toHz, std::int64_t fromAt,
                 std::int64_t toAt);
    void basebandSample(Complex signal, Complex below, Complex above);
    void runGrid();
    void gridPoint(const KeyingLikelihood::Window &window);
    void collect(bool flushText);
    void emitText(std::int64_t before, bool flush);
    double timeOfBaseband(double index) const;
    double speedRange(double wpm) const { return 1.2 / wpm * m_basebandRate; }
    void applyHints();

    double m_sampleRate;
    Hints m_hints;
    Decimator m_decimator;
    double m_wideRate;
    ToneTracker m_tracker;

    // Decimated real samples, kept until mixed.
    std::vector<float> m_wide;
    std::int64_t m_wideCount = 0;
    std::int64_t m_nextFrame = 0; // first sample of the next spectrum
    std::int64_t m_frames = 0;
    std::vector<float> m_frame;
    std::int64_t m_mixed = 0;     // wide samples mixed so far
    std::int64_t m_anchorAt = -1; // centre of the last spectrum whose tone is settled
    double m_anchorHz = 0;

    // Mixing to baseband at the tone and at the two noise references.
    int m_dump = 1; // wide samples per baseband sample
    double m_basebandRate;
    double m_phase = 0;
    Complex m_sum[3];
    int m_dumpCount = 0;
    double m_dumpHz = 0;
    Complex m_rotor{1, 0};
    Complex m_rotorStep{1, 0};
    Complex m_shift{1, 0};
    Complex m_shiftStep{1, 0};

    // Running sums of baseband samples; a window's sum is a difference of two.
    std::vector<Complex> m_prefix[3];
    std::vector<float> m_toneAt;           // tone mixed down, per baseband sample
    std::vector<std::int64_t> m_zeroCount; // running count of samples of digital zero
    std::int64_t m_baseband = 0;
    double m_noise = 0; // per baseband sample, complex variance
    bool m_noiseKnown = false;
    bool m_flushing = false;

    // Speed from hard decisions over a short window.
    SpeedEstimator m_speed;
    int m_shortWindow = 30;
    std::vector<float> m_shortLevels;
    std::size_t m_shortNext = 0;
    double m_shortThreshold = 8;
    bool m_down = false;
    int m_debounce = 0;
    std::int64_t m_markStart = -1;
    std::int64_t m_previousMarkStart = -1;

    // The grid of quarter-dit windows.
    double m_dit;        // baseband samples, used by the grid
    double m_gridAt = 0; // start of the next grid window, baseband samples
    std::int64_t m_gridCount = 0;
    KeyingLikelihood m_likelihood;
    struct GridTime
    {
        double timeS;
        double toneHz;
        double wpm;
    };
    std::vector<GridTime> m_gridTimes;
    std::int64_t m_llrCount = 0;
    std::int64_t m_emittedUntil = -1; // grid step where the last reported line ended

    BeaconSearch m_search;
    MorseReader m_text;
    std::vector<TextCharacter> m_pendingText;
    std::vector<Event> m_events;

    double m_power = 0; // input mean square
};

Decoder::Impl::Impl(double sampleRate, Hints hints)
    : m_sampleRate(sampleRate), m_hints(hints), m_decimator(sampleRate),
      m_wideRate(m_decimator.outputRate()), m_tracker(m_wideRate, hints.toneHz), m_speed(1, 2)
{
    m_dump = std::max(1, static_cast<int>(std::lround(m_wideRate / BasebandRate)));
    m_basebandRate = m_wideRate / m_dump;
    const auto size = static_cast<std::size_t>(m_tracker.frameSize());
    std::size_t wide = 1;
    while (wide < 4 * size)
        wide *= 2;
    m_wide.assign(wide, 0.0f);
    m_frame.resize(size);
    for (auto &prefix : m_prefix)
        prefix.assign(BasebandHistory, Complex{});
    m_toneAt.assign(BasebandHistory, 0.0f);
    m_zeroCount.assign(BasebandHistory, 0);
    m_shortWindow = std::max(4, static_cast<int>(std::lround(ShortWindowS * m_basebandRate)));
    m_shortLevels.assign(256, 0.0f);
    m_gridTimes.resize(GridHistory);
    m_dit = speedRange(hints.wpm > 0 ? hints.wpm : DefaultWpm);
    applyHints();
}

void Decoder::Impl::applyHints()
{
    if (m_hints.wpm > 0)
        m_speed.setRange(speedRange(m_hints.wpm * 1.15), speedRange(m_hints.wpm / 1.15));
    else
        m_speed.setRange(speedRange(FastestWpm * 1.05), speedRange(SlowestWpm / 1.05));
    m_tracker.setHint(m_hints.toneHz);
}

double Decoder::Impl::timeOfBaseband(double index) const
{
    const double wide = index * m_dump;
    return ((wide + 1) * m_decimator.factor() - 1 - m_decimator.delay()) / m_sampleRate;
}

void Decoder::Impl::feedSample(float sample)
{
    m_power += (static_cast<double>(sample) * static_cast<double>(sample) - m_power) *
               (1.0 / (0.5 * m_sampleRate));
    float wide = 0;
    if (!m_decimator.push(sample, wide))
        return;
    m_wide[static_cast<std::size_t>(m_wideCount) & (m_wide.size() - 1)] = wide;
    ++m_wideCount;
    wideSample();
}

void Decoder::Impl::wideSample()
{
    const std::int64_t size = m_tracker.frameSize();
    if (m_wideCount < m_nextFrame + size)
        return;
    analyseFrame();
}

void Decoder::Impl::analyseFrame()
{
    const std::int64_t size = m_tracker.frameSize();
    const std::int64_t hop = m_tracker.hop();
    for (std::int64_t i = 0; i < size; ++i)
        m_frame[static_cast<std::size_t>(i)] =
            m_wide[static_cast<std::size_t>(m_nextFrame + i) & (m_wide.size() - 1)];
    m_tracker.analyse(m_frame.data());
    ++m_frames;
    m_nextFrame += hop;
    // The tone two spectra back, seen from the newest one: the tracker has looked ahead.
    const std::int64_t centre = m_nextFrame - hop + size / 2;
    const std::int64_t at = centre - 2 * hop;
    if (at < 0)
        return;
    const double dt = 2.0 * static_cast<double>(hop) / m_wideRate;
    const double hz = m_tracker.tone() - m_tracker.rate() * dt;
    if (m_anchorAt < 0) {
        m_anchorAt = 0;
        m_anchorHz = hz;
    }
    mixUpTo(at, m_anchorHz, hz, m_anchorAt, at);
    m_anchorAt = at;
    m_anchorHz = hz;
}

void Decoder::Impl::mixUpTo(std::int64_t end, double fromHz, double toHz, std::int64_t fromAt,
                            std::int64_t toAt)
{
    const double span = static_cast<double>(std::max<std::int64_t>(1, toAt - fromAt));
    const double step = 2 * std::numbers::pi / m_wideRate;
    for (; m_mixed < end; ++m_mixed) {
        if (m_dumpCount == 0) {
            // The tone is held for one dump: linear between the settled spectra. The rotors
            // start each dump from exact phases, so no rounding piles up.
            const double f = static_cast<double>(m_mixed - fromAt) / span;
            m_dumpHz = fromHz + (toHz - fromHz) * std::clamp(f, 0.0, 1.0);
            m_rotor = std::polar(1.0, -m_phase);
            m_rotorStep = std::polar(1.0, -step * m_dumpHz);
            m_shift =
                std::polar(1.0, std::fmod(static_cast<double>(m_mixed) * step * ReferenceOffsetHz,
                                          2 * std::numbers::pi));
            m_shiftStep = std::polar(1.0, step * ReferenceOffsetHz);
            m_phase = std::fmod(m_phase + step * m_dumpHz * m_dump, 2 * std::numbers::pi);
        }
        const auto x =
            static_cast<double>(m_wide[static_cast<std::size_t>(m_mixed) & (m_wide.size() - 1)]);
        const Complex mixed = x * m_rotor;
        m_sum[0] += mixed;
        // References: the same product shifted by +-offset.
        const Complex shifted = mixed * m_shift;
        m_sum[1] += shifted;
        m_sum[2] += mixed * std::conj(m_shift);
        m_rotor *= m_rotorStep;
        m_shift *= m_shiftStep;
        if (++m_dumpCount == m_dump) {
            m_dumpCount = 0;
            basebandSample(m_sum[0], m_sum[1], m_sum[2]);
            m_sum[0] = m_sum[1] = m_sum[2] = Complex{};
        }
    }
}

void Decoder::Impl::basebandSample(Complex signal, Complex below, Complex above)
{
    const auto slot = [](std::int64_t n) {
        return static_cast<std::size_t>(n) & (BasebandHistory - 1);
    };
    const std::int64_t n = m_baseband;
    const Complex previous[3] = {m_prefix[0][slot(n - 1)], m_prefix[1][slot(n - 1)],
                                 m_prefix[2][slot(n - 1)]};
    m_prefix[0][slot(n)] = previous[0] + signal;
    m_prefix[1][slot(n)] = previous[1] + below;
    m_prefix[2][slot(n)] = previous[2] + above;
    m_toneAt[slot(n)] = static_cast<float>(m_dumpHz);
    // Digital zero mixes to exactly zero, an underrun's gap in the sound.
    const bool zero = signal == Complex{} && below == Complex{} && above == Complex{};
    m_zeroCount[slot(n)] = m_zeroCount[slot(n - 1)] + (zero ? 1 : 0);
    ++m_baseband;

    const auto window = [&](int channel, std::int64_t end, int length) {
        return std::norm(m_prefix[static_cast<std::size_t>(channel)][slot(end)] -
                         m_prefix[static_cast<std::size_t>(channel)][slot(end - length)]);
    };
    // Noise: the references through a dit-long window, which rejects the tone's sidebands.
    const int dit = static_cast<int>(std::lround(m_dit));
    if (n > dit && !m_flushing) {
        const double noise = (window(1, n, dit) + window(2, n, dit)) / (2.0 * dit);
        if (!m_noiseKnown) {
            m_noise = noise;
            m_noiseKnown = true;
        }
        m_noise += (noise - m_noise) / (NoiseTimeS * m_basebandRate);
    }
    if (!m_noiseKnown || !(m_noise > 0))
        return;

    // Speed: hard decisions on a short window, thresholds from its own level.
    if (n > m_shortWindow) {
        const double x = window(0, n, m_shortWindow) / (m_noise * m_shortWindow);
        if (n % 8 == 0) {
            m_shortLevels[m_shortNext] = static_cast<float>(x);
            m_shortNext = (m_shortNext + 1) % m_shortLevels.size();
            if (m_shortNext % 32 == 0) {
                std::vector<float> sorted(m_shortLevels);
                auto q = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() * 8 / 10);
                std::nth_element(sorted.begin(), q, sorted.end());
                m_shortThreshold = std::max(8.0, (static_cast<double>(*q) - 1.0) / 4.0 + 1.0);
            }
        }
        const bool down = x > m_shortThreshold;
        if (down != m_down) {
            if (++m_debounce >= 5) {
                const std::int64_t edge = n - m_debounce;
                m_debounce = 0;
                m_down = down;
                if (down) {
                    m_markStart = edge;
                } else if (m_markStart >= 0) {
                    const auto length = static_cast<double>(edge - m_markStart);
                    const double period =
                        m_previousMarkStart >= 0
                            ? static_cast<double>(m_markStart - m_previousMarkStart)
                            : 0.0;
                    m_speed.addMark(length, period);
                    m_previousMarkStart = m_markStart;
                }
            }
        } else {
            m_debounce = 0;
        }
    }
    runGrid();
}

void Decoder::Impl::runGrid()
{
    const std::int64_t newest = m_baseband - 1;
    for (;;) {
        const double lag =
            (m_speed.ready() || m_flushing ? LookaheadS : LongestWaitS) * m_basebandRate;
        if (m_speed.ready()) {
            const double estimate = m_speed.dit();
            // Big change (a new station, or the first estimate): start again from what is kept.
            if (std::abs(estimate / m_dit - 1) > 0.15) {
                m_dit = estimate;
                const double keep = static_cast<double>(BasebandHistory) - 4 * m_dit - 64;
                double restart = std::max(m_gridAt - LongestWaitS * m_basebandRate,
                                          static_cast<double>(newest) - keep);
                if (m_emittedUntil >= 0) {
                    const double emittedAt =
                        m_gridTimes[static_cast<std::size_t>(m_emittedUntil) % GridHistory].timeS;
                    // Back to baseband samples through the time map.
                    const double back = (emittedAt * m_sampleRate + 1 + m_decimator.delay()) /
                                            m_decimator.factor() -
                                        1;
                    restart = std::max(restart, back / m_dump);
                }
                m_gridAt = std::max(restart, 0.0);
                m_likelihood.restart();
                m_search.restart(m_gridCount);
                m_llrCount = m_gridCount;
                m_text.restart(m_gridCount);
                std::erase_if(m_pendingText, [&](const TextCharacter &c) {
                    return m_gridTimes[static_cast<std::size_t>(c.last) % GridHistory].timeS >=
                           timeOfBaseband(m_gridAt);
                });
            } else {
                m_dit += (estimate - m_dit) * 0.1;
            }
        }
        const int dit = static_cast<int>(std::lround(m_dit));
        const auto start = static_cast<std::int64_t>(std::lround(m_gridAt));
        const std::int64_t end = start + dit - 1;
        if (start < dit) {
            m_gridAt = dit; // the first window needs the running sum before it
            continue;
        }
        if (static_cast<double>(newest - end) < lag)
            break;
        const auto slot = [](std::int64_t k) {
            return static_cast<std::size_t>(k) & (BasebandHistory - 1);
        };
        const auto power = [&](int channel) {
            const auto &prefix = m_prefix[static_cast<std::size_t>(channel)];
            return std::norm(prefix[slot(end)] - prefix[slot(start - 1)]) / (m_noise * dit);
        };
        const auto zeros =
            static_cast<double>(m_zeroCount[slot(end)] - m_zeroCount[slot(start - 1)]);
        gridPoint({power(0), 1 - zeros / dit, static_cast<double>(start)});
        m_gridAt += m_dit / 4;
    }
}

void Decoder::Impl::gridPoint(const KeyingLikelihood::Window &window)
{
    ++m_gridCount;
    const auto &ratios = m_likelihood.push(window, m_dit / 4 / m_basebandRate);
    if (ratios.empty())
        return;
    for (const auto &ratio : ratios) {
        m_gridTimes[static_cast<std::size_t>(m_llrCount) % GridHistory] = {
            timeOfBaseband(ratio.at),
            m_tracker.locked()
                ? static_cast<double>(
                      m_toneAt[static_cast<std::size_t>(std::lround(ratio.at + m_dit / 2)) &
                               (BasebandHistory - 1)])
                : 0.0,
            wpmOf(m_dit / m_basebandRate)};
        m_search.push(static_cast<float>(ratio.llr));
        m_text.push(ratio.level >= TextLevel && ratio.llr > 0);
        ++m_llrCount;
    }
    collect(false);
}

void Decoder::Impl::collect(bool flushText)
{
    for (auto &c : m_text.take())
        m_pendingText.push_back(c);
    const auto timeOf = [this](std::int64_t step) {
        return m_gridTimes[static_cast<std::size_t>(step) % GridHistory];
    };
    for (const auto &line : m_search.take()) {
        emitText(line.first, true);
        std::erase_if(m_pendingText, [&](const TextCharacter &c) { return c.first <= line.last; });
        Event event;
        event.kind = line.clear ? EventKind::Beacon : EventKind::Doubtful;
        event.text = line.text;
        event.startS = timeOf(line.first).timeS;
        event.endS = timeOf(line.last).timeS;
        event.confidence = line.confidence;
        event.toneHz = timeOf((line.first + line.last) / 2).toneHz;
        event.wpm = timeOf(line.last).wpm;
        m_events.push_back(event);
        m_emittedUntil = line.last;
    }
    emitText(flushText ? m_llrCount + 1 : m_llrCount - TextHoldSteps, flushText);
}

void Decoder::Impl::emitText(std::int64_t before, bool flush)
{
    // Characters before `before`, grouped into events at pauses; a group is closed once the
    // pause after it is long enough (or on a flush).
    const auto timeOf = [this](std::int64_t step) {
        return m_gridTimes[static_cast<std::size_t>(step) % GridHistory];
    };
    std::size_t used = 0;
    while (used < m_pendingText.size()) {
        std::size_t end = used + 1;
        if (m_pendingText[used].last >= before)
            break;
        while (end < m_pendingText.size() && m_pendingText[end].last < before &&
               m_pendingText[end].first - m_pendingText[end - 1].last < TextPauseSteps)
            ++end;
        const std::int64_t last = m_pendingText[end - 1].last;
        // A group still open (no long pause after it yet) waits for more characters.
        if (!flush &&
            (end == m_pendingText.size() || m_pendingText[end].first - last < TextPauseSteps) &&
            m_llrCount - last < TextPauseSteps)
            break;
        Event event;
        event.kind = EventKind::Text;
        int unknown = 0;
        for (std::size_t i = used; i < end; ++i) {
            const auto &c = m_pendingText[i];
            if (i > used && c.wordStart)
                event.text += ' ';
            event.text += c.text;
            unknown += c.text == '*';
        }
        event.startS = timeOf(m_pendingText[used].first).timeS;
        event.endS = timeOf(last).timeS;
        event.confidence = 1.0 - static_cast<double>(unknown) / static_cast<double>(end - used);
        event.toneHz = timeOf(m_pendingText[used].first).toneHz;
        event.wpm = timeOf(last).wpm;
        m_events.push_back(event);
        used = end;
    }
    m_pendingText.erase(m_pendingText.begin(),
                        m_pendingText.begin() + static_cast<std::ptrdiff_t>(used));
}

Decoder::Decoder(double sampleRate, Hints hints)
    : m_impl(std::make_unique<Impl>(std::clamp(sampleRate, 8000.0, 48000.0), hints))
{
}

Decoder::~Decoder() = default;

void Decoder::feed(std::span<const float> samples)
{
    for (const float sample : samples)
        m_impl->feedSample(sample);
}

void Decoder::finish()
{
    auto &impl = *m_impl;
    impl.m_flushing = true;
    impl.m_likelihood.setFlushing(true);
    // Silence pushes everything through the look-ahead of each stage.
    const auto count = static_cast<std::int64_t>(
        (LookaheadS + 3.0 + 40 * impl.m_dit / impl.m_basebandRate) * impl.m_sampleRate);
    for (std::int64_t i = 0; i < count; ++i)
        impl.feedSample(0.0f);
    impl.m_search.finish();
    impl.m_text.finish();
    impl.collect(true);
    impl.m_flushing = false;
    impl.m_likelihood.setFlushing(false);
}

std::vector<Event> Decoder::takeEvents()
{
    std::vector<Event> out;
    out.swap(m_impl->m_events);
    std::stable_sort(out.begin(), out.end(),
                     [](const Event &a, const Event &b) { return a.startS < b.startS; });
    return out;
}

Status Decoder::status() const
{
    const auto &impl = *m_impl;
    Status status;
    status.toneHz = impl.m_tracker.locked() ? impl.m_tracker.tone() : 0.0;
    status.wpm = impl.m_speed.ready() ? wpmOf(impl.m_speed.dit() / impl.m_basebandRate) : 0.0;
    status.levelDb = impl.m_power > 0 ? 10 * std::log10(impl.m_power) : -120.0;
    const double level = impl.m_likelihood.level();
    if (impl.m_noiseKnown && level > 0.5 && status.toneHz > 0)
        status.snrDb = 10 * std::log10(level / (impl.m_dit / impl.m_basebandRate * 2500));
    return status;
}

void Decoder::setHints(Hints hints)
{
    m_impl->m_hints = hints;
    m_impl->applyHints();
}

} // namespace cw
