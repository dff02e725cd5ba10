#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

/// A streaming decoder for Morse (CW) audio that knows the shape of a beacon line: the identifier
/// ON0<digit>TR and eight bytes as hex digits. It listens to the whole band from 150 to 3,500 Hz
/// and follows every keyed signal in it on its own, each with its tone, speed and spacing. Fed
/// blocks of mono float samples; the events it reports are the same whatever the block sizes.
namespace cw {

/// Optional narrowing of the search. Zero means "find it".
struct Hints
{
    double wpm = 0;    ///< words per minute (PARIS), 8 to 40: the speed of every signal followed
    double toneHz = 0; ///< audio tone, 150 to 3,500 Hz: only the keyed signal nearest it
};

enum class EventKind
{
    Beacon,   ///< a beacon line that clearly beats every alternative: a frame
    Doubtful, ///< a beacon candidate too weak or incomplete to trust: never a frame
    Text,     ///< other Morse text heard (callsigns, "DE", prosigns, plain words)
};

struct Event
{
    EventKind kind = EventKind::Text;
    /// Beacon: canonical text "ON01TR 00 A0 7F 28 14 6E 70 78"; Doubtful: the best guess in the
    /// same form, '?' for characters not heard; Text: the Morse text, upper case.
    std::string text;
    double startS = 0;     ///< first element, seconds from the first sample fed
    double endS = 0;       ///< end of the last element, seconds
    double confidence = 0; ///< 0 to 1
    double toneHz = 0;     ///< tone of the signal that sent it, while it was heard
    double wpm = 0;        ///< speed measured while the event was heard
};

/// One keyed signal followed.
struct TrackStatus
{
    double toneHz = 0;  ///< Hz
    double wpm = 0;     ///< 0 while its speed is not yet measured
    double snrDb = -99; ///< 2,500 Hz noise bandwidth
};

/// What the decoder follows right now, for a live display.
struct Status
{
    double toneHz = 0;               ///< the strongest signal followed; 0 while none is
    double wpm = 0;                  ///< its speed; 0 while no speed is found
    double levelDb = -120;           ///< input level, dB relative to full scale (RMS)
    double snrDb = -99;              ///< its SNR, 2,500 Hz noise bandwidth
    std::vector<TrackStatus> tracks; ///< every keyed signal followed, in no particular order
    /// A tone or speed was hinted and nothing has keyed near it for the last ten seconds.
    bool hintUnheard = false;
    /// Samples fed that were no numbers or beyond ±8 (full scale is ±1): taken as 0 or clipped.
    std::int64_t repairedSamples = 0;
};

class Decoder
{
public:
    /// sampleRate in Hz, 8,000 to 768,000.
    explicit Decoder(double sampleRate, Hints hints = {});
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    /// Feeds the next samples, nominally within -1 to 1; any block size, including zero.
    void feed(std::span<const float> samples);
    /// Ends the stream: whatever is pending is decided and reported.
    void finish();
    /// Events decided since the last call, in time order.
    std::vector<Event> takeEvents();

    Status status() const;
    /// Changes the hints while running (a tone pinned on a live display, or freed with 0).
    void setHints(Hints hints);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace cw
