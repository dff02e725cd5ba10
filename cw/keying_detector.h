#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cw {

/// A channel whose power keys on and off as Morse does.
struct KeyedChannel
{
    double channel = 0; ///< channel index, between bins where the peak lies between them
    double levelDb = 0; ///< key-down power over the channel's own noise
    double power = 0;   ///< key-down power, full scale 1
    double ditS = 0;    ///< the shortest marks seen (their 10th percentile), seconds: about a dit
    int marks = 0;      ///< marks seen in the window
};

/// Watches every channel's power for keying: on/off structure at Morse speeds over the last few
/// seconds. The noise of a channel is read from its own quietest moments, so a steady carrier,
/// hum or a slow fade (whose quietest moments are as loud as the rest) never keys however strong
/// it is, and noise alone never rises far above its own floor for long.
class KeyingDetector
{
public:
    /// channels per row, rows per second; floorPower the weakest power taken as noise (digital
    /// silence has none).
    KeyingDetector(int channels, double rowsPerSecond, float floorPower);

    /// Adds a row of channel powers. True when the list of keyed channels was renewed.
    bool push(std::span<const float> row);
    /// Keyed channels as of the last renewal, strongest first; a signal's leakage into the
    /// channels beside it is not listed.
    const std::vector<KeyedChannel> &keyed() const { return m_keyed; }
    /// How closely two channels' powers moved together over the window, from -1 to 1: a
    /// signal's harmonics, images and clicks key in lockstep with it, another station does not.
    double lockstep(int a, int b) const;
    /// A channel's key-down power over the window (its 90th percentile), full scale 1.
    double keyDownPower(int channel) const;
    double windowS() const { return static_cast<double>(m_rows) / m_rowsPerSecond; }
    std::size_t rowsPerRenewal() const { return m_every; }

private:
    KeyedChannel judge(int channel);
    /// The step of the fine dB scale at a quantile of a channel's powers in the window.
    int stepAt(std::size_t channel, double quantile) const;

    int m_channels;
    double m_rowsPerSecond;
    float m_floorPower;
    float m_floor = 0;   ///< this renewal's: m_floorPower, or the sidelobes of the loudest channel
    std::size_t m_rows;  ///< rows in the window
    std::size_t m_every; ///< rows between renewals
    /// Powers as steps of a fine dB scale, [row % m_rows][channel], and per channel how many of
    /// the window's rows fell on each step: quantiles without sorting.
    std::vector<std::uint16_t> m_history;
    std::vector<std::uint16_t> m_counts; ///< [channel][step]
    std::vector<int> m_lowest;           ///< [channel]: no step below holds a row
    std::size_t m_pushed = 0;
    std::vector<double> m_lengths;
    std::vector<KeyedChannel> m_keyed;
};

} // namespace cw
