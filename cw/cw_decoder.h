#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

/// A streaming decoder for Morse (CW) audio that knows the shape of a beacon line: the identifier
/// ON0<digit>TR and eight bytes as hex digits. Fed blocks of mono float samples; the events it
/// reports are the same whatever the block sizes.
namespace cw {

/// Optional narrowing of the search. Zero means "find it".
struct Hints
{
    double wpm = 0;    ///< words per minute (PARIS), 10 to 35
    double toneHz = 0; ///< audio tone, 150 to 3,500 Hz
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
    double toneHz = 0;     ///< tone followed while the event was heard
    double wpm = 0;        ///< speed measured while the event was heard
};

/// What the decoder follows right now, for a live display.
struct Status
{
    double toneHz = 0;     ///< 0 while no tone is found
    double wpm = 0;        ///< 0 while no speed is found
    double levelDb = -120; ///< input level, dB relative to full scale (RMS)
    double snrDb = -99;    ///< estimated SNR of the followed tone, 2,500 Hz noise bandwidth
};

class Decoder
{
public:
    /// sampleRate in Hz, 8,000 to 48,000.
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
