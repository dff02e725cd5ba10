#pragma once

#include <cstddef>
#include <memory>

struct mpg123_handle_struct;

namespace audio {

class SoundFileBytes;

/// MPEG audio (MP3 and its layers I and II) decoded with libmpg123, told to keep quiet: damaged
/// frames are Corvessa's to report, never the library's notes on the terminal.
class MpegStream
{
public:
    /// Starts decoding `bytes`, which must outlive this object; isOpen() tells whether a frame
    /// was found.
    explicit MpegStream(SoundFileBytes &bytes);
    ~MpegStream();
    MpegStream(const MpegStream &) = delete;
    MpegStream &operator=(const MpegStream &) = delete;

    bool isOpen() const { return m_channels > 0; }
    long rate() const { return m_rate; }
    int channels() const { return m_channels; }
    /// Frames (samples per channel) in the stream as its header or its size tells; -1 unknown.
    long long frames() const { return m_frames; }

    /// Decodes up to `frames` frames into `into` (interleaved); 0 at the end or on damage.
    std::size_t read(float *into, std::size_t frames);
    /// True when decoding stopped on a frame it could not decode rather than at the end.
    bool damaged() const { return m_damaged; }

private:
    struct Deleter
    {
        void operator()(mpg123_handle_struct *handle) const;
    };
    std::unique_ptr<mpg123_handle_struct, Deleter> m_handle;
    long m_rate = 0;
    int m_channels = 0;
    long long m_frames = -1;
    bool m_damaged = false;
    bool m_ended = false;
};

} // namespace audio
