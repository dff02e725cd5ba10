#include "cw/keying_detector.h"

#include "cw/band_limits.h"

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

// Seconds of history judged: several characters even at 8 WPM.
constexpr double WindowS = 6;
// Renewals per second, and the first list waits for a second of rows.
constexpr double RenewalsPerSecond = 4;
constexpr std::size_t RenewalsBeforeFirst = 4;
// The noise is read from the 10th percentile of a channel's powers. Noise power is exponential,
// whose 10th percentile is ln(1 / 0.9) = 0.105 of its mean; a carrier's is near its mean.
constexpr double QuietQuantile = 0.10;
constexpr double QuietOfMean = 0.10536;
// Key-down is read from the 90th percentile: Morse keys down a third to a half of the time.
constexpr double LoudQuantile = 0.90;
// Key-down at least this far over the channel's noise (noise alone: about 2.3, or 3.6 dB).
constexpr double KeyedLevel = 5;
// A mark lasts from half the fastest dit (the channels smear it over two rows or more) to past
// the slowest dah: a slow hand's dahs run long.
constexpr double ShortestMarkS = ditSeconds(FastestWpm) / 2;
constexpr std::size_t FewestMarkRows = 2;
constexpr double LongestMarkS = 0.7;
static_assert(LongestMarkS > 3 * ditSeconds(SlowestWpm));
// The shorter marks (their first quartile) last a little longer than the fastest dit: a channel
// shows a 40 WPM dit (30 ms) as some 45 ms, its window smearing it by half its length, and noise
// may shorten a few. Impulsive noise (static, a coarse ADPCM or MP3 coder's) rises in runs of a
// row or two, every channel at once, and most harmonics of a voice pass through a channel in
// three or four as its pitch moves: they do not key.
constexpr double ShortestDitShare = 1.1;
// At least this many marks in the window, and few longer ones (a fade, a tune-up).
constexpr int FewestMarks = 4;
constexpr double LongMarksShare = 0.25;
// The dB scale of the powers: fine enough for the quantiles, wide enough for any input (full
// scale is 0 dB; the decoder clips samples at +18 dB).
constexpr double StepDb = 0.25;
constexpr double BottomDb = -170;
constexpr double TopDb = 50;
constexpr int Steps = static_cast<int>((TopDb - BottomDb) / StepDb);
// The window's highest sidelobe (Blackman: -58 dB), with a margin.
constexpr double SidelobeLevel = 3e-6;
// Keying clicks of a strong signal key the channels beside it in step with it, some 25 dB and
// more below it within about 400 Hz; a signal that much weaker that near is not followed.
constexpr double ClickLevel = 3e-3;
constexpr int ClickReachBins = 13;
// A leak of a signal into its neighbours lies within the window's main lobe (3 bins).
constexpr int MainLobeBins = 3;

int stepOf(float power)
{
    const double db = power > 0 ? 10 * std::log10(static_cast<double>(power)) : BottomDb;
    return std::clamp(static_cast<int>((db - BottomDb) / StepDb), 0, Steps - 1);
}

double powerOf(double step)
{
    return std::pow(10.0, (BottomDb + (step + 0.5) * StepDb) / 10);
}

} // namespace

KeyingDetector::KeyingDetector(int channels, double rowsPerSecond, float floorPower)
    : m_channels(channels), m_rowsPerSecond(rowsPerSecond), m_floorPower(floorPower),
      m_rows(static_cast<std::size_t>(std::lround(WindowS * rowsPerSecond))),
      m_every(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::lround(rowsPerSecond / RenewalsPerSecond))))
{
    m_history.assign(m_rows * static_cast<std::size_t>(channels), 0);
    m_counts.assign(static_cast<std::size_t>(channels) * Steps, 0);
    m_lowest.assign(static_cast<std::size_t>(channels), 0);
}

bool KeyingDetector::push(std::span<const float> row)
{
    const auto channels = static_cast<std::size_t>(m_channels);
    const std::size_t at = (m_pushed % m_rows) * channels;
    for (std::size_t c = 0; c < channels; ++c) {
        auto *counts = &m_counts[c * Steps];
        if (m_pushed >= m_rows)
            --counts[m_history[at + c]];
        const auto step = static_cast<std::uint16_t>(stepOf(c < row.size() ? row[c] : 0.0F));
        m_history[at + c] = step;
        ++counts[step];
        // Quantiles are counted from the lowest step that holds a row, far above the bottom.
        int &lowest = m_lowest[c];
        lowest = std::min(lowest, static_cast<int>(step));
        while (counts[lowest] == 0)
            ++lowest;
    }
    ++m_pushed;
    if (m_pushed % m_every != 0 || m_pushed < m_every * RenewalsBeforeFirst)
        return false;

    // No channel's noise is taken below the window's sidelobes under the loudest channel: in
    // audio without noise a strong signal's leakage would key everywhere.
    m_floor = m_floorPower;
    for (std::size_t c = 0; c < channels; ++c)
        m_floor = std::max(m_floor, static_cast<float>(SidelobeLevel * powerOf(stepAt(c, 1.0))));
    std::vector<KeyedChannel> found;
    std::vector<double> levels(channels, 0.0);
    for (int c = 0; c < m_channels; ++c) {
        const KeyedChannel keyed = judge(c);
        if (keyed.marks > 0) {
            found.push_back(keyed);
            levels[static_cast<std::size_t>(c)] = keyed.levelDb;
        }
    }
    std::sort(found.begin(), found.end(),
              [](const KeyedChannel &a, const KeyedChannel &b) { return a.levelDb > b.levelDb; });
    m_keyed.clear();
    for (const auto &candidate : found) {
        const bool leak = std::any_of(m_keyed.begin(), m_keyed.end(), [&](const KeyedChannel &k) {
            const double apart = std::abs(k.channel - candidate.channel);
            return apart <= MainLobeBins ||
                   (apart <= ClickReachBins && candidate.power < ClickLevel * k.power);
        });
        if (leak)
            continue;
        // Between bins: a parabola through the levels of the neighbours.
        KeyedChannel peak = candidate;
        const auto c = static_cast<int>(candidate.channel);
        if (c > 0 && c + 1 < m_channels) {
            const double a = levels[static_cast<std::size_t>(c - 1)];
            const double b = levels[static_cast<std::size_t>(c)];
            const double d = levels[static_cast<std::size_t>(c + 1)];
            const double denominator = a - 2 * b + d;
            if (a > 0 && d > 0 && denominator < 0)
                peak.channel += std::clamp(0.5 * (a - d) / denominator, -0.5, 0.5);
        }
        m_keyed.push_back(peak);
    }
    return true;
}

int KeyingDetector::stepAt(std::size_t channel, double quantile) const
{
    const std::size_t filled = std::min(m_pushed, m_rows);
    const auto *counts = &m_counts[channel * Steps];
    const auto rank = static_cast<std::size_t>(quantile * static_cast<double>(filled - 1));
    std::size_t seen = 0;
    for (int step = m_lowest[channel]; step < Steps; ++step) {
        seen += counts[step];
        if (seen > rank)
            return step;
    }
    return Steps - 1;
}

double KeyingDetector::lockstep(int a, int b) const
{
    const std::size_t filled = std::min(m_pushed, m_rows);
    if (filled < 2 || a < 0 || b < 0 || a >= m_channels || b >= m_channels)
        return 0;
    const auto channels = static_cast<std::size_t>(m_channels);
    double sumA = 0;
    double sumB = 0;
    double sumAA = 0;
    double sumBB = 0;
    double sumAB = 0;
    for (std::size_t row = 0; row < filled; ++row) {
        const double x = m_history[row * channels + static_cast<std::size_t>(a)];
        const double y = m_history[row * channels + static_cast<std::size_t>(b)];
        sumA += x;
        sumB += y;
        sumAA += x * x;
        sumBB += y * y;
        sumAB += x * y;
    }
    const auto n = static_cast<double>(filled);
    const double varA = sumAA - sumA * sumA / n;
    const double varB = sumBB - sumB * sumB / n;
    if (varA <= 0 || varB <= 0)
        return 0;
    return (sumAB - sumA * sumB / n) / std::sqrt(varA * varB);
}

double KeyingDetector::keyDownPower(int channel) const
{
    if (channel < 0 || channel >= m_channels || m_pushed == 0)
        return 0;
    return powerOf(stepAt(static_cast<std::size_t>(channel), LoudQuantile));
}

KeyedChannel KeyingDetector::judge(int channel)
{
    const std::size_t filled = std::min(m_pushed, m_rows);
    const auto channels = static_cast<std::size_t>(m_channels);
    const auto c = static_cast<std::size_t>(channel);
    const double noise =
        std::max(powerOf(stepAt(c, QuietQuantile)) / QuietOfMean, static_cast<double>(m_floor));
    const int loudStep = stepAt(c, LoudQuantile);
    const double loud = powerOf(loudStep);
    KeyedChannel keyed;
    keyed.channel = channel;
    if (!(loud > KeyedLevel * noise))
        return keyed;
    // Marks: runs above the geometric middle of noise and key-down, at least two rows long.
    const int threshold = stepOf(static_cast<float>(std::sqrt(loud * noise)));
    const double rowS = 1 / m_rowsPerSecond;
    m_lengths.clear();
    int longMarks = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i <= filled; ++i) {
        if (i < filled) {
            const std::size_t row = (m_pushed - filled + i) % m_rows;
            if (m_history[row * channels + static_cast<std::size_t>(channel)] > threshold) {
                ++run;
                continue;
            }
        }
        const double length = static_cast<double>(run) * rowS;
        if (run >= FewestMarkRows && length >= ShortestMarkS) {
            if (length <= LongestMarkS)
                m_lengths.push_back(length);
            else
                ++longMarks;
        }
        run = 0;
    }
    const auto marks = static_cast<int>(m_lengths.size());
    if (marks < FewestMarks || longMarks > LongMarksShare * marks)
        return keyed;
    auto quarter = m_lengths.begin() + static_cast<std::ptrdiff_t>(m_lengths.size() / 4);
    std::nth_element(m_lengths.begin(), quarter, m_lengths.end());
    if (*quarter < ShortestDitShare * ditSeconds(FastestWpm))
        return keyed;
    // The dit: the shortest marks, which beacon lines of digits (mostly dahs) send seldom.
    auto tenth = m_lengths.begin() + static_cast<std::ptrdiff_t>(m_lengths.size() / 10);
    std::nth_element(m_lengths.begin(), tenth, quarter);
    keyed.levelDb = 10 * std::log10(loud / noise);
    keyed.power = loud;
    keyed.ditS = *tenth;
    keyed.marks = marks;
    return keyed;
}

} // namespace cw
