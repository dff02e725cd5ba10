#include "cw/track.h"

#include "cw/band_limits.h"
#include "cw/beacon_search.h"
#include "cw/gap_normaliser.h"
#include "cw/keying_likelihood.h"
#include "cw/keying_weight.h"
#include "cw/morse_reader.h"
#include "cw/speed_estimator.h"
#include "cw/tone_tracker.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <deque>
#include <numbers>
#include <utility>

namespace cw {
namespace {

using Complex = std::complex<double>;

constexpr double BasebandRate = 1000;     // Hz, nominal, after integrate-and-dump
constexpr double ReferenceOffsetHz = 100; // noise references either side of the tone
constexpr double NoiseTimeS = 4;          // averaging of the noise level
constexpr double LookaheadS = 0.3;        // timing is measured this far ahead of the search
constexpr double LongestWaitS = 6;        // for a first speed estimate, at most
constexpr double ShortWindowS = 0.03;     // window of the speed measurement, below any dit
constexpr double DefaultWpm = 20;
// Noise variance per resampled sample below which a track sees digital silence, not noise
// (-130 dB of a full-scale sine's power): keying without noise is read at a finite SNR.
constexpr double NoiseFloor = 0.5e-13;
// One window's noise may raise the average at most this many times over: a click or a bad
// sample does not deafen the track for the averaging time.
constexpr double NoiseJumpCap = 10;
// A window's power over the noise is taken as at most 60 dB (+38 dB SNR at 20 WPM): keying
// without noise would otherwise give likelihoods too large for the search's sums to compare.
constexpr double LoudestWindow = 1e6;
// The tone tracker's band is moved along once the tone strays this far from its centre: a
// third of a track's first span, so the tone never nears the band's edge.
constexpr double FollowStepHz = 20;
// With wide spacing a clear line must come from a signal this strong (per-dit SNR, 20 dB: about
// -2 dB SNR at 20 WPM); at -3 dB one in a dozen lines read clearly was wrong.
constexpr double WideSpacingLevel = 100;
// The best level lately halves in about 35 dits (140 windows).
constexpr double PeakLevelDecay = 0.995;
constexpr std::size_t BasebandHistory = 16384; // samples at the baseband rate
constexpr std::size_t GridHistory = 4096;      // grid steps
constexpr double TextLevel = 10; // per-dit SNR (power ratio) below which no text is read
// Plain Morse reads a window as key down when the carrier fills at least half of it (its power
// over the noise a quarter of key down's, as power goes with the square of the share): marks
// and gaps then read at their own length whatever the SNR, where a strong signal would otherwise
// key down every window it touches and read its dits as dahs.
constexpr double HalfFilledPower = 0.25;
constexpr std::int64_t TextHoldSteps = 2200; // text waits this long for a beacon that may cover it
constexpr std::int64_t TextPauseSteps = 56;  // a pause of 14 dits ends a line of text
constexpr std::size_t LongestTextLine = 160; // characters: keying without a pause is cut

} // namespace

struct Track::Impl
{
    explicit Impl(const TrackSetup &setup);

    void feedSample(float sample);
    void wideSample();
    void analyseFrame();
    void mixUpTo(std::int64_t end, double fromHz, double toHz, std::int64_t fromAt,
                 std::int64_t toAt);
    void basebandSample(Complex signal, Complex below, Complex above);
    void runGrid();
    // Reads the grid again from `from` (baseband samples), or as far back as is kept.
    void restartGrid(std::int64_t newest, double from);
    // The first baseband sample kept, with `newest` the last; where the last line decided ended.
    double earliestKept(std::int64_t newest) const;
    double lastDecided() const;
    // Whether reading again would start before the line under way: from its middle it is lost.
    bool keptReachesLine() const;
    // Whether plain Morse read the bytes of `line` as the search did.
    bool plainReadsBytes(const BeaconCandidate &line) const;
    void gridPoint(const KeyingLikelihood::Window &window);
    void collect(bool flushText);
    void emitText(std::int64_t before, bool flush);
    double timeOfBaseband(double index) const;
    double speedRange(double wpm) const { return ditSeconds(wpm) * m_basebandRate; }
    void applyHints();

    WideClock m_clock;
    std::int64_t m_firstWide;
    double m_wpmHint;
    double m_wideRate;
    ToneTracker m_tracker;
    double m_bandHz; // centre of the band the tone tracker searches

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
    bool m_idle = false;    // the grid and all after it rest
    bool m_wasIdle = false; // they rested since the last grid step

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
    GapNormaliser m_gaps;
    KeyingWeight m_weight;
    bool m_reweighed = false; // once per track: the weight was found and all kept read again
    bool m_readAgain = false; // the spacing or the weight was just found: read all kept again
    double m_peakLevel = 0;   // per-dit SNR of key down lately, at its best
    bool m_respaced = false;  // once per track: reading again cannot start over and over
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
    // A character waiting to go out in a line, with its times taken when it was read: a line may
    // outlast the grid's history.
    struct PendingCharacter
    {
        TextCharacter character;
        GridTime first;
        GridTime last;
    };
    std::vector<PendingCharacter> m_pendingText;
    std::vector<Event> m_events;
};

Track::Impl::Impl(const TrackSetup &setup)
    : m_clock(setup.clock), m_firstWide(setup.firstWide), m_wpmHint(setup.wpmHint),
      m_wideRate(setup.clock.rate()), m_tracker(m_wideRate, setup.toneHz, setup.spanHz),
      m_bandHz(setup.toneHz), m_speed(1, 2)
{
    m_dump = std::max(1, static_cast<int>(std::lround(m_wideRate / BasebandRate)));
    m_shiftStep = std::polar(1.0, 2 * std::numbers::pi * ReferenceOffsetHz / m_wideRate);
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
    m_dit = speedRange(m_wpmHint > 0 ? m_wpmHint : DefaultWpm);
    applyHints();
}

void Track::Impl::applyHints()
{
    if (m_wpmHint > 0)
        m_speed.setRange(speedRange(m_wpmHint * 1.15), speedRange(m_wpmHint / 1.15));
    else
        m_speed.setRange(speedRange(FastestWpm * 1.05), speedRange(SlowestWpm / 1.05));
}

double Track::Impl::timeOfBaseband(double index) const
{
    return m_clock.seconds(static_cast<double>(m_firstWide) + index * m_dump);
}

void Track::Impl::feedSample(float sample)
{
    m_wide[static_cast<std::size_t>(m_wideCount) & (m_wide.size() - 1)] = sample;
    ++m_wideCount;
    wideSample();
}

void Track::Impl::wideSample()
{
    const std::int64_t size = m_tracker.frameSize();
    if (m_wideCount < m_nextFrame + size)
        return;
    analyseFrame();
}

void Track::Impl::analyseFrame()
{
    const std::int64_t size = m_tracker.frameSize();
    const std::int64_t hop = m_tracker.hop();
    for (std::int64_t i = 0; i < size; ++i)
        m_frame[static_cast<std::size_t>(i)] =
            m_wide[static_cast<std::size_t>(m_nextFrame + i) & (m_wide.size() - 1)];
    m_tracker.analyse(m_frame.data());
    // The band searched goes along with the tone: a drift of any size is followed.
    if (m_tracker.heard() && std::abs(m_tracker.tone() - m_bandHz) > FollowStepHz) {
        m_bandHz = m_tracker.tone();
        m_tracker.follow(m_bandHz);
    }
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

void Track::Impl::mixUpTo(std::int64_t end, double fromHz, double toHz, std::int64_t fromAt,
                          std::int64_t toAt)
{
    const double span = static_cast<double>(std::max<std::int64_t>(1, toAt - fromAt));
    const double step = 2 * std::numbers::pi / m_wideRate;
    for (; m_mixed < end; ++m_mixed) {
        if (m_dumpCount == 0) {
            // The tone is held for one dump: linear between the settled spectra. The rotors go
            // on from where the last dump left them, brought back to unit length, so no rounding
            // piles up in their size (and their phase drifts by a few 1e-16 a sample).
            const double f = static_cast<double>(m_mixed - fromAt) / span;
            m_dumpHz = fromHz + (toHz - fromHz) * std::clamp(f, 0.0, 1.0);
            m_rotorStep = std::polar(1.0, -step * m_dumpHz);
            // One Newton step to unit length: their size is off by 1e-15 at most.
            m_rotor *= (3 - std::norm(m_rotor)) / 2;
            m_shift *= (3 - std::norm(m_shift)) / 2;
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

void Track::Impl::basebandSample(Complex signal, Complex below, Complex above)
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
        m_noise +=
            (std::min(noise, NoiseJumpCap * m_noise) - m_noise) / (NoiseTimeS * m_basebandRate);
        m_noise = std::max(m_noise, NoiseFloor * m_dump);
    }
    if (!m_noiseKnown)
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

double Track::Impl::earliestKept(std::int64_t newest) const
{
    return static_cast<double>(newest) - (static_cast<double>(BasebandHistory) - 4 * m_dit - 64);
}

double Track::Impl::lastDecided() const
{
    if (m_emittedUntil < 0)
        return 0;
    const double emittedAt =
        m_gridTimes[static_cast<std::size_t>(m_emittedUntil) % GridHistory].timeS;
    // Back to baseband samples through the time map.
    return (m_clock.wideAt(emittedAt) - static_cast<double>(m_firstWide)) / m_dump;
}

bool Track::Impl::keptReachesLine() const
{
    return earliestKept(m_baseband - 1) <= lastDecided();
}

bool Track::Impl::plainReadsBytes(const BeaconCandidate &line) const
{
    std::string plain;
    for (const auto &c : m_pendingText)
        if (c.character.last >= line.first && c.character.first <= line.last)
            plain += c.character.text;
    const std::string compact = corvessa::compactLine(line.text);
    return plain.find(compact.substr(std::min(compact.size(), corvessa::BeaconIdentifierLength))) !=
           std::string::npos;
}

void Track::Impl::restartGrid(std::int64_t newest, double from)
{
    const double restart = std::max({from, earliestKept(newest), lastDecided()});
    m_gridAt = std::max(restart, 0.0);
    m_likelihood.restart();
    m_gaps.restart();
    m_weight.restart();
    m_search.restart(m_gridCount);
    m_llrCount = m_gridCount;
    m_text.restart(m_gridCount);
    std::erase_if(m_pendingText, [&](const PendingCharacter &c) {
        return c.last.timeS >= timeOfBaseband(m_gridAt);
    });
}

void Track::Impl::runGrid()
{
    const std::int64_t newest = m_baseband - 1;
    if (m_idle) {
        m_wasIdle = true;
        return;
    }
    if (m_wasIdle) {
        // Awake again: read what is kept, so the line under way is read whole.
        m_wasIdle = false;
        restartGrid(newest, 0);
    }
    for (;;) {
        const double lag =
            (m_speed.ready() || m_flushing ? LookaheadS : LongestWaitS) * m_basebandRate;
        if (m_speed.ready()) {
            const double estimate = m_speed.dit();
            // Big change (a new station, or the first estimate): start again from what is kept.
            if (std::abs(estimate / m_dit - 1) > 0.15) {
                m_dit = estimate;
                restartGrid(newest, m_gridAt - LongestWaitS * m_basebandRate);
            } else {
                m_dit += (estimate - m_dit) * 0.1;
            }
        }
        if (m_readAgain) {
            // The spacing was found wide or the keyer weighted: read again all that is kept, so
            // the line that showed it is read with it.
            m_readAgain = false;
            restartGrid(newest, 0);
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
            return std::min(std::norm(prefix[slot(end)] - prefix[slot(start - 1)]) /
                                (m_noise * dit),
                            LoudestWindow);
        };
        const auto zeros =
            static_cast<double>(m_zeroCount[slot(end)] - m_zeroCount[slot(start - 1)]);
        gridPoint({power(0), 1 - zeros / dit, static_cast<double>(start)});
        m_gridAt += m_dit / 4;
    }
}

void Track::Impl::gridPoint(const KeyingLikelihood::Window &window)
{
    ++m_gridCount;
    const auto &ratios = m_likelihood.push(window, m_dit / 4 / m_basebandRate);
    if (ratios.empty())
        return;
    for (const auto &ratio : ratios) {
        const bool down = ratio.level >= TextLevel && ratio.llr > 0 &&
                          ratio.power - 1 > HalfFilledPower * ratio.level;
        m_peakLevel = std::max(ratio.level, m_peakLevel * PeakLevelDecay);
        const bool wide = m_gaps.wide();
        const bool kept = m_gaps.keep(ratio.llr, ratio.level);
        if (!wide && m_gaps.wide() && !m_respaced) {
            m_respaced = true;
            m_readAgain = m_readAgain || keptReachesLine();
        }
        // Measured on the power alone: the ratios depend on the weight taken off.
        m_weight.measure(ratio.power - 1 > HalfFilledPower * ratio.level, ratio.level);
        m_likelihood.setShortGaps(m_weight.weighted());
        if (m_weight.weighted() && !m_reweighed) {
            m_reweighed = true;
            m_readAgain = m_readAgain || keptReachesLine();
        }
        if (!kept)
            continue;
        m_gridTimes[static_cast<std::size_t>(m_llrCount) % GridHistory] = {
            timeOfBaseband(ratio.at),
            static_cast<double>(
                m_toneAt[static_cast<std::size_t>(std::lround(ratio.at + m_dit / 2)) &
                         (BasebandHistory - 1)]),
            wpmOfDit(m_dit / m_basebandRate)};
        m_search.push(m_weight.apply(static_cast<float>(ratio.llr)));
        m_text.push(down);
        ++m_llrCount;
    }
    collect(false);
}

void Track::Impl::collect(bool flushText)
{
    const auto timeOf = [this](std::int64_t step) {
        return m_gridTimes[static_cast<std::size_t>(step) % GridHistory];
    };
    for (const auto &c : m_text.take())
        m_pendingText.push_back({c, timeOf(c.first), timeOf(c.last)});
    for (const auto &line : m_search.take()) {
        emitText(line.first, true);
        // Shortened gaps rest on hard decisions: a line read through them is trusted only well
        // above the noise. A weighted keyer's short gaps inside characters rest on the ratios
        // the weight was taken off: a line read through them is trusted only when plain Morse,
        // read from each window's hard decision, reads its bytes the same (the identifier
        // stands out by itself); never through a heavy weight.
        const bool trusted = (!m_gaps.wide() || m_peakLevel >= WideSpacingLevel) &&
                             (!m_weight.weighted() || plainReadsBytes(line)) && !m_weight.heavy();
        std::erase_if(m_pendingText,
                      [&](const PendingCharacter &c) { return c.character.first <= line.last; });
        Event event;
        event.kind = line.clear && trusted ? EventKind::Beacon : EventKind::Doubtful;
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

void Track::Impl::emitText(std::int64_t before, bool flush)
{
    // Characters before `before`, grouped into lines at pauses; a line is closed once the
    // pause after it is long enough (or on a flush).
    const auto character = [this](std::size_t i) -> const TextCharacter & {
        return m_pendingText[i].character;
    };
    std::size_t used = 0;
    while (used < m_pendingText.size()) {
        // A line of text: the characters up to a pause.
        if (character(used).last >= before)
            break;
        std::size_t end = used + 1;
        while (end < m_pendingText.size() && end - used < LongestTextLine &&
               character(end).first - character(end - 1).last < TextPauseSteps &&
               (!flush || character(end).last < before))
            ++end;
        const std::int64_t last = character(end - 1).last;
        // It goes out once no beacon line can cover it any more and the pause after it is
        // complete (or on a flush, up to `before`).
        const bool paused = end < m_pendingText.size() || m_llrCount - last >= TextPauseSteps;
        if (!flush && (last >= before || !paused))
            break;
        Event event;
        event.kind = EventKind::Text;
        int unknown = 0;
        double toneSum = 0;
        for (std::size_t i = used; i < end; ++i) {
            const auto &c = character(i);
            if (i > used && c.wordStart)
                event.text += ' ';
            event.text += c.text;
            unknown += c.text == '*';
            toneSum += m_pendingText[i].first.toneHz;
        }
        const auto count = static_cast<double>(end - used);
        event.startS = m_pendingText[used].first.timeS;
        event.endS = m_pendingText[end - 1].last.timeS;
        event.confidence = 1.0 - unknown / count;
        event.toneHz = toneSum / count;
        event.wpm = m_pendingText[end - 1].last.wpm;
        m_events.push_back(event);
        used = end;
    }
    m_pendingText.erase(m_pendingText.begin(),
                        m_pendingText.begin() + static_cast<std::ptrdiff_t>(used));
}

Track::Track(const TrackSetup &setup) : m_impl(std::make_unique<Impl>(setup)) {}

Track::~Track() = default;

void Track::feed(float sample)
{
    m_impl->feedSample(sample);
}

void Track::finish()
{
    auto &impl = *m_impl;
    impl.m_flushing = true;
    impl.m_likelihood.setFlushing(true);
    // Silence pushes everything through the look-ahead of each stage.
    const auto count = static_cast<std::int64_t>(
        (LookaheadS + 3.0 + 40 * impl.m_dit / impl.m_basebandRate) * impl.m_wideRate);
    for (std::int64_t i = 0; i < count; ++i)
        impl.feedSample(0.0F);
    impl.m_search.finish();
    impl.m_text.finish();
    impl.collect(true);
    impl.m_flushing = false;
    impl.m_likelihood.setFlushing(false);
}

std::vector<Event> Track::takeEvents()
{
    return std::exchange(m_impl->m_events, {});
}

double Track::toneHz() const
{
    return m_impl->m_tracker.locked() ? m_impl->m_tracker.tone() : m_impl->m_bandHz;
}

double Track::centreHz() const
{
    return m_impl->m_bandHz;
}

bool Track::locked() const
{
    return m_impl->m_tracker.locked();
}

double Track::wpm() const
{
    const auto &impl = *m_impl;
    return impl.m_speed.ready() ? wpmOfDit(impl.m_speed.dit() / impl.m_basebandRate) : 0.0;
}

double Track::snrDb() const
{
    const auto &impl = *m_impl;
    const double level = impl.m_likelihood.level();
    if (!impl.m_noiseKnown || level <= 0.5 || !impl.m_tracker.locked())
        return -99;
    return 10 * std::log10(level / (impl.m_dit / impl.m_basebandRate * SnrBandwidthHz));
}

void Track::follow(double hz)
{
    m_impl->m_bandHz = hz;
    m_impl->m_tracker.follow(hz);
}

double Track::driftHzPerS() const
{
    return m_impl->m_tracker.locked() ? m_impl->m_tracker.rate() : 0.0;
}

void Track::setIdle(bool idle)
{
    m_impl->m_idle = idle && !m_impl->m_flushing;
}

void Track::setWpmHint(double wpm)
{
    m_impl->m_wpmHint = wpm;
    m_impl->applyHints();
}

} // namespace cw
