#include "decoder/block_frames.h"

#include "decoder/beacon_decoder.h"

#include <algorithm>
#include <numeric>

namespace corvessa {

namespace {

constexpr char16_t ParagraphSeparator = 0x2029;

} // namespace

BlockFrames::BlockFrames()
    : m_frameCounts(1, 0), m_labelCodes(1, 0), m_timesAfter(1), m_firstIsBeacon(1, false)
{
}

void BlockFrames::replaceBlocks(std::size_t first, std::size_t removed,
                                std::span<const std::u16string_view> blocks, FrameStore &store)
{
    const auto at = static_cast<std::ptrdiff_t>(first);
    const auto gone = static_cast<std::ptrdiff_t>(removed);
    // The frames before the block, counted afresh: a sum over the blocks costs less than
    // keeping running totals up to date when blocks come and go in the middle. The store holds
    // the frames of all blocks, so the sum runs from the nearer end: a log coming in at the end
    // costs the same for its last lines as for its first.
    const auto blockCount = static_cast<std::ptrdiff_t>(m_frameCounts.size());
    const std::int64_t kept =
        at <= blockCount / 2
            ? std::accumulate(m_frameCounts.begin(), m_frameCounts.begin() + at, std::int64_t{0})
            : store.count() -
                  std::accumulate(m_frameCounts.begin() + at, m_frameCounts.end(), std::int64_t{0});
    std::int64_t removedFrames = std::accumulate(
        m_frameCounts.begin() + at, m_frameCounts.begin() + at + gone, std::int64_t{0});

    std::vector<std::uint32_t> counts;
    std::vector<std::uint8_t> codes;
    std::vector<std::optional<UtcTime>> timesAfter;
    std::vector<bool> firstIsBeacon;
    counts.reserve(blocks.size());
    codes.reserve(blocks.size());
    timesAfter.reserve(blocks.size());
    firstIsBeacon.reserve(blocks.size());
    m_decoded.clear();
    TextEdges edges;
    if (at > 0)
        edges.timeBefore = m_timesAfter[static_cast<std::size_t>(at - 1)];
    for (const std::u16string_view block : blocks) {
        // The decoder also ends a line at U+2028, the break Shift+Return puts inside a block.
        const auto named = decodeBeaconText(block, ParagraphSeparator, m_blockStore, edges);
        timesAfter.push_back(edges.timeAfter);
        firstIsBeacon.push_back(edges.firstIsBeacon);
        edges.timeBefore = edges.timeAfter;
        const auto frames = m_blockStore.frames();
        m_decoded.insert(m_decoded.end(), frames.begin(), frames.end());
        counts.push_back(static_cast<std::uint32_t>(frames.size()));

        std::uint8_t code = 0;
        if (named) {
            auto known = std::find(m_labels.begin(), m_labels.end(), *named);
            if (known == m_labels.end())
                known = m_labels.insert(known, *named);
            code = static_cast<std::uint8_t>(known - m_labels.begin() + 1);
        }
        codes.push_back(code);
    }

    // The block after the new ones starts with a frame whose time the last new block gives.
    const auto next = static_cast<std::size_t>(at + gone);
    if (next < m_frameCounts.size() && m_firstIsBeacon[next] &&
        store.count() > kept + removedFrames) {
        const std::int64_t number = kept + removedFrames + 1;
        m_decoded.push_back(store.frame(number));
        m_decoded.back().utc = edges.timeBefore;
        ++removedFrames;
    }
    store.replace(kept, removedFrames, m_decoded);
    m_timesAfter.erase(m_timesAfter.begin() + at, m_timesAfter.begin() + at + gone);
    m_timesAfter.insert(m_timesAfter.begin() + at, timesAfter.begin(), timesAfter.end());
    m_firstIsBeacon.erase(m_firstIsBeacon.begin() + at, m_firstIsBeacon.begin() + at + gone);
    m_firstIsBeacon.insert(m_firstIsBeacon.begin() + at, firstIsBeacon.begin(),
                           firstIsBeacon.end());
    m_frameCounts.erase(m_frameCounts.begin() + at, m_frameCounts.begin() + at + gone);
    m_frameCounts.insert(m_frameCounts.begin() + at, counts.begin(), counts.end());
    m_labelCodes.erase(m_labelCodes.begin() + at, m_labelCodes.begin() + at + gone);
    m_labelCodes.insert(m_labelCodes.begin() + at, codes.begin(), codes.end());
}

void BlockFrames::reserve(std::size_t blocks, FrameStore &store)
{
    m_frameCounts.reserve(blocks);
    m_labelCodes.reserve(blocks);
    m_timesAfter.reserve(blocks);
    m_firstIsBeacon.reserve(blocks);
    store.reserve(static_cast<std::int64_t>(blocks));
}

std::optional<std::string_view> BlockFrames::label() const
{
    const auto last = std::find_if(m_labelCodes.rbegin(), m_labelCodes.rend(),
                                   [](std::uint8_t code) { return code != 0; });
    if (last == m_labelCodes.rend())
        return std::nullopt;
    return m_labels.at(static_cast<std::size_t>(*last - 1));
}

} // namespace corvessa
