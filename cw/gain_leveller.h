#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace cw {

/// The correction, dB, for a band whose floor lies at `floorDb` where it lies at `averageDb` of
/// late: their difference, less a dead band. The floor of white noise scatters by a few tenths of
/// a dB from one stretch of rows to the next; left alone, weak keying reads as it would without
/// the correction, while an AGC's swings of several dB are undone but for the dead band.
double levellingDb(double floorDb, double averageDb);

/// Undoes a receiver's AGC on the audio the tracks read. The AGC sets the gain of the whole band
/// from its loudest signal: a strong station keying down pulls the beacon and the noise down by
/// several dB, and in its gaps (or the beacon's own) the noise rises again over the release time.
/// The band's floor (the median channel of each channelizer row, see KeyingDetector) moves with
/// that gain alone; each sample is scaled by the floor's slow average over the floor around it,
/// so a track's signal and noise keep their levels whatever the AGC does.
///
/// A sample waits for the rows around it (about 30 ms). Where the rows show no noise (digital
/// silence, a clean generator) or hold digital zero (an underrun empties part of a row, which
/// lowers its floor without any gain behind it), the gain is held.
class GainLeveller
{
public:
    /// `rowSamples`: samples from one channelizer row to the next.
    explicit GainLeveller(double rowSamples);

    /// The next sample.
    void push(float sample);
    /// A row centred at sample `centre` (counted from the first pushed) showed the band's floor
    /// at `floorDb` (-infinity: no noise), whose slow average is `averageDb`. Samples before the
    /// middle of the last few rows are levelled.
    void row(double centre, double floorDb, double averageDb);
    /// The stream ended: every sample still waiting is levelled at the last gain.
    void flush();
    /// Levelled samples since the last call, in order; valid until the next call of any member.
    const std::vector<float> &take();
    /// Amplitude gain of the last sample levelled.
    double gain() const { return m_gain; }

private:
    void level(double end, double gain);

    double m_rowSamples;
    std::deque<float> m_waiting;
    std::int64_t m_levelled = 0; ///< samples levelled so far
    std::deque<double> m_floors; ///< the band's floor in the last rows, dB
    double m_gainAt = 0;         ///< sample where m_gain holds
    double m_gain = 1;           ///< amplitude
    int m_zeroRun = 0;           ///< samples of zero up to the newest
    double m_lastZero = -1e18;   ///< newest sample inside digital zero
    std::vector<float> m_out;
    std::vector<float> m_taken;
};

} // namespace cw
