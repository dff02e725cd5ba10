#pragma once

#include "decoder/telemetry_frame.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvessa {

/// The frames decoded from the current text, numbered from 1. Holds every accepted line.
///
/// Each decode resets the count and overwrites frames 1, 2, ... in turn; frames past the
/// count keep the values of an earlier decode. Frame 1 always exists (all zeros before the
/// first decode) so it can be shown even when the count is 0.
class FrameStore
{
public:
    FrameStore();

    /// Number of frames of the last decode.
    std::int64_t count() const { return m_count; }
    /// Frame n, 1 <= n <= max(count(), 1).
    const TelemetryFrame &frame(std::int64_t n) const;
    /// Frames 1..count() of the last decode, in order.
    std::span<const TelemetryFrame> frames() const
    {
        return {m_frames.data(), static_cast<std::size_t>(m_count)};
    }
    /// Value of channel 1..8 of frame n, 1 <= n <= max(count(), 1).
    double value(std::int64_t n, int channel) const { return frame(n).value(channel); }

    void resetCount() { m_count = 0; }
    /// Makes room for frames frames in all, so that growing to that many copies none.
    void reserve(std::int64_t frames) { m_frames.reserve(static_cast<std::size_t>(frames)); }
    /// Replaces frames kept + 1 .. kept + removed with frames (copied), moving the later ones
    /// up or down. When none is left, frame 1 stays as it was, as after a decode without frames.
    void replace(std::int64_t kept, std::int64_t removed, std::span<const TelemetryFrame> frames);
    /// Advances the count and returns the frame with the new number, to be overwritten.
    TelemetryFrame &append()
    {
        const auto n = static_cast<std::size_t>(++m_count);
        if (n > m_frames.size())
            m_frames.emplace_back();
        return m_frames[n - 1];
    }

private:
    std::vector<TelemetryFrame> m_frames;
    std::int64_t m_count = 0;
};

} // namespace corvessa
