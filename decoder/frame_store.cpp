/*
 * Keeps decoded frames in a vector whose first count entries are current; replace splices a run of
 * them in place so that later frames shift rather than being rebuilt.
 */
#include "decoder/frame_store.h"

#include <algorithm>

namespace corvessa {

FrameStore::FrameStore() : m_frames(1) {}

const TelemetryFrame &FrameStore::frame(std::int64_t n) const
{
    return m_frames.at(static_cast<std::size_t>(n - 1));
}

void FrameStore::replace(std::int64_t kept, std::int64_t removed,
                         std::span<const TelemetryFrame> frames)
{
    const auto added = static_cast<std::int64_t>(frames.size());
    const std::int64_t count = m_count - removed + added;
    // The vector is left untouched, so frame 1 keeps its last values.
    if (count == 0) {
        m_count = 0;
        return;
    }
    // Frames past the count are of no use once the frames move.
    m_frames.resize(static_cast<std::size_t>(m_count));
    const auto at = m_frames.begin() + kept;
    // E.g. removed 3, added 1: one frame is overwritten, two are erased.
    const std::int64_t common = std::min(removed, added);
    std::copy_n(frames.begin(), common, at);
    if (added > removed)
        m_frames.insert(at + common, frames.begin() + common, frames.end());
    else
        m_frames.erase(at + common, at + removed);
    m_count = count;
}

} // namespace corvessa
