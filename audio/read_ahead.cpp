/*
 * A worker thread reads blocks from the AudioReader while read() hands them to the caller. One
 * mutex and one condition variable guard the ready queue, the spare blocks and both flags. Each
 * block moves from ready to the caller, then to spare, then back to the worker, so its vector
 * storage is reused.
 */
#include "audio/read_ahead.h"

#include "audio/audio_reader.h"

#include <utility>

namespace audio {

ReadAhead::ReadAhead(AudioReader &reader, std::size_t depth)
    : m_reader(reader), m_depth(depth < 1 ? 1 : depth), m_thread([this] { run(); })
{
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ReadAhead::run()
{
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            // This wait blocks while `depth` blocks are already waiting.
            m_changed.wait(lock, [this] { return m_stopping || m_ready.size() < m_depth; });
            if (m_stopping)
                return;
            if (!m_spare.empty()) {
                block = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        // The reader is this thread's alone until it has ended.
        const bool more = m_reader.read(block.samples);
        block.progress = m_reader.progress();
        {
            const std::lock_guard lock(m_mutex);
            if (more)
                m_ready.push_back(std::move(block));
            else
                m_ended = true;
        }
        m_changed.notify_all();
        if (!more)
            return;
    }
}

bool ReadAhead::read(std::vector<float> &block)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
    if (m_ready.empty())
        return false;
    Block next = std::move(m_ready.front());
    m_ready.pop_front();
    m_progress = next.progress;
    // The swap gives the caller the filled vector and keeps the caller's old vector for refilling.
    std::swap(block, next.samples);
    m_spare.push_back(std::move(next));
    lock.unlock();
    // This wakes a worker that is waiting for room in the queue.
    m_changed.notify_all();
    return true;
}

} // namespace audio
