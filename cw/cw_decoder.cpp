#include "cw/cw_decoder.h"

#include "cw/band_limits.h"
#include "cw/channelizer.h"
#include "cw/decimator.h"
#include "cw/keying_detector.h"
#include "cw/tone_tracker.h"
#include "cw/track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>

namespace cw {
namespace {

// A keyed channel this close to a track's tone is that track's signal: the channels' main
// lobes (3 bins of about 30 Hz) overlap that far.
constexpr double SameSignalHz = 70;
// A signal's main lobe in the channels, either side of its peak.
constexpr int MainLobeChannels = 3;
// A track searches this far either side of the channel where it was seen.
constexpr double TrackSpanHz = 60;
// A track that has not keyed for this long ends; a signal coming back is found again, and the
// backlog below gives it the start of its line.
constexpr double TrackQuietS = 20;
// Resampled audio kept for a new track: the keying detector's window and a second before it.
constexpr double BacklogS = 7;
// More signals than this at once are not followed: each costs as much as the first.
constexpr std::size_t MostTracks = 6;
// With every track taken, a newly keyed signal takes the place of the track whose channel has
// not keyed for longest, once that is this long: a signal keeps its channel keyed while its
// marks fill the keying detector's window, seconds after it fell silent, so such a track heard
// nothing for a while (noise that keyed once as a receiver's AGC pumped it, or a signal gone).
constexpr double FreeSlotQuietS = 2;
// A channel's power below this (-130 dB of full scale) is digital silence, not noise: keying
// without noise is judged against it.
constexpr float SilentChannelPower = 1e-13F;
// Input samples beyond this magnitude (or not numbers at all) are repaired, not decoded.
constexpr float LoudestSample = 8;
// Input level averaging, seconds.
constexpr double LevelTimeS = 0.5;
// Without any keying near a hint for this long, the hint is reported as not heard.
constexpr double HintUnheardS = 10;
// Keying whose dit is within this factor of a hinted speed's is near it, once the channels'
// smear of a mark (up to half their window) is taken off what they show.
constexpr double HintSpeedSpan = 1.7;
constexpr double ChannelSmearS = 0.016;
// A track whose channel's power moves with a louder track's this closely (correlation over the
// keying detector's window) is a product of that signal: a harmonic of a distorting receiver or
// an 8-bit recording, an image, keying clicks. Another station keys on its own (about 0); a
// signal's harmonics in an 8-bit recording correlate 0.35 to 0.8 with it.
constexpr double LockstepCorrelation = 0.35;
// A product lies this far below its signal at least (6 dB: a hard-clipped tone's strongest
// harmonic lies 9.5 dB below it, an 8-bit recording's and keying clicks 25 dB and more), so
// which of two is the signal is never in doubt.
constexpr double ProductBelow = 4;
// The whole band's track reads only while its tone drifts this fast (Hz/s), where the channels'
// tracks cannot follow; steady tones are theirs. It rests again once its drift has stayed below
// that for WideRestS.
constexpr double WideDriftHzPerS = 40;
constexpr double WideRestS = 20;
// Two events of two tracks are one when they say the same this close in time, seconds.
constexpr double SameEventS = 1;
// A line of the whole band's track waits this long past its end for a channel's track to read
// the same stretch: a track that follows one signal alone reads it better, and the two
// readings of one line may differ.
constexpr double WideHoldS = 30;

} // namespace

struct Decoder::Impl
{
    Impl(double sampleRate, Hints hints);

    void feedSample(float sample);
    void wideSample(float sample);
    void keyed(const std::vector<KeyedChannel> &channels);
    Track &startTrack(double toneHz, double spanHz, std::int64_t from);
    void endTrack(std::size_t index, bool decide);
    struct Followed;
    void collect(Track &track, bool wide = false, const Followed *followed = nullptr);
    void judgeProducts();
    bool freeSlot(double now);
    double loudestNear(double channel) const;
    void releaseWide(bool all);
    void startWide();
    double nowS() const { return m_clock.seconds(static_cast<double>(m_wideCount)); }

    double m_sampleRate;
    Hints m_hints;
    Decimator m_decimator;
    WideClock m_clock;
    Channelizer m_channelizer;
    KeyingDetector m_detector;

    std::vector<float> m_backlog; // resampled audio, a power of two long
    std::int64_t m_wideCount = 0;

    struct Followed
    {
        std::unique_ptr<Track> track;
        double keyedS = 0;   // when its channel last keyed
        bool pinned = false; // the track of a tone hint: never ends
        double lockedS = -1; // when its tone tracker first locked; -1 not yet
        // Its tone over the keying detector's window: a drifting signal keyed every channel
        // it passed through meanwhile.
        std::deque<double> path;
        // Renewals of the keyed channels at which it was judged, and at how many of them it
        // keyed in lockstep with a louder track.
        int judged = 0;
        int inLockstep = 0;
        // A product keys with its signal as long as both last: judged over the track's life so
        // far, not over one line, which a fade of the product may hide.
        bool isProduct() const { return 2 * inLockstep > judged; }
        bool near(double hz) const
        {
            const auto [low, high] = std::minmax_element(path.begin(), path.end());
            const double centre = track->centreHz();
            return std::abs(centre - hz) <= SameSignalHz ||
                   (!path.empty() && hz >= *low - SameSignalHz && hz <= *high + SameSignalHz);
        }
    };
    std::vector<Followed> m_tracks;
    // One track over the whole band, as long as no tone is hinted: a tone drifting fast (a low
    // pass's Doppler, 100 Hz/s) crosses a channel in a third of a second, too fast to show keying
    // in any, while this track's tone tracker follows it. It adds only the beacon lines the
    // channels' tracks missed; their text is theirs.
    std::unique_ptr<Track> m_wide;
    std::deque<Event> m_widePending; // its lines, waiting for the channels' tracks
    double m_wideDriftS = -1;        // when its tone last drifted fast; -1 never
    std::vector<Event> m_beacons;    // lines reported lately by the channels' tracks
    double m_hintKeyedS = 0;         // when anything last keyed near the hints
    std::vector<Event> m_events;
    std::deque<Event> m_recent; // reported lately, against doubles from two tracks

    double m_power = 0; // input mean square
    std::int64_t m_repaired = 0;
};

Decoder::Impl::Impl(double sampleRate, Hints hints)
    : m_sampleRate(sampleRate), m_hints(hints),
      m_decimator(sampleRate), m_clock{sampleRate, m_decimator.factor(), m_decimator.delay()},
      m_channelizer(m_clock.rate()),
      m_detector(m_channelizer.channels(), m_channelizer.rowsPerSecond(), SilentChannelPower)
{
    std::size_t size = 1;
    while (static_cast<double>(size) < BacklogS * m_clock.rate())
        size *= 2;
    m_backlog.assign(size, 0.0F);
    if (m_hints.toneHz > 0)
        startTrack(m_hints.toneHz, ToneTracker::DefaultSpanHz, 0);
    else
        startWide();
}

void Decoder::Impl::startWide()
{
    TrackSetup setup;
    setup.clock = m_clock;
    setup.toneHz = 0; // the whole band
    setup.spanHz = 0;
    setup.wpmHint = m_hints.wpm;
    setup.firstWide = m_wideCount;
    m_wide = std::make_unique<Track>(setup);
}

Track &Decoder::Impl::startTrack(double toneHz, double spanHz, std::int64_t from)
{
    TrackSetup setup;
    setup.clock = m_clock;
    setup.toneHz = toneHz;
    setup.spanHz = spanHz;
    setup.wpmHint = m_hints.wpm;
    setup.firstWide = from;
    Followed followed{std::make_unique<Track>(setup), nowS(), m_hints.toneHz > 0, -1, {}, 0, 0};
    for (std::int64_t n = from; n < m_wideCount; ++n)
        followed.track->feed(m_backlog[static_cast<std::size_t>(n) & (m_backlog.size() - 1)]);
    m_tracks.push_back(std::move(followed));
    return *m_tracks.back().track;
}

void Decoder::Impl::endTrack(std::size_t index, bool decide)
{
    auto &track = *m_tracks[index].track;
    if (decide) {
        track.finish();
        collect(track, false, &m_tracks[index]);
    }
    m_tracks.erase(m_tracks.begin() + static_cast<std::ptrdiff_t>(index));
}

void Decoder::Impl::feedSample(float sample)
{
    if (!std::isfinite(sample)) {
        sample = 0;
        ++m_repaired;
    } else if (std::abs(sample) > LoudestSample) {
        sample = std::copysign(LoudestSample, sample);
        ++m_repaired;
    }
    m_power += (static_cast<double>(sample) * static_cast<double>(sample) - m_power) *
               (1.0 / (LevelTimeS * m_sampleRate));
    float wide = 0;
    if (m_decimator.push(sample, wide))
        wideSample(wide);
}

void Decoder::Impl::wideSample(float sample)
{
    m_backlog[static_cast<std::size_t>(m_wideCount) & (m_backlog.size() - 1)] = sample;
    ++m_wideCount;
    for (auto &followed : m_tracks)
        followed.track->feed(sample);
    if (m_wide)
        m_wide->feed(sample);
    if (!m_channelizer.push(sample))
        return;
    if (m_detector.push(m_channelizer.row()))
        keyed(m_detector.keyed());
    for (auto &followed : m_tracks)
        collect(*followed.track, false, &followed);
    if (m_wide)
        collect(*m_wide, true);
    releaseWide(false);
}

void Decoder::Impl::keyed(const std::vector<KeyedChannel> &channels)
{
    const double now = nowS();
    const auto pathLength =
        static_cast<std::size_t>(m_detector.windowS() * m_channelizer.rowsPerSecond() /
                                 static_cast<double>(m_detector.rowsPerRenewal()));
    for (auto &followed : m_tracks) {
        followed.path.push_back(followed.track->centreHz());
        if (followed.path.size() > pathLength)
            followed.path.pop_front();
    }
    for (const auto &channel : channels) {
        const double hz = m_channelizer.channelHz(channel.channel);
        // A hint takes the keyed signal nearest it, and no other.
        if (m_hints.toneHz > 0 && std::abs(hz - m_hints.toneHz) > ToneTracker::DefaultSpanHz)
            continue;
        const double dit = ditSeconds(m_hints.wpm);
        if (m_hints.wpm <= 0 || (channel.ditS - ChannelSmearS > dit / HintSpeedSpan &&
                                 channel.ditS - ChannelSmearS < dit * HintSpeedSpan))
            m_hintKeyedS = now;
        Followed *nearest = nullptr;
        for (auto &followed : m_tracks)
            if (!nearest || std::abs(followed.track->centreHz() - hz) <
                                std::abs(nearest->track->centreHz() - hz))
                nearest = &followed;
        const auto same = std::find_if(m_tracks.begin(), m_tracks.end(),
                                       [hz](const Followed &f) { return f.near(hz); });
        if (same != m_tracks.end()) {
            same->keyedS = now;
            continue;
        }
        if (m_hints.toneHz > 0) {
            // The hinted track moves to the keyed signal nearest the hint.
            if (nearest && !nearest->track->locked()) {
                nearest->track->follow(hz);
                nearest->keyedS = now;
            }
            continue;
        }
        if (m_tracks.size() >= MostTracks && !freeSlot(now))
            continue;
        const auto backlog = static_cast<std::int64_t>(m_backlog.size());
        startTrack(loudestNear(channel.channel), TrackSpanHz,
                   std::max<std::int64_t>(0, m_wideCount - backlog + 1));
    }
    for (auto &followed : m_tracks)
        if (followed.lockedS < 0 && followed.track->locked())
            followed.lockedS = now;
    judgeProducts();
    if (m_wide) {
        const double drift = std::abs(m_wide->driftHzPerS());
        if (drift >= WideDriftHzPerS)
            m_wideDriftS = now;
        m_wide->setIdle(now - m_wideDriftS > WideRestS || m_wideDriftS < 0);
    }
    // Tracks gone quiet end; of two tracks on one signal the one that locked later ends, whatever
    // their order: an older track that only now found the signal holds less of it.
    for (std::size_t i = m_tracks.size(); i-- > 0;) {
        if (i >= m_tracks.size())
            continue;
        const auto &followed = m_tracks[i];
        if (!followed.pinned && now - followed.keyedS > TrackQuietS) {
            endTrack(i, true);
            continue;
        }
        for (std::size_t j = 0; j < i; ++j) {
            const auto &other = m_tracks[j];
            if (std::abs(other.track->centreHz() - followed.track->centreHz()) >=
                    SameSignalHz / 2 ||
                !other.track->locked() || !followed.track->locked())
                continue;
            endTrack(other.lockedS > followed.lockedS && !other.pinned ? j : i, false);
            break;
        }
    }
}

// Ends the track whose channel has been quiet longest, if that is long enough; whether it did.
bool Decoder::Impl::freeSlot(double now)
{
    std::size_t quietest = m_tracks.size();
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        if (!m_tracks[i].pinned && now - m_tracks[i].keyedS > FreeSlotQuietS &&
            (quietest == m_tracks.size() || m_tracks[i].keyedS < m_tracks[quietest].keyedS))
            quietest = i;
    if (quietest == m_tracks.size())
        return false;
    endTrack(quietest, true);
    return true;
}

// Where a new track starts: the loudest channel at key down within a main lobe of the one that
// keyed. A fade can leave a neighbour keying first, and a track that starts off its tone mixes
// it down off frequency until it finds it.
double Decoder::Impl::loudestNear(double channel) const
{
    const auto keyed = static_cast<int>(std::lround(channel));
    int loudest = keyed;
    for (int c = keyed - MainLobeChannels; c <= keyed + MainLobeChannels; ++c)
        if (m_detector.keyDownPower(c) > m_detector.keyDownPower(loudest))
            loudest = c;
    return loudest == keyed ? m_channelizer.channelHz(channel) : m_channelizer.channelHz(loudest);
}

void Decoder::Impl::judgeProducts()
{
    const auto channelOf = [this](const Followed &f) {
        return static_cast<int>(std::lround(m_channelizer.channelOf(f.track->centreHz())));
    };
    for (auto &followed : m_tracks) {
        const int c = channelOf(followed);
        const double power = m_detector.keyDownPower(c);
        bool product = false;
        for (const auto &other : m_tracks) {
            const int d = channelOf(other);
            if (&other == &followed || std::abs(d - c) * m_channelizer.binHz() < SameSignalHz ||
                m_detector.keyDownPower(d) < ProductBelow * power)
                continue;
            // The track's tone may lie a channel off its keying's centre.
            for (int near = c - 1; near <= c + 1; ++near) {
                product = product || m_detector.lockstep(near, d) > LockstepCorrelation;
            }
        }
        ++followed.judged;
        followed.inLockstep += product ? 1 : 0;
    }
}

void Decoder::Impl::releaseWide(bool all)
{
    const double now = nowS();
    std::erase_if(m_beacons, [&](const Event &e) { return now - e.endS > 2 * WideHoldS; });
    while (!m_widePending.empty() && (all || now - m_widePending.front().endS > WideHoldS)) {
        const Event event = std::move(m_widePending.front());
        m_widePending.pop_front();
        const bool read = std::any_of(m_beacons.begin(), m_beacons.end(), [&](const Event &e) {
            return e.startS < event.endS && event.startS < e.endS;
        });
        if (!read)
            m_events.push_back(event);
    }
}

void Decoder::Impl::collect(Track &track, bool wide, const Followed *followed)
{
    for (auto &event : track.takeEvents()) {
        if (followed && followed->isProduct())
            continue;
        if (wide && event.kind != EventKind::Beacon)
            continue;
        // Times ordered and figures finite whatever the flush did.
        if (!std::isfinite(event.startS))
            event.startS = 0;
        if (!std::isfinite(event.endS) || event.endS < event.startS)
            event.endS = event.startS;
        if (!std::isfinite(event.toneHz) || event.toneHz < 0)
            event.toneHz = 0;
        if (!std::isfinite(event.wpm) || event.wpm <= 0)
            event.wpm = track.wpm();
        event.confidence =
            std::isfinite(event.confidence) ? std::clamp(event.confidence, 0.0, 1.0) : 0.0;
        const bool twice = std::any_of(m_recent.begin(), m_recent.end(), [&](const Event &e) {
            return e.kind == event.kind && e.text == event.text &&
                   std::abs(e.startS - event.startS) < SameEventS;
        });
        if (twice)
            continue;
        if (wide) {
            m_widePending.push_back(std::move(event));
            continue;
        }
        m_recent.push_back(event);
        if (m_recent.size() > 16)
            m_recent.pop_front();
        if (event.kind == EventKind::Beacon)
            m_beacons.push_back(event);
        m_events.push_back(std::move(event));
    }
}

Decoder::Decoder(double sampleRate, Hints hints)
    : m_impl(std::make_unique<Impl>(std::clamp(sampleRate, LowestRate, HighestRate), hints))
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
    for (auto &followed : impl.m_tracks) {
        followed.track->finish();
        impl.collect(*followed.track, false, &followed);
    }
    if (impl.m_wide) {
        impl.m_wide->finish();
        impl.collect(*impl.m_wide, true);
    }
    impl.releaseWide(true);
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
    status.levelDb = impl.m_power > 0 ? 10 * std::log10(impl.m_power) : -120.0;
    status.repairedSamples = impl.m_repaired;
    const Track *best = nullptr;
    for (const auto &followed : impl.m_tracks) {
        const Track &track = *followed.track;
        if (!track.locked())
            continue;
        status.tracks.push_back({track.toneHz(), track.wpm(), track.snrDb()});
        if (!best || track.snrDb() > best->snrDb())
            best = &track;
    }
    if (best) {
        status.toneHz = best->toneHz();
        status.wpm = best->wpm();
        status.snrDb = best->snrDb();
    }
    const bool hinted = impl.m_hints.toneHz > 0 || impl.m_hints.wpm > 0;
    status.hintUnheard = hinted && impl.nowS() - impl.m_hintKeyedS > HintUnheardS;
    return status;
}

void Decoder::setHints(Hints hints)
{
    auto &impl = *m_impl;
    const bool newTone = hints.toneHz != impl.m_hints.toneHz;
    impl.m_hints = hints;
    for (auto &followed : impl.m_tracks)
        followed.track->setWpmHint(hints.wpm);
    if (impl.m_wide)
        impl.m_wide->setWpmHint(hints.wpm);
    if (!newTone)
        return;
    impl.m_hintKeyedS = impl.nowS();
    if (hints.toneHz <= 0) {
        for (auto &followed : impl.m_tracks)
            followed.pinned = false;
        if (!impl.m_wide)
            impl.startWide();
        return;
    }
    if (impl.m_wide) {
        impl.m_wide->finish();
        impl.collect(*impl.m_wide, true);
        impl.releaseWide(true);
        impl.m_wide.reset();
    }
    // A new tone: the tracks elsewhere end, and one track starts at the hint (or the track
    // already near it is kept).
    for (std::size_t i = impl.m_tracks.size(); i-- > 0;) {
        auto &followed = impl.m_tracks[i];
        if (std::abs(followed.track->centreHz() - hints.toneHz) > SameSignalHz)
            impl.endTrack(i, true);
        else
            followed.pinned = true;
    }
    if (impl.m_tracks.empty())
        impl.startTrack(hints.toneHz, ToneTracker::DefaultSpanHz, impl.m_wideCount);
}

} // namespace cw
