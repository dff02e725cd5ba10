/*
 * Opens a sound file by its content and reads it as blocks of mono floats. The constructor scans
 * the file's first HeadBytes for possible start offsets and tries up to four of them. MPEG goes
 * through MpegStream; everything else goes through libsndfile's virtual I/O over SoundFileBytes.
 * The header's channels, rate and length are then checked. Every problem goes through fail(),
 * which keeps only the first message. read() mixes channels to mono and zeroes bad samples; when
 * samples run out, checkEnd() compares what was read against the header and decoder state to
 * report a cut or damaged file.
 */
#include "audio/audio_reader.h"

#include "audio/audio_format.h"
#include "audio/mpeg_stream.h"
#include "audio/sound_file_bytes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sndfile.h>
#include <span>
#include <utility>

namespace audio {
namespace {

// An ID3 tag or an MPEG audio frame header.
bool startsWithMpeg(std::span<const unsigned char> head)
{
    // A plain "ID3" at the start also counts, whether or not a frame header follows.
    return (head.size() >= 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') ||
           mpegFrameLength(head, 0) > 0;
}

std::string seconds(double value)
{
    // Values are formatted to one decimal, so 12.345 becomes "12.3 s".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

} // namespace

// The open file: MPEG audio through libmpg123, everything else through libsndfile.
struct AudioReader::Handle
{
    // Declared first, so it is destroyed after both decoders. libsndfile holds its address as the
    // I/O user data, and the MpegStream is built on it.
    SoundFileBytes bytes;
    SNDFILE *file = nullptr;
    std::unique_ptr<MpegStream> mpeg;
    // The libsndfile handle is closed before the members, including the byte source, are
    // destroyed.
    ~Handle() { close(); }
    bool isOpen() const { return file || mpeg; }
    void close()
    {
        // Only the libsndfile side is closed here. read() releases the MPEG decoder separately
        // once the stream ends.
        if (file)
            sf_close(file);
        file = nullptr;
    }
    long long read(float *into, std::size_t frames) const
    {
        if (mpeg)
            return static_cast<long long>(mpeg->read(into, frames));
        // Both paths return the count of whole frames delivered; 0 or less means the end or an
        // error.
        return sf_readf_float(file, into, static_cast<sf_count_t>(frames));
    }
};

// The handle is created before open(), so isOpen() can be asked even after an early failure.
AudioReader::AudioReader(std::string path)
    : m_handle(std::make_unique<Handle>()), m_path(std::move(path))
{
    open();
}

void AudioReader::open()
{
    std::error_code code;
    // A directory, a pipe or a device stops here. A system error's message is used when there is
    // one.
    if (!std::filesystem::is_regular_file(m_path, code)) {
        fail(code ? code.message() : "not a sound file");
        return;
    }
    const auto size = std::filesystem::file_size(m_path, code);
    if (code) {
        fail(code.message());
        return;
    }
    // An empty file is refused before any bytes are read.
    if (size == 0) {
        fail("the file is empty");
        return;
    }
    // The buffer starts zero-filled. A file shorter than HeadBytes leaves zeros at the end, so the
    // span handed on is cut to the file's size.
    std::vector<char> head(HeadBytes);
    std::ifstream(m_path, std::ios::binary)
        .read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto starts = soundStarts(std::span(reinterpret_cast<const unsigned char *>(head.data()),
                                              std::min<std::size_t>(head.size(), size)));
    if (starts.empty()) {
        fail("not a sound file");
        return;
    }
    // The first start a decoder takes: junk before a frame can itself look like a header.
    constexpr std::size_t MostStartsTried = 4;
    SF_INFO info{};
    bool cut = false;
    // Each attempt gets a fresh Handle, which discards the byte source and decoder of a failed
    // earlier attempt. The loop ends at the first start that opens.
    for (std::size_t i = 0; i < starts.size() && i < MostStartsTried && !m_handle->isOpen(); ++i) {
        m_handle = std::make_unique<Handle>();
        std::string reason;
        // Failing to open the byte source ends the whole open, not just this attempt.
        if (!m_handle->bytes.open(m_path, static_cast<std::int64_t>(starts[i]), reason)) {
            fail(reason);
            return;
        }
        const auto from = std::span(reinterpret_cast<const unsigned char *>(head.data()),
                                    std::min<std::size_t>(head.size(), size))
                              .subspan(starts[i]);
        info = SF_INFO{};
        // MPEG decoding is tried first when this start holds an ID3 tag or a frame header. If
        // MpegStream cannot open, it is dropped.
        if (startsWithMpeg(from)) {
            m_handle->mpeg = std::make_unique<MpegStream>(m_handle->bytes);
            if (m_handle->mpeg->isOpen()) {
                info.channels = m_handle->mpeg->channels();
                info.samplerate = static_cast<int>(m_handle->mpeg->rate());
                info.frames = m_handle->mpeg->frames();
                info.format = SF_FORMAT_MPEG;
            } else {
                m_handle->mpeg.reset();
            }
        }
        // An ID3 tag also comes before FLAC.
        if (!m_handle->mpeg && (!startsWithMpeg(from) || from[0] == 'I')) {
            m_handle->bytes.seek(0, SEEK_SET);
            m_handle->bytes.replaceStreamedWavSizes();
            m_handle->file =
                sf_open_virtual(SoundFileBytes::io(), SFM_READ, &info, &m_handle->bytes);
        }
        // Once any attempt has read to the file's end, a final failure is reported as truncation
        // instead of damage.
        cut = cut || m_handle->bytes.readToEnd();
    }
    if (!m_handle->isOpen()) {
        fail(cut ? "truncated: the file ends before its first sound"
                 : "damaged: it starts like a sound file, but no sound can be decoded from it");
        return;
    }
    // info holds the values of the last attempt, which is the one that opened.
    m_channels = info.channels;
    m_fileRate = info.samplerate;
    // Ogg files cut short report an unknown length as the largest count.
    if (info.frames >= 0 && info.frames < std::numeric_limits<sf_count_t>::max() / 2)
        m_frames = info.frames;
    m_major = info.format & SF_FORMAT_TYPEMASK;
    if (m_channels < 1) {
        fail("the file has no channels");
        return;
    }
    // The rate limits are the cw band's lowest and highest rates, via MinRate and MaxRate.
    if (m_fileRate < MinRate || m_fileRate > MaxRate) {
        fail("sample rate " + std::to_string(info.samplerate) + " Hz is " +
             (m_fileRate < MinRate ? "below " + std::to_string(static_cast<int>(MinRate))
                                   : "above " + std::to_string(static_cast<int>(MaxRate))) +
             " Hz");
        return;
    }
    if (m_frames == 0) {
        fail("the file holds no samples");
        return;
    }
    // A one-frame file is refused; an unknown length (-1) passes both of these checks.
    if (m_frames == 1) {
        fail("the file holds a single sample: too short to decode");
        return;
    }
}

AudioReader::~AudioReader() = default;

void AudioReader::fail(const std::string &what)
{
    // Only the first failure is kept, so a later one, such as from checkEnd(), does not overwrite
    // it.
    if (m_error.empty())
        m_error = m_path + ": " + what;
}

double AudioReader::durationS() const
{
    // Returns 0 when the length or the rate is unknown.
    return m_frames > 0 && m_fileRate > 0 ? static_cast<double>(m_frames) / m_fileRate : 0;
}

double AudioReader::progress() const
{
    if (m_frames <= 0)
        return 0;
    // Capped at 1, since the count read can exceed the header's frame count.
    return std::min(1.0, static_cast<double>(m_read) / static_cast<double>(m_frames));
}

bool AudioReader::read(std::vector<float> &block, std::size_t frames)
{
    // The block is emptied even when nothing is read, so a caller never sees stale samples.
    block.clear();
    // Any recorded error stops reading, including one raised by checkEnd() at the end.
    if (!m_handle->isOpen() || !m_error.empty())
        return false;
    const auto channels = static_cast<std::size_t>(m_channels);
    // The interleaved buffer holds frames × channels floats and is reused between calls.
    m_interleaved.resize(frames * channels);
    const long long got = m_handle->read(m_interleaved.data(), frames);
    // At the end or on a decoder error, checkEnd() decides the message first. Both decoders are
    // then released, so later calls return false at the isOpen() check.
    if (got <= 0) {
        checkEnd();
        m_handle->close();
        m_handle->mpeg.reset();
        return false;
    }
    const auto count = static_cast<std::size_t>(got);
    dropBadSamples(count * channels);
    m_read += got;
    block.resize(count);
    // Channels are averaged: a stereo frame of 0.5 and -0.1 gives 0.2.
    for (std::size_t i = 0; i < count; ++i) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += m_interleaved[i * channels + c];
        block[i] = sum / static_cast<float>(channels);
    }
    return true;
}

void AudioReader::dropBadSamples(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        float &sample = m_interleaved[i];
        if (std::fabs(sample) <= MaxSampleMagnitude) // false for NaN too
            continue;
        // The first bad sample's frame is m_read plus its index over the channel count. With 2
        // channels, 48000 frames read and index 5, that is frame 48002, which at 48 kHz is 1.0 s.
        if (m_badSamples++ == 0) {
            const long long frame = m_read + static_cast<long long>(i) / m_channels;
            m_firstBadS = static_cast<double>(frame) / m_fileRate;
        }
        sample = 0;
    }
}

std::string AudioReader::badSampleNote() const
{
    if (m_badSamples == 0)
        return {};
    return std::to_string(m_badSamples) + (m_badSamples == 1 ? " sample was" : " samples were") +
           " not a number or far beyond full scale (the first after " + seconds(m_firstBadS) +
           "); read as silence";
}

// At the end of the samples: tells a file cut short or damaged from one read to its end.
void AudioReader::checkEnd()
{
    // Only reached after a successful open, so the rate is within the allowed range and not zero.
    const double got = static_cast<double>(m_read) / m_fileRate;
    const bool lossy = m_major == SF_FORMAT_OGG || m_major == SF_FORMAT_MPEG;
    // Lossy coders may round the length a little; lossless ones must deliver every frame.
    const double expected = m_frames > 0 ? static_cast<double>(m_frames) * (lossy ? 0.99 : 1) : 0;
    const bool shortRead = static_cast<double>(m_read) < expected;
    std::string truncated = "truncated: the file ends after " + seconds(got);
    if (shortRead)
        truncated +=
            " of the " + seconds(static_cast<double>(m_frames) / m_fileRate) + " its header gives";
    const SoundFileBytes &bytes = m_handle->bytes;
    // shortRead is not used for MPEG. Only the decoder's damage flag or a cut final frame raises a
    // message.
    if (m_handle->mpeg) {
        // Its length is often an estimate from the file's size: only a cut frame tells.
        if (m_handle->mpeg->damaged())
            fail("damaged after " + seconds(got) + ": the rest cannot be decoded");
        else if (bytes.endsInsideMpegFrame())
            fail("truncated: the file ends after " + seconds(got));
        return;
    }
    // A libsndfile error is truncation when reading reached the file's end and either fewer frames
    // than expected arrived or the length is unknown; otherwise it is damage.
    if (sf_error(m_handle->file) != SF_ERR_NO_ERROR) {
        // A decoder that lost its way at the very end of the file met the cut.
        if (bytes.readToEnd() && (shortRead || m_frames < 0))
            fail(truncated);
        else
            fail("damaged after " + seconds(got) + ": the rest cannot be decoded");
        return;
    }
    if (m_major == SF_FORMAT_OGG) {
        // Pages tell: a stream that ends on a whole page is complete, end-of-stream flag or not.
        if (bytes.endsInsideOggPage())
            fail(truncated);
        return;
    }
    // The log buffer starts zeroed, so the string view stops at the log's end.
    char log[8192] = {};
    sf_command(m_handle->file, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string_view text(log);
    // The file counts as truncated when the log contains "(should be" or "ended unexpectedly", or
    // when fewer frames were read than expected.
    const bool headerLonger = text.find("(should be") != std::string_view::npos;
    const bool streamCut = text.find("ended unexpectedly") != std::string_view::npos;
    if (headerLonger || streamCut || shortRead)
        fail(truncated);
}

} // namespace audio
