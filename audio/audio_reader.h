#pragma once

#include "cw/band_limits.h"

#include <memory>
#include <string>
#include <vector>

/// Reading sound files as one stream of mono samples, block by block, in bounded memory.
namespace audio {

class AudioReader
{
public:
    /// Hz; rates outside are refused. The decoder resamples the rest.
    static constexpr double MinRate = cw::LowestRate;
    static constexpr double MaxRate = cw::HighestRate;

    /// Largest sample magnitude taken as sound (full scale is 1). Beyond it, and for NaN and
    /// infinities, a sample is bad: it is read as silence, and counted.
    static constexpr float MaxSampleMagnitude = 1e6F;

    /// Opens the file; when it is no sound file (by content), is empty, damaged, cut before its
    /// first sound or has a refused rate, error() says so and read() delivers nothing.
    explicit AudioReader(std::string path);
    ~AudioReader();
    AudioReader(const AudioReader &) = delete;
    AudioReader &operator=(const AudioReader &) = delete;

    /// Replaces `block` with the next samples (channels mixed, at the file's rate), about
    /// `frames` input frames' worth. False at the end of the stream, or when reading failed:
    /// then error() tells what happened after the samples already delivered.
    bool read(std::vector<float> &block, std::size_t frames = 8192);

    /// Empty while all is well, else "<path>: <what is wrong>".
    const std::string &error() const { return m_error; }
    /// Samples (of any channel) read so far that were bad, and when the first of them came.
    long long badSamples() const { return m_badSamples; }
    double firstBadS() const { return m_firstBadS; }
    /// "N samples were ... read as silence", for a message or a comment; empty when none were.
    std::string badSampleNote() const;
    /// The file's sample rate in Hz.
    double sampleRate() const { return m_fileRate; }
    int channels() const { return m_channels; }
    /// Length in seconds from the file's header; 0 when the file does not tell.
    double durationS() const;
    /// Share of the file read so far, 0 to 1 (0 when the length is not known).
    double progress() const;

private:
    void fail(const std::string &what);
    void open();
    void checkEnd();
    void dropBadSamples(std::size_t count);

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    std::string m_path;
    std::string m_error;
    double m_fileRate = 0;
    int m_channels = 0;
    long long m_frames = -1; ///< from the header; -1 unknown
    long long m_read = 0;
    int m_major = 0; ///< libsndfile's major format
    long long m_badSamples = 0;
    double m_firstBadS = 0;
    std::vector<float> m_interleaved;
};

} // namespace audio
