#pragma once

#include "decoder/frame_store.h"
#include "decoder/telemetry_frame.h"
#include "decoder/utc_time.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvessa {

/// The decoded frames of a text kept block by block (a block is a paragraph of the input box,
/// its lines separated by U+2028), so that an edit decodes only the blocks it touched. After
/// every call the store and label() are what decoding the whole text at once gives.
class BlockFrames
{
public:
    /// Starts with one empty block, as an empty text has.
    BlockFrames();

    /// Number of blocks of the text.
    std::size_t blockCount() const { return m_frameCounts.size(); }

    /// Replaces blocks first .. first + removed - 1 with blocks (their texts, without the
    /// separator between blocks), decoding only these, and brings store up to date. The texts
    /// are read during the call only.
    void replaceBlocks(std::size_t first, std::size_t removed,
                       std::span<const std::u16string_view> blocks, FrameStore &store);

    /// Makes room for a text of up to blocks blocks with a frame each, so that a long text
    /// coming in piece by piece is never copied whole to grow.
    void reserve(std::size_t blocks, FrameStore &store);

    /// The label of the last line naming a satellite, if any.
    std::optional<std::string_view> label() const;

private:
    std::vector<std::uint32_t> m_frameCounts;
    // Per block: 0 when no line names a satellite, else 1 + the index into m_labels of the
    // last label named.
    std::vector<std::uint8_t> m_labelCodes;
    std::vector<std::string_view> m_labels;
    // Per block: the time its last line gives the line after it, and whether its first line is
    // a beacon line (whose time the block before gives).
    std::vector<std::optional<UtcTime>> m_timesAfter;
    std::vector<bool> m_firstIsBeacon;
    FrameStore m_blockStore;
    std::vector<TelemetryFrame> m_decoded;
};

} // namespace corvessa
