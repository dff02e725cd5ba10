/*
 * Opens one mono file through libsndfile, picking container and sample encoding from FileFormat
 * and SampleType, and keeps the SNDFILE pointer behind a private Handle so the header needs no
 * libsndfile include. write() feeds float frames in blocks. close() finishes the file once. Both
 * keep the first failure in m_error, which close() and error() report. The destructor closes too,
 * so a writer left open still finishes its file.
 */
#include "tools/siggen/sound_file_writer.h"

#include <algorithm>
#include <sndfile.h>

namespace siggen {

struct SoundFileWriter::Handle
{
    SNDFILE *file = nullptr;
};

SoundFileWriter::SoundFileWriter(const std::string &path, FileFormat format, SampleType type,
                                 double sampleRate)
    : m_handle(std::make_unique<Handle>())
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 1;
    // Float files store the floats as they are; Int16 files hold 16-bit PCM that libsndfile
    // converts the floats into.
    const int subtype = type == SampleType::Float ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16;
    switch (format) {
    case FileFormat::Wav:
        info.format = SF_FORMAT_WAV | subtype;
        break;
    case FileFormat::Flac:
        // FLAC holds integers only: 24 bits stand in for float.
        info.format =
            SF_FORMAT_FLAC | (type == SampleType::Float ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
        break;
    case FileFormat::OggVorbis:
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        break;
    case FileFormat::Mp3:
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        break;
    }
    m_handle->file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!m_handle->file) {
        // There is no file yet, so sf_strerror(nullptr) gives the error of the failed open;
        // write() then returns false at once.
        m_error = path + ": " + sf_strerror(nullptr);
        return;
    }
    // With clipping on, floats beyond -1 to 1 are held at full scale when converted to integers
    // instead of wrapping round.
    sf_command(m_handle->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundFileWriter::~SoundFileWriter()
{
    close();
}

bool SoundFileWriter::write(std::span<const float> samples)
{
    if (!m_handle->file)
        return false;
    // The Ogg and MP3 encoders of libsndfile 1.2.0 crash on one very large write.
    constexpr std::size_t Block = 4096;
    for (std::size_t done = 0; done < samples.size(); done += Block) {
        // The last block is the remainder: 10000 samples go out as 4096, 4096 and 1808.
        const auto count = static_cast<sf_count_t>(std::min(Block, samples.size() - done));
        if (sf_writef_float(m_handle->file, samples.data() + done, count) != count) {
            m_error = sf_strerror(m_handle->file);
            return false;
        }
    }
    return true;
}

bool SoundFileWriter::close()
{
    // Already closed or never opened: success only if no error was recorded.
    if (!m_handle->file)
        return m_error.empty();
    const int result = sf_close(m_handle->file);
    m_handle->file = nullptr;
    // An earlier write error stays the one reported.
    if (result != 0 && m_error.empty())
        m_error = sf_error_number(result);
    return m_error.empty();
}

FileFormat SoundFileWriter::formatFor(const std::string &path)
{
    const auto dot = path.rfind('.');
    // Only the part after the last dot counts, lower-cased: "take.v2.FLAC" is Flac; no dot gives
    // Wav.
    std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char &c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (extension == "flac")
        return FileFormat::Flac;
    if (extension == "ogg" || extension == "oga")
        return FileFormat::OggVorbis;
    if (extension == "mp3")
        return FileFormat::Mp3;
    return FileFormat::Wav;
}

} // namespace siggen
