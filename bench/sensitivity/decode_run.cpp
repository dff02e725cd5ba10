#include "bench/sensitivity/decode_run.h"

#include "cw/cw_decoder.h"

#include <algorithm>
#include <chrono>

namespace sensitivity {

Decoded decodeCorvessa(std::span<const float> samples, double rate)
{
    Decoded decoded;
    const auto start = std::chrono::steady_clock::now();
    cw::Decoder decoder(rate);
    constexpr std::size_t Block = 4096;
    const auto collect = [&] {
        for (const auto &event : decoder.takeEvents()) {
            if (event.kind == cw::EventKind::Beacon)
                decoded.beacons.push_back(event.text);
            else if (event.kind == cw::EventKind::Doubtful)
                ++decoded.doubtful;
        }
    };
    for (std::size_t at = 0; at < samples.size(); at += Block) {
        decoder.feed(samples.subspan(at, std::min(Block, samples.size() - at)));
        collect();
    }
    decoder.finish();
    collect();
    decoded.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return decoded;
}

} // namespace sensitivity
