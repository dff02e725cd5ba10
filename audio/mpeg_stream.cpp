/*
 * Decodes MPEG audio from a SoundFileBytes through libmpg123 into interleaved 32-bit float frames,
 * with the library reading through the callbacks below. The constructor builds the handle, allows
 * float output at every rate the library lists, opens the stream and then pins the decoder to the
 * format of the first frame. read() keeps calling mpg123_read until the buffer is full or decoding
 * stops, and records whether it stopped at a clean end or on damage. The channel count is set only
 * after every setup step succeeds, so isOpen() stays false on any failure.
 */
#include "audio/mpeg_stream.h"

#include "audio/sound_file_bytes.h"

#include <cstdio>
#include <mpg123.h>

namespace audio {
namespace {

// Damage inside a stream that the decoder may skip to find the next frame.
constexpr long ResyncLimitBytes = 65536;

// `data` is the SoundFileBytes handed to mpg123_open_handle in the constructor.
mpg123_ssize_t readBytes(void *data, void *into, std::size_t count)
{
    return static_cast<SoundFileBytes *>(data)->read(into, static_cast<std::int64_t>(count));
}

off_t seekBytes(void *data, off_t offset, int whence)
{
    return static_cast<SoundFileBytes *>(data)->seek(offset, whence);
}

} // namespace

void MpegStream::Deleter::operator()(mpg123_handle_struct *handle) const
{
    mpg123_close(handle);
    mpg123_delete(handle);
}

MpegStream::MpegStream(SoundFileBytes &bytes)
{
    m_handle.reset(mpg123_new(nullptr, nullptr));
    mpg123_handle *handle = m_handle.get();
    if (!handle)
        return;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0);
    mpg123_param(handle, MPG123_RESYNC_LIMIT, ResyncLimitBytes, 0);
    // Clearing every accepted format first leaves float 32 as the only encoding the decoder may
    // pick.
    mpg123_format_none(handle);
    const long *rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // An early return leaves m_channels at 0, so isOpen() reports the failure.
    if (mpg123_replace_reader_handle(handle, readBytes, seekBytes, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &bytes) != MPG123_OK)
        return;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // getformat reads ahead to the first frame to learn its format.
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_FLOAT_32)
        return;
    // One format from here on: a damaged frame that claims another is skipped, not followed.
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels, MPG123_ENC_FLOAT_32);
    m_rate = rate;
    m_channels = channels;
    const off_t length = mpg123_length(handle);
    // Zero and negative lengths both become -1, meaning unknown.
    m_frames = length > 0 ? static_cast<long long>(length) : -1;
}

MpegStream::~MpegStream() = default;

std::size_t MpegStream::read(float *into, std::size_t frames)
{
    if (!isOpen() || m_ended)
        return 0;
    auto *bytes = reinterpret_cast<unsigned char *>(into);
    // For example, 1024 stereo frames need 1024 × 2 × 4 = 8192 bytes.
    const std::size_t wanted = frames * static_cast<std::size_t>(m_channels) * sizeof(float);
    std::size_t filled = 0;
    while (filled < wanted) {
        std::size_t done = 0;
        const int result = mpg123_read(m_handle.get(), bytes + filled, wanted - filled, &done);
        filled += done;
        // Bytes written by a call still count even when it returns NEW_FORMAT.
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT)
            continue;
        m_ended = true;
        // MPG123_DONE is a clean end; any other code marks the stream damaged.
        m_damaged = result != MPG123_DONE;
        break;
    }
    // Integer division drops the bytes of a partly decoded frame.
    return filled / (static_cast<std::size_t>(m_channels) * sizeof(float));
}

} // namespace audio
