/*
 * Presents a file, starting at a given offset, as a seekable byte stream for decoders. readRaw
 * does positional reads that leave the decoder's position alone. read() lays stored little-endian
 * values over the bytes it returns, so WAV header sizes are corrected without changing the file,
 * and it records the furthest point reached for readToEnd(). The Ogg and MPEG end checks walk the
 * raw bytes independently of the decoder's position.
 */
#include "audio/sound_file_bytes.h"

#include "audio/audio_format.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {
namespace {

// Sizes a WAV writer leaves when it cannot go back to fill them in: 0 when it was stopped
// before, all ones or just under 2 GiB (sox) when it wrote to a pipe.
bool isStreamedSize(std::uint32_t size)
{
    // Both 0xFFFFFFFF and 0x7FFFF000 fall in the upper range.
    return size == 0 || size >= 0x7FFFF000;
}

constexpr std::uint32_t LargestSize = 0xFFFFFFFE; // even: a chunk's size before its pad byte

SoundFileBytes &self(void *data)
{
    return *static_cast<SoundFileBytes *>(data);
}

} // namespace

SoundFileBytes::~SoundFileBytes()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SoundFileBytes::open(const std::string &path, std::int64_t start, std::string &error)
{
    // O_CLOEXEC keeps the descriptor from leaking into child processes.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0) {
        error = std::strerror(errno);
        return false;
    }
    m_start = start;
    // A start past the end gives a size of 0, not a negative one.
    m_size = std::max<std::int64_t>(0, status.st_size - start);
    return true;
}

std::int64_t SoundFileBytes::readRaw(std::int64_t at, void *into, std::int64_t count) const
{
    auto *bytes = static_cast<char *>(into);
    std::int64_t done = 0;
    // The count is limited to the bytes past `at`; for example, with a size of 100, at 90 and
    // count 20, only 10 bytes are read, and an `at` past the end reads nothing.
    count = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(0, m_size - at));
    while (done < count) {
        const auto got = ::pread(m_fd, bytes + done, static_cast<std::size_t>(count - done),
                                 static_cast<off_t>(m_start + at + done));
        // A read interrupted by a signal is retried; end of file or an error stops the loop with a
        // short count.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

std::uint32_t SoundFileBytes::readLittle32(std::int64_t at) const
{
    std::array<unsigned char, 4> b{};
    // A short read yields 0, which isStreamedSize counts as a streamed size.
    if (readRaw(at, b.data(), 4) != 4)
        return 0;
    std::uint32_t value = 0;
    // This assembles bytes 01 02 03 04 into 0x04030201.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | b[static_cast<std::size_t>(i)];
    return value;
}

std::int64_t SoundFileBytes::read(void *into, std::int64_t count)
{
    const std::int64_t got = readRaw(m_position, into, count);
    auto *bytes = static_cast<unsigned char *>(into);
    // Only the bytes of each stored value that fall inside this read are overwritten, so a read
    // that starts midway through a value gets the right part of it.
    for (const auto &[at, value] : m_replaced)
        for (std::int64_t i = 0; i < 4; ++i)
            if (at + i >= m_position && at + i < m_position + got)
                bytes[at + i - m_position] = static_cast<unsigned char>(value >> (8 * i));
    m_position += got;
    // A short read counts as asking beyond the last byte, so readToEnd() becomes true.
    m_furthest = std::max(m_furthest, m_position + (got < count ? 1 : 0));
    return got;
}

std::int64_t SoundFileBytes::seek(std::int64_t offset, int whence)
{
    // SEEK_SET uses base 0; a result below 0 is clamped to 0, and a position past the end simply
    // reads nothing.
    const std::int64_t base = whence == SEEK_CUR ? m_position : whence == SEEK_END ? m_size : 0;
    m_position = std::max<std::int64_t>(0, base + offset);
    return m_position;
}

bool SoundFileBytes::replaceStreamedWavSizes()
{
    std::array<char, 12> riff{};
    if (readRaw(0, riff.data(), 12) != 12 || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return false;
    bool replaced = false;
    // The chunks up to the sound; a chunk before it with a streamed size ends the walk.
    for (std::int64_t at = 12; at + 8 <= m_size;) {
        std::array<char, 4> id{};
        readRaw(at, id.data(), 4);
        const std::uint32_t size = readLittle32(at + 4);
        if (std::memcmp(id.data(), "data", 4) == 0) {
            if (isStreamedSize(size)) {
                // For example, with 1,000,044 bytes and "data" at 36, the new size is 1,000,044 −
                // 36 − 8 = 1,000,000.
                const auto rest = std::min<std::int64_t>(m_size - at - 8, LargestSize);
                m_replaced.emplace_back(at + 4, static_cast<std::uint32_t>(rest));
                replaced = true;
            }
            break;
        }
        // The walk cannot step past a chunk whose size is unknown.
        if (isStreamedSize(size))
            break;
        // For example, a size of 25 advances by 8 + 25 + 1 pad = 34 bytes.
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    // The RIFF size at offset 4 is set to everything after its 8-byte header whenever the data
    // size was replaced or is itself streamed.
    if (replaced || isStreamedSize(readLittle32(4))) {
        m_replaced.emplace_back(
            4, static_cast<std::uint32_t>(std::min<std::int64_t>(m_size - 8, LargestSize)));
        replaced = true;
    }
    return replaced;
}

bool SoundFileBytes::endsInsideOggPage() const
{
    // Page header: "OggS", version, flags, granule (8), serial, sequence, CRC, segment count.
    constexpr std::int64_t HeaderBytes = 27;
    std::int64_t at = 0;
    while (at < m_size) {
        std::array<unsigned char, HeaderBytes> header{};
        // A cut-off page header means the file ends inside a page.
        if (readRaw(at, header.data(), HeaderBytes) != HeaderBytes)
            return true;
        if (std::memcmp(header.data(), "OggS", 4) != 0)
            return false; // not a page: damage, not an end, is for the decoder to find
        // Byte 26 holds the segment count, and the lacing values that follow add up to the body
        // length.
        const int segments = header[26];
        std::array<unsigned char, 255> lacing{};
        if (readRaw(at + HeaderBytes, lacing.data(), segments) != segments)
            return true;
        std::int64_t body = 0;
        for (int i = 0; i < segments; ++i)
            body += lacing[static_cast<std::size_t>(i)];
        at += HeaderBytes + segments + body;
    }
    // Landing exactly on the size means the last page is whole; landing past it means its body is
    // cut off.
    return at > m_size;
}

bool SoundFileBytes::endsInsideMpegFrame() const
{
    // The largest frame (MPEG-2.5 layer III at 8 kHz, 160 kbit/s) is 2,881 bytes: the tail
    // holds several frames; walk them from the first one whose next header follows it.
    constexpr std::int64_t TailBytes = 16384;
    // The tail is the last 16384 bytes, or the whole file if it is smaller.
    const std::int64_t from = std::max<std::int64_t>(0, m_size - TailBytes);
    std::vector<unsigned char> tail(static_cast<std::size_t>(m_size - from));
    if (readRaw(from, tail.data(), static_cast<std::int64_t>(tail.size())) !=
        static_cast<std::int64_t>(tail.size()))
        return false;
    for (std::size_t start = 0; start < tail.size(); ++start) {
        const std::size_t length = mpegFrameLength(tail, start);
        // A start is accepted only where a nonzero length is found and the next frame also parses,
        // unless that frame reaches the end.
        if (length == 0 ||
            (start + length < tail.size() && mpegFrameLength(tail, start + length) == 0))
            continue;
        std::size_t at = start;
        while (at < tail.size()) {
            const std::size_t next = mpegFrameLength(tail, at);
            if (next == 0)
                return false; // a tag or other bytes after the last frame
            at += next;
        }
        // A walk that ends past the tail means the last frame is cut off.
        return at > tail.size();
    }
    return false;
}

SF_VIRTUAL_IO *SoundFileBytes::io()
{
    // One static table serves every instance; each file's state arrives through the user data. The
    // write callback writes nothing and returns 0.
    static SF_VIRTUAL_IO callbacks{
        [](void *data) -> sf_count_t { return self(data).size(); },
        [](sf_count_t offset, int whence, void *data) -> sf_count_t {
            return self(data).seek(offset, whence);
        },
        [](void *into, sf_count_t count, void *data) -> sf_count_t {
            return self(data).read(into, count);
        },
        [](const void *, sf_count_t, void *) -> sf_count_t { return 0; },
        [](void *data) -> sf_count_t { return self(data).tell(); },
    };
    return &callbacks;
}

} // namespace audio
