#include "cw/tone_tracker.h"

#include "cw/band_limits.h"
#include "cw/window_functions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cw {
namespace {

// Spectra of at most 8 Hz per bin (a power of two samples, 256 at least): two signals a
// channel (30 Hz) apart stay apart.
constexpr double BinHz = 8;
constexpr int SmallestFrame = 256;
// Spectra overlap by three quarters, as the channels' rows do.
constexpr int HopsPerFrame = 4;
// Noise power is exponential: a bin tops 6 times its mean by chance once in e^6 = 400. A hit
// counts from there, in full from 10 more.
constexpr float HitLevel = 6;
constexpr float HitSpan = 10;
// A peak strong enough to steer the tracker: noise alone tops 8 times its mean once in 3,000.
constexpr float PeakLevel = 8;
// Evidence decays by this per spectrum: a memory of 25 spectra (0.8 s at 8 kHz), several
// marks even at 8 WPM.
constexpr float Decay = 0.96F;
// Evidence that locks: some two and a half full hits, more than noise gathers in its memory.
constexpr float LockLevel = 2.5F;
// Evidence follows a drifting peak by up to two bins per spectrum: 500 Hz/s at 8 kHz.
constexpr int CarryBins = 2;
// Fastest drift followed: two and a half times a low pass's Doppler (100 Hz/s).
constexpr double MaxRateHzPerS = 250;
// A locked tone's evidence spreads this far, bins; another tone takes over only with twice the
// evidence, further away than that.
constexpr int SpreadBins = 3;
constexpr float TakeOverRatio = 2;
constexpr int TakeOverBins = 4;
// A locked tone's next peak is looked for this far around the prediction, beyond the spread.
constexpr double ReachHz = 12;
// A peak steers the drift rate only once it has held within a bin for two spectra in a row: a
// tone keyed down does, while most lone noise peaks in a pause do not.
constexpr int SteadySpectra = 2;
// After this long without a peak that holds (longer than a pause between words), the tone no
// longer coasts on its drift and a lone peak is no longer taken for the signal heard, so the
// band searched stays: noise in a long silence would walk a track off its signal, onto another
// one, and the signal's next line would be read by a track that missed its start.
constexpr double QuietHoldS = 4;
// After such a silence the signal is back once a peak holds this long (a dit shows in five
// spectra); a pair of noise peaks in overlapping spectra would set the tone drifting.
constexpr int ReturnSpectra = 4;
// Only a peak this close to the prediction moves the drift rate: a tone drifting as fast as a low
// pass's Doppler (100 Hz/s) strays less than half a bin between spectra, while a pair of noise
// peaks at the edge of the reach, early in a pause, would kick the rate by 25 Hz/s and send the
// tone coasting off its signal.
constexpr double RateErrorBins = 1.5;
// Alpha-beta gains per spectrum: the tone takes a third of an error at once; the drift rate
// averages over some 50 spectra (well below the critically damped 0.074), as noise moves the
// peak by a bin.
constexpr double ToneGain = 0.35;
constexpr double RateGain = 0.02;
// The band searched is at least this many bins wide.
constexpr int FewestBins = 8;

int frameSizeFor(double sampleRate)
{
    int size = SmallestFrame;
    while (size < sampleRate / BinHz)
        size *= 2;
    return size;
}

} // namespace

ToneTracker::ToneTracker(double sampleRate, double hintHz, double spanHz)
    : m_sampleRate(sampleRate), m_hint(hintHz), m_span(spanHz), m_size(frameSizeFor(sampleRate)),
      m_fft(m_size)
{
    m_hop = m_size / HopsPerFrame;
    m_binHz = sampleRate / m_size;
    const auto n = static_cast<std::size_t>(m_size);
    m_window.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_window[i] =
            static_cast<float>(hannWindow(static_cast<double>(i) / static_cast<double>(n)));
    m_power.assign(n / 2 + 1, 0.0f);
    m_accumulated.assign(n / 2 + 1, 0.0f);
    m_next.assign(n / 2 + 1, 0.0f);
    // Until it locks, the tone is taken to be where it was seen.
    if (hintHz > 0)
        m_tone = hintHz;
    setBand();
}

void ToneTracker::setHint(double hintHz)
{
    m_hint = hintHz;
    setBand();
    if (m_hint > 0 && std::abs(m_tone - m_hint) > m_span) {
        m_tone = m_hint;
        m_rate = 0;
        m_locked = false;
    }
}

void ToneTracker::follow(double hz)
{
    m_hint = hz;
    placeBand();
}

void ToneTracker::setBand()
{
    placeBand();
    std::fill(m_accumulated.begin(), m_accumulated.end(), 0.0f);
}

void ToneTracker::placeBand()
{
    double low = LowestToneHz;
    double high = HighestToneHz;
    if (m_hint > 0) {
        low = std::max(low, m_hint - m_span);
        high = std::min(high, m_hint + m_span);
        m_tone = std::clamp(m_tone, low, high);
    }
    high = std::min(high, m_sampleRate / 2 - 2 * m_binHz);
    m_first = static_cast<int>(std::ceil(low / m_binHz));
    m_last = std::max(m_first + FewestBins, static_cast<int>(std::floor(high / m_binHz)));
    m_last = std::min(m_last, m_size / 2 - 1);
    m_first = std::min(m_first, m_last - FewestBins);
    // Evidence outside the band is not kept up to date: stale, it would take over once the band
    // moves back over it.
    std::fill(m_accumulated.begin(), m_accumulated.begin() + m_first, 0.0F);
    std::fill(m_accumulated.begin() + m_last + 1, m_accumulated.end(), 0.0F);
}

double ToneTracker::peakFrequency(int bin) const
{
    // Parabola through the log powers around the peak.
    const auto at = [this](int k) {
        return std::log(std::max(m_power[static_cast<std::size_t>(k)], 1e-6f));
    };
    const auto a = static_cast<double>(at(bin - 1));
    const auto b = static_cast<double>(at(bin));
    const auto c = static_cast<double>(at(bin + 1));
    const double denominator = a - 2 * b + c;
    const double offset = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0;
    return (bin + offset) * m_binHz;
}

void ToneTracker::analyse(const float *frame)
{
    const auto in = m_fft.input();
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = frame[i] * m_window[i];
    m_fft.execute();
    const double dt = m_hop / m_sampleRate;
    m_heard = false;

    // Noise mean from the band's median (exponential distribution: mean = median / ln 2).
    m_scratch.clear();
    for (int k = m_first - 1; k <= m_last + 1; ++k) {
        const float p = m_fft.power(k);
        m_power[static_cast<std::size_t>(k)] = p;
        if (k >= m_first && k <= m_last)
            m_scratch.push_back(p);
    }
    auto middle = m_scratch.begin() + static_cast<std::ptrdiff_t>(m_scratch.size() / 2);
    std::nth_element(m_scratch.begin(), middle, m_scratch.end());
    const float noise = *middle / std::numbers::ln2_v<float>;
    if (!(noise > 0)) {
        // Digital silence: nothing to see, coast.
        m_tone += m_rate * dt;
        return;
    }
    for (int k = m_first - 1; k <= m_last + 1; ++k)
        m_power[static_cast<std::size_t>(k)] /= noise;

    // Track before detect: evidence follows a drifting peak.
    int best = m_first;
    for (int k = m_first; k <= m_last; ++k) {
        float carried = 0;
        for (int j = std::max(m_first, k - CarryBins); j <= std::min(m_last, k + CarryBins); ++j)
            carried = std::max(carried, m_accumulated[static_cast<std::size_t>(j)]);
        const float p = m_power[static_cast<std::size_t>(k)];
        const float hit = std::clamp((p - HitLevel) / HitSpan, 0.0F, 1.0F);
        m_next[static_cast<std::size_t>(k)] = Decay * carried + hit;
        if (m_next[static_cast<std::size_t>(k)] > m_next[static_cast<std::size_t>(best)])
            best = k;
    }
    std::swap(m_accumulated, m_next);
    const float bestEvidence = m_accumulated[static_cast<std::size_t>(best)];

    const double predicted = m_tone + m_rate * dt;
    if (m_locked) {
        const int centre = static_cast<int>(std::lround(predicted / m_binHz));
        float near = 0;
        for (int k = std::max(m_first, centre - SpreadBins);
             k <= std::min(m_last, centre + SpreadBins); ++k)
            near = std::max(near, m_accumulated[static_cast<std::size_t>(k)]);
        if (bestEvidence > LockLevel && bestEvidence > TakeOverRatio * near &&
            std::abs(best - centre) > TakeOverBins)
            m_locked = false; // another tone has taken over: acquire it
    }
    if (!m_locked) {
        if (bestEvidence > LockLevel) {
            m_locked = true;
            // The evidence spreads over neighbouring bins: start from this spectrum's peak.
            int peak = best;
            for (int k = std::max(m_first, best - SpreadBins);
                 k <= std::min(m_last, best + SpreadBins); ++k)
                if (m_power[static_cast<std::size_t>(k)] > m_power[static_cast<std::size_t>(peak)])
                    peak = k;
            m_tone = peakFrequency(peak);
            m_rate = 0;
            m_quietS = 0;
            m_heardHz = m_tone;
        } else {
            m_tone = predicted;
        }
        return;
    }

    const int reach = SpreadBins + static_cast<int>(std::ceil(ReachHz / m_binHz));
    const int centre = static_cast<int>(std::lround(predicted / m_binHz));
    int peak = -1;
    float peakPower = PeakLevel;
    // A tone coasting on a wrong rate would lose its signal: the signal is also looked for
    // where it was last heard.
    const int heardBin = static_cast<int>(std::lround(m_heardHz / m_binHz));
    const int low = std::max(m_first, std::min(centre, heardBin) - reach);
    const int high = std::min(m_last, std::max(centre, heardBin) + reach);
    for (int k = low; k <= high; ++k) {
        const float p = m_power[static_cast<std::size_t>(k)];
        if (p > peakPower) {
            peakPower = p;
            peak = k;
        }
    }
    const double peakHz = peak < 0 ? 0.0 : peakFrequency(peak);
    m_steady = peak >= 0 && m_steady > 0 && std::abs(peakHz - m_steadyHz) <= m_binHz
                   ? m_steady + 1
                   : (peak >= 0 ? 1 : 0);
    m_steadyHz = peakHz;
    const bool silent = m_quietS > QuietHoldS;
    const bool steady = m_steady >= (silent ? ReturnSpectra : SteadySpectra);
    m_quietS = steady ? 0.0 : m_quietS + dt;
    if (peak < 0) {
        // Coasting stays within the band: key up for long does not carry the tone away, and
        // after a long silence the tone holds.
        if (!silent)
            m_tone = std::clamp(predicted, m_first * m_binHz, m_last * m_binHz);
        return;
    }
    m_heard = steady || !silent;
    if (steady)
        m_heardHz = peakHz;
    const double error = peakHz - predicted;
    m_tone = predicted + ToneGain * error;
    if (steady && std::abs(error) <= RateErrorBins * m_binHz)
        m_rate = std::clamp(m_rate + RateGain * error / dt, -MaxRateHzPerS, MaxRateHzPerS);
}

} // namespace cw
