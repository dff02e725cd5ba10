/*
 * Builds a crowded test band from three sources mixed sample by sample: a beacon with its noise, a
 * station sending traffic, and a steady carrier. The station is sized from the beacon. Each read
 * takes as many samples as the beacon yields and adds the station's and carrier's samples.
 */
#include "bench/sensitivity/busy_audio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sensitivity {

namespace {

// A beacon line at 20 WPM with its pause after it, seconds.
constexpr double BeaconLineS = 22.5;
// The beacon's key-down amplitude: room below full scale for the carrier 12 dB up and the noise.
constexpr double BeaconAmplitude = 0.1;

siggen::Options beaconOptions(const BusyBand &band, double rate, double seconds,
                              unsigned long long seed)
{
    siggen::Options options;
    options.seed = seed;
    options.sampleRate = rate;
    // Enough lines to cover the requested length, at least one: 60 s gives ceil(60 / 22.5) = 3.
    options.lineCount = std::max(1, static_cast<int>(std::ceil(seconds / BeaconLineS)));
    options.wpm = band.beaconWpm;
    options.toneHz = band.beaconHz;
    options.snrDb = band.snrDb;
    options.amplitude = BeaconAmplitude;
    return options;
}

siggen::Options stationOptions(const BusyBand &band, const siggen::BeaconSignal &beacon,
                               unsigned long long seed)
{
    siggen::Options options;
    // Offset from the beacon's seed so the two generators are not seeded alike.
    options.seed = seed + 7;
    options.sampleRate = beacon.sampleRate();
    options.content = siggen::Content::Traffic;
    options.durationS = beacon.durationS();
    options.wpm = band.stationWpm;
    options.toneHz = band.stationHz;
    // Noise is already in the beacon signal; adding it here would double it.
    options.noise = false;
    // The level is set relative to the beacon in dB: stationDb 6 gives 0.1 × 10^(6/20) ≈ 0.2.
    options.amplitude = BeaconAmplitude * std::pow(10.0, band.stationDb / 20);
    options.leadInS = 0.3;
    return options;
}

} // namespace

// m_station takes its rate and length from m_beacon, so m_beacon must be constructed first; the
// carrier advances 2π·carrierHz/rate radians per sample, for example about 0.131 for 1000 Hz at
// 48000 Hz.
BusyAudio::BusyAudio(const BusyBand &band, double rate, double seconds, unsigned long long seed)
    : m_beacon(beaconOptions(band, rate, seconds, seed)),
      m_station(stationOptions(band, m_beacon, seed)),
      m_carrierAmplitude(BeaconAmplitude * std::pow(10.0, band.carrierDb / 20)),
      m_carrierStep(2 * std::numbers::pi * band.carrierHz / rate)
{
}

std::size_t BusyAudio::read(std::span<float> out)
{
    const std::size_t count = m_beacon.read(out);
    // Zeros come first, so samples the station does not supply add nothing.
    m_other.assign(count, 0.0F);
    m_station.read(m_other);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] += m_other[i] + static_cast<float>(m_carrierAmplitude * std::sin(m_carrierPhase));
        // Wrapping the phase keeps it small, so sin stays accurate over long runs.
        m_carrierPhase = std::fmod(m_carrierPhase + m_carrierStep, 2 * std::numbers::pi);
    }
    return count;
}

} // namespace sensitivity
