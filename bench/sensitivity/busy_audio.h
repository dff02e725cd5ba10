#pragma once

#include "tools/siggen/beacon_signal.h"

#include <cstddef>
#include <span>
#include <vector>

// A busy band as a receiver delivers it: the beacon, another station keying traffic at another
// tone, and a steady carrier, in white noise, produced block by block so that hours need no
// memory.
namespace sensitivity {

struct BusyBand
{
    double beaconHz = 1000;
    double beaconWpm = 20;
    double snrDb = 10; ///< the beacon's, over white noise in 2,500 Hz
    double stationHz = 600;
    double stationWpm = 18;
    double stationDb = 0; ///< the other station's level over the beacon's
    double carrierHz = 1350;
    double carrierDb = 12; ///< the carrier's level over the beacon's
};

class BusyAudio
{
public:
    /// About `seconds` of the band at `rate` Hz: beacon lines back to back with their pauses.
    BusyAudio(const BusyBand &band, double rate, double seconds, unsigned long long seed);

    /// Writes the next samples into `out`; returns how many (fewer only at the end).
    std::size_t read(std::span<float> out);

    /// The beacon lines sent.
    const std::vector<siggen::TruthLine> &truth() const { return m_beacon.truth(); }
    double durationS() const { return m_beacon.durationS(); }

private:
    siggen::BeaconSignal m_beacon;
    siggen::BeaconSignal m_station;
    std::vector<float> m_other;
    double m_carrierAmplitude = 0;
    double m_carrierStep = 0; ///< radians per sample
    double m_carrierPhase = 0;
};

} // namespace sensitivity
