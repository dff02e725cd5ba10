#pragma once

#include "cw/cw_decoder.h"
#include "tools/siggen/beacon_signal.h"

#include <cstddef>
#include <span>
#include <vector>

// The decoder run on generated audio and judged against the lines sent, the same way in tests
// and benchmarks.
namespace siggen {

/// Feeds `samples` to `decoder` in blocks of `blockSize`, as from a file, then finishes it;
/// returns every event in order.
std::vector<cw::Event> decodeInBlocks(cw::Decoder &decoder, std::span<const float> samples,
                                      std::size_t blockSize = 4096);

/// How far apart the start of a beacon event and of the line it reads may be, seconds: well
/// under the 20 s between two lines, well over any error in where a line starts.
inline constexpr double MatchWindowS = 1.0;

/// True when `event` is a beacon event that reads `line`: the same text, starting within
/// MatchWindowS of it.
bool readsLine(const cw::Event &event, const TruthLine &line);

struct LineScore
{
    int sent = 0;     ///< lines sent
    int exact = 0;    ///< lines sent that a beacon event reads
    int wrong = 0;    ///< beacon events that read no line sent, or one already read
    int doubtful = 0; ///< doubtful events
};

/// The beacon events held against the lines sent: each line counts once, by readsLine.
LineScore scoreLines(std::span<const TruthLine> sent, std::span<const cw::Event> events);

} // namespace siggen
