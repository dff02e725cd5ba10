#pragma once

#include <memory>
#include <span>
#include <string>

// Writes mono audio files through libsndfile.
namespace siggen {

enum class FileFormat
{
    Wav,
    Flac,
    OggVorbis,
    Mp3
};

enum class SampleType
{
    Int16,
    Float
};

class SoundFileWriter
{
public:
    /// Creates the file; check error() before writing. Ogg Vorbis and MP3 ignore the sample type.
    SoundFileWriter(const std::string &path, FileFormat format, SampleType type, double sampleRate);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter &) = delete;
    SoundFileWriter &operator=(const SoundFileWriter &) = delete;

    /// Appends samples (nominally -1 to 1; integer files clip beyond). False on failure.
    bool write(std::span<const float> samples);
    /// Finishes and closes the file. False on failure.
    bool close();
    /// Empty while all is well, else what failed.
    const std::string &error() const { return m_error; }

    /// The format named by a file name's extension (.wav, .flac, .ogg/.oga, .mp3), else Wav.
    static FileFormat formatFor(const std::string &path);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    std::string m_error;
};

} // namespace siggen
