#include "audio/audio_reader.h"

#include "audio/audio_format.h"
#include "audio/decimator.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <sndfile.h>

namespace audio {
namespace {

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

} // namespace

struct AudioReader::Handle
{
    SNDFILE *file = nullptr;
    ~Handle()
    {
        if (file)
            sf_close(file);
    }
};

AudioReader::AudioReader(const std::string &path)
    : m_handle(std::make_unique<Handle>()), m_path(path)
{
    std::error_code code;
    const auto size = std::filesystem::file_size(path, code);
    if (code) {
        fail(code.message());
        return;
    }
    if (size == 0) {
        fail("the file is empty");
        return;
    }
    if (!isAudioFile(path)) {
        fail("not a sound file");
        return;
    }
    SF_INFO info{};
    m_handle->file = sf_open(path.c_str(), SFM_READ, &info);
    if (!m_handle->file) {
        fail(std::string("cannot be read as sound: ") + sf_strerror(nullptr));
        return;
    }
    m_channels = info.channels;
    m_fileRate = info.samplerate;
    // Ogg files cut short report an unknown length as the largest count.
    if (info.frames >= 0 && info.frames < std::numeric_limits<sf_count_t>::max() / 2)
        m_frames = info.frames;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    m_lossy = major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
    if (m_channels < 1) {
        fail("the file has no channels");
        return;
    }
    if (m_fileRate < MinRate) {
        fail("sample rate " + std::to_string(info.samplerate) + " Hz is below 8000 Hz");
        return;
    }
    if (m_frames == 0) {
        fail("the file holds no samples");
        return;
    }
    if (m_frames == 1) {
        fail("the file holds a single sample: too short to decode");
        return;
    }
    const auto factor = static_cast<int>(std::ceil(m_fileRate / MaxRate));
    if (factor > 1)
        m_decimator = std::make_unique<Decimator>(factor);
    m_sampleRate = m_fileRate / factor;
}

AudioReader::~AudioReader() = default;

void AudioReader::fail(const std::string &what)
{
    if (m_error.empty())
        m_error = m_path + ": " + what;
}

double AudioReader::durationS() const
{
    return m_frames > 0 && m_fileRate > 0 ? static_cast<double>(m_frames) / m_fileRate : 0;
}

double AudioReader::progress() const
{
    if (m_frames <= 0)
        return 0;
    return std::min(1.0, static_cast<double>(m_read) / static_cast<double>(m_frames));
}

bool AudioReader::read(std::vector<float> &block, std::size_t frames)
{
    block.clear();
    if (!m_handle->file || !m_error.empty())
        return false;
    const auto channels = static_cast<std::size_t>(m_channels);
    while (block.empty()) {
        m_interleaved.resize(frames * channels);
        const sf_count_t got =
            sf_readf_float(m_handle->file, m_interleaved.data(), static_cast<sf_count_t>(frames));
        if (got <= 0) {
            checkEnd();
            sf_close(m_handle->file);
            m_handle->file = nullptr;
            return false;
        }
        m_read += got;
        const auto count = static_cast<std::size_t>(got);
        m_mono.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += m_interleaved[i * channels + c];
            m_mono[i] = sum / static_cast<float>(channels);
        }
        if (m_decimator)
            m_decimator->process(m_mono, block);
        else
            block.swap(m_mono);
    }
    return true;
}

// At the end of the samples: tells a file cut short or damaged from one read to its end.
void AudioReader::checkEnd()
{
    if (sf_error(m_handle->file) != SF_ERR_NO_ERROR) {
        fail(std::string("damaged after ") + seconds(static_cast<double>(m_read) / m_fileRate) +
             ": " + sf_strerror(m_handle->file));
        return;
    }
    char log[8192] = {};
    sf_command(m_handle->file, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string_view text(log);
    const bool headerLonger = text.find("(should be") != std::string_view::npos;
    const bool streamCut = text.find("ended unexpectedly") != std::string_view::npos;
    // Lossy coders may round the length a little; lossless ones must deliver every frame.
    const double expected = m_frames > 0 ? static_cast<double>(m_frames) * (m_lossy ? 0.99 : 1) : 0;
    const bool shortRead = static_cast<double>(m_read) < expected;
    if (headerLonger || streamCut || shortRead) {
        std::string what =
            "truncated: the file ends after " + seconds(static_cast<double>(m_read) / m_fileRate);
        if (shortRead)
            what += " of the " + seconds(static_cast<double>(m_frames) / m_fileRate) +
                    " its header gives";
        fail(what);
    }
}

} // namespace audio
