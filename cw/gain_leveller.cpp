#include "cw/gain_leveller.h"

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

// The floor is averaged over this many rows (40 ms at the channelizer's 8 ms): over a hundred
// channels a single row's median scatters by some 0.5 dB in white noise, five rows' by 0.2.
constexpr std::size_t FloorRows = 5;
constexpr std::size_t MiddleRow = FloorRows / 2; // rows back from the newest
// At most this much correction either way; an AGC swings less.
constexpr double LargestDb = 30;
constexpr double DeadBandDb = 1;
// This many samples of exact zero in a row are digital zero; noise, even quantised to 16 bits,
// seldom gives more than one or two.
constexpr int ZeroRun = 8;
// A row reaches this many rows' spacing either side of its centre (a window of four hops), and a
// little more.
constexpr double RowReach = 3;

} // namespace

double levellingDb(double floorDb, double averageDb)
{
    const double db = averageDb - floorDb;
    return std::clamp(db > 0 ? std::max(0.0, db - DeadBandDb) : std::min(0.0, db + DeadBandDb),
                      -LargestDb, LargestDb);
}

GainLeveller::GainLeveller(double rowSamples) : m_rowSamples(rowSamples) {}

void GainLeveller::push(float sample)
{
    m_waiting.push_back(sample);
    m_zeroRun = sample == 0.0F ? m_zeroRun + 1 : 0;
    if (m_zeroRun >= ZeroRun)
        m_lastZero = static_cast<double>(m_levelled) + static_cast<double>(m_waiting.size()) - 1;
}

void GainLeveller::row(double centre, double floorDb, double averageDb)
{
    m_floors.push_back(floorDb);
    if (m_floors.size() > FloorRows)
        m_floors.pop_front();
    const double half = static_cast<double>(MiddleRow) * m_rowSamples;
    const double oldest = centre - 2 * half - RowReach * m_rowSamples;
    const bool noise =
        m_floors.size() == FloorRows &&
        std::all_of(m_floors.begin(), m_floors.end(), [](double db) { return std::isfinite(db); });
    double gain = m_gain;
    if (noise && m_lastZero < oldest && std::isfinite(averageDb)) {
        double sum = 0;
        for (const double db : m_floors)
            sum += std::pow(10.0, db / 10);
        const double recentDb = 10 * std::log10(sum / static_cast<double>(FloorRows));
        gain = std::pow(10.0, levellingDb(recentDb, averageDb) / 20);
    }
    level(centre - half, gain);
}

void GainLeveller::flush()
{
    level(static_cast<double>(m_levelled) + static_cast<double>(m_waiting.size()), m_gain);
}

void GainLeveller::level(double end, double gain)
{
    // The gain goes linearly from where it was last read to `end`.
    const double span = std::max(1.0, end - m_gainAt);
    for (; static_cast<double>(m_levelled) < end && !m_waiting.empty(); ++m_levelled) {
        const double f = std::clamp((static_cast<double>(m_levelled) - m_gainAt) / span, 0.0, 1.0);
        m_out.push_back(static_cast<float>(static_cast<double>(m_waiting.front()) *
                                           (m_gain + (gain - m_gain) * f)));
        m_waiting.pop_front();
    }
    m_gainAt = std::max(m_gainAt, end);
    m_gain = gain;
}

const std::vector<float> &GainLeveller::take()
{
    m_taken.swap(m_out);
    m_out.clear();
    return m_taken;
}

} // namespace cw
