#include "cw/tone_tracker.h"

#include "cw/band_limits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cw {
namespace {

constexpr float HitLevel = 6;  // bin power over the noise mean where a hit starts to count
constexpr float PeakLevel = 8; // a peak strong enough to steer the tracker
constexpr float Decay = 0.96f; // per spectrum, for the accumulated evidence
constexpr float LockLevel = 2.5f;
constexpr double MaxRateHzPerS = 250;

// About 8 Hz per bin at any rate.
int frameSizeFor(double sampleRate)
{
    int size = 256;
    while (size < sampleRate / 8.0)
        size *= 2;
    return size;
}

} // namespace

ToneTracker::ToneTracker(double sampleRate, double hintHz, double spanHz)
    : m_sampleRate(sampleRate), m_hint(hintHz), m_span(spanHz), m_size(frameSizeFor(sampleRate)),
      m_fft(m_size)
{
    m_hop = m_size / 4;
    m_binHz = sampleRate / m_size;
    const auto n = static_cast<std::size_t>(m_size);
    m_window.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_window[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                    static_cast<double>(n)));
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
    m_last = std::max(m_first + 8, static_cast<int>(std::floor(high / m_binHz)));
    m_last = std::min(m_last, m_size / 2 - 1);
    m_first = std::min(m_first, m_last - 8);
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

    // Track before detect: evidence follows a drifting peak by up to two bins per spectrum.
    int best = m_first;
    for (int k = m_first; k <= m_last; ++k) {
        float carried = 0;
        for (int j = std::max(m_first, k - 2); j <= std::min(m_last, k + 2); ++j)
            carried = std::max(carried, m_accumulated[static_cast<std::size_t>(j)]);
        const float p = m_power[static_cast<std::size_t>(k)];
        const float hit = std::clamp((p - HitLevel) / 10.0f, 0.0f, 1.0f);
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
        for (int k = std::max(m_first, centre - 3); k <= std::min(m_last, centre + 3); ++k)
            near = std::max(near, m_accumulated[static_cast<std::size_t>(k)]);
        if (bestEvidence > LockLevel && bestEvidence > 2 * near && std::abs(best - centre) > 4)
            m_locked = false; // another tone has taken over: acquire it
    }
    if (!m_locked) {
        if (bestEvidence > LockLevel) {
            m_locked = true;
            // The evidence spreads over neighbouring bins: start from this spectrum's peak.
            int peak = best;
            for (int k = std::max(m_first, best - 3); k <= std::min(m_last, best + 3); ++k)
                if (m_power[static_cast<std::size_t>(k)] > m_power[static_cast<std::size_t>(peak)])
                    peak = k;
            m_tone = peakFrequency(peak);
            m_rate = 0;
        } else {
            m_tone = predicted;
        }
        return;
    }

    const int reach = 3 + static_cast<int>(std::ceil(12.0 / m_binHz));
    const int centre = static_cast<int>(std::lround(predicted / m_binHz));
    int peak = -1;
    float peakPower = PeakLevel;
    for (int k = std::max(m_first, centre - reach); k <= std::min(m_last, centre + reach); ++k) {
        const float p = m_power[static_cast<std::size_t>(k)];
        if (p > peakPower) {
            peakPower = p;
            peak = k;
        }
    }
    if (peak < 0) {
        // Coasting stays within the band: key up for long does not carry the tone away.
        m_tone = std::clamp(predicted, m_first * m_binHz, m_last * m_binHz);
        return;
    }
    m_heard = true;
    const double error = peakFrequency(peak) - predicted;
    m_tone = predicted + 0.35 * error;
    m_rate = std::clamp(m_rate + 0.02 * error / dt, -MaxRateHzPerS, MaxRateHzPerS);
}

} // namespace cw
