#pragma once

#include "cw/cw_decoder.h"

#include <memory>
#include <vector>

namespace cw {

/// Maps sample counts after resampling back to seconds of the input.
struct WideClock
{
    double inputRate = 8000; ///< Hz
    int factor = 1;          ///< input samples per resampled sample
    double delay = 0;        ///< resampling filter delay, input samples

    double rate() const { return inputRate / factor; }
    /// Seconds from the first input sample to resampled sample `wide`.
    double seconds(double wide) const { return ((wide + 1) * factor - 1 - delay) / inputRate; }
    /// The resampled sample at a time.
    double wideAt(double seconds) const { return (seconds * inputRate + 1 + delay) / factor - 1; }
};

/// What a track starts from.
struct TrackSetup
{
    WideClock clock;
    double toneHz = 1000;    ///< where its signal was seen
    double spanHz = 60;      ///< how far from it the tone is looked for at first
    double wpmHint = 0;      ///< 0: any speed
    long long firstWide = 0; ///< resampled sample the track's first sample is
};

/// One keyed signal followed on its own: its tone (drift and all), its noise, its speed, and
/// its beacon lines and plain Morse, reported as events that carry its tone.
class Track
{
public:
    explicit Track(const TrackSetup &setup);
    ~Track();
    Track(const Track &) = delete;
    Track &operator=(const Track &) = delete;

    /// The next resampled sample.
    void feed(float sample);
    /// Ends the track: whatever is pending is decided.
    void finish();
    /// Events decided since the last call.
    std::vector<Event> takeEvents();

    /// Tone followed now, Hz (the first tone until it is found).
    double toneHz() const;
    bool locked() const;
    /// Where the track's signal was last heard, Hz: steadier than the tone, which coasts on its
    /// drift while the key is up.
    double centreHz() const;
    /// Speed, 0 until measured.
    double wpm() const;
    /// SNR in 2,500 Hz, dB; -99 while unknown.
    double snrDb() const;
    /// Moves the band searched (a hint given or a neighbouring channel keyed).
    void follow(double hz);
    void setWpmHint(double wpm);
    /// The tone's drift, Hz/s; 0 until the tone is found.
    double driftHzPerS() const;
    /// An idle track follows its tone, noise and speed but reads nothing: what is kept (the
    /// last 16 s) is read once it wakes.
    void setIdle(bool idle);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace cw
