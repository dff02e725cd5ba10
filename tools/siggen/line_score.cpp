/*
 * Runs a decoder over a sample buffer in file-sized blocks, then scores its beacon events against
 * the lines sent, letting each line be read at most once.
 */
#include "tools/siggen/line_score.h"

#include <algorithm>
#include <cmath>

namespace siggen {

std::vector<cw::Event> decodeInBlocks(cw::Decoder &decoder, std::span<const float> samples,
                                      std::size_t blockSize)
{
    std::vector<cw::Event> events;
    const auto collect = [&] {
        for (auto &event : decoder.takeEvents())
            events.push_back(std::move(event));
    };
    // Each block is min(blockSize, remaining): 10,000 samples in blocks of 4,096 feed 4,096, 4,096
    // and 1,808. Events are taken after every feed, so they stay in order.
    for (std::size_t at = 0; at < samples.size(); at += blockSize) {
        decoder.feed(samples.subspan(at, std::min(blockSize, samples.size() - at)));
        collect();
    }
    // finish comes after the last block, so events the decoder still holds are collected as well.
    decoder.finish();
    collect();
    return events;
}

bool readsLine(const cw::Event &event, const TruthLine &line)
{
    return event.kind == cw::EventKind::Beacon && event.text == line.text &&
           std::abs(event.startS - line.startS) <= MatchWindowS;
}

LineScore scoreLines(std::span<const TruthLine> sent, std::span<const cw::Event> events)
{
    LineScore score;
    score.sent = static_cast<int>(sent.size());
    std::vector<bool> read(sent.size(), false);
    for (const auto &event : events) {
        // Doubtful events are counted here, then skipped by the kind test below.
        if (event.kind == cw::EventKind::Doubtful)
            ++score.doubtful;
        if (event.kind != cw::EventKind::Beacon)
            continue;
        // The first unread line, in sent order, with the same text within MatchWindowS takes the
        // event. A second event reading an already read line finds none and counts as wrong.
        const auto line = std::find_if(sent.begin(), sent.end(), [&](const TruthLine &truth) {
            return !read[static_cast<std::size_t>(&truth - sent.data())] && readsLine(event, truth);
        });
        if (line == sent.end()) {
            ++score.wrong;
            continue;
        }
        read[static_cast<std::size_t>(line - sent.begin())] = true;
        ++score.exact;
    }
    return score;
}

} // namespace siggen
