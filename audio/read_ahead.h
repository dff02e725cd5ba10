#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

class AudioReader;

/// Reads a sound file on a thread of its own, a few blocks ahead of the caller, so that decoding
/// a compressed file (a quarter of the time of decoding the Morse in it) and decoding its Morse
/// share two cores. Memory stays bounded: at most `depth` blocks wait.
class ReadAhead
{
public:
    /// Starts reading reader, which must outlive this object and is not touched by the caller
    /// until read() returned false.
    explicit ReadAhead(AudioReader &reader, std::size_t depth = 8);
    /// Stops the reading thread and waits for it: at most one block more is read.
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    /// Replaces `block` with the next samples, as AudioReader::read. False at the end or on a
    /// fault; then the reader's error() tells what happened.
    bool read(std::vector<float> &block);
    /// Share of the file handed out by read() so far, 0 to 1, as AudioReader::progress().
    double progress() const { return m_progress; }

private:
    struct Block
    {
        std::vector<float> samples;
        double progress = 0;
    };

    void run();

    AudioReader &m_reader;
    const std::size_t m_depth;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_ready;  ///< read, waiting for the caller
    std::vector<Block> m_spare; ///< handed back, to be filled again without allocating
    bool m_ended = false;       ///< the reader has delivered its last block
    bool m_stopping = false;    ///< the caller is gone
    double m_progress = 0;
    std::thread m_thread; ///< last: starts once everything above is set up
};

} // namespace audio
