#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SF_VIRTUAL_IO;

/// The bytes of a sound file as its decoder reads them.
namespace audio {

/// A regular file seen from the byte where its sound starts (junk before it left out), with the
/// placeholder sizes of a WAV written as a stream replaced by the real ones. Libsndfile reads it
/// through its virtual I/O (see io()); it also remembers how far the decoder read.
class SoundFileBytes
{
public:
    SoundFileBytes() = default;
    ~SoundFileBytes();
    SoundFileBytes(const SoundFileBytes &) = delete;
    SoundFileBytes &operator=(const SoundFileBytes &) = delete;

    /// Opens `path` from byte `start`; false with the system's reason in `error`.
    bool open(const std::string &path, std::int64_t start, std::string &error);

    /// A WAV whose recorder was killed before it wrote its sizes (0), or that went to a pipe
    /// (0xFFFFFFFF, or 0x7FFFF000 from sox), holds its sound up to the end of the file: those
    /// sizes read as the ones that end there. True when a size was replaced.
    bool replaceStreamedWavSizes();

    /// True when the file is an Ogg stream whose last page is cut off by the end of the file. A
    /// stream that ends on a whole page is complete, end-of-stream flag or not.
    bool endsInsideOggPage() const;
    /// True when the last MPEG audio frame of the file reaches past its end.
    bool endsInsideMpegFrame() const;

    /// Bytes from the start of the sound to the end of the file.
    std::int64_t size() const { return m_size; }
    /// True once the decoder has asked for the last byte.
    bool readToEnd() const { return m_furthest >= m_size; }

    /// Libsndfile's virtual I/O over these bytes: pass `this` as its user data.
    static SF_VIRTUAL_IO *io();

    /// The decoder's side: reads at the current position (replaced sizes applied), moves it.
    std::int64_t read(void *into, std::int64_t count);
    std::int64_t seek(std::int64_t offset, int whence);
    std::int64_t tell() const { return m_position; }

private:
    std::int64_t readRaw(std::int64_t at, void *into, std::int64_t count) const;
    std::uint32_t readLittle32(std::int64_t at) const;

    int m_fd = -1;
    std::int64_t m_start = 0;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    std::int64_t m_furthest = 0;
    std::vector<std::pair<std::int64_t, std::uint32_t>> m_replaced; ///< offset, little-endian value
};

} // namespace audio
