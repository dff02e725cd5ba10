#include "decoder/frame_store.h"

namespace corvessa {

FrameStore::FrameStore() : m_frames(1) {}

const TelemetryFrame &FrameStore::frame(std::int64_t n) const
{
    return m_frames.at(static_cast<std::size_t>(n - 1));
}

} // namespace corvessa
