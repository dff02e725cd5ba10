/*
 * Runs the decoder on samples held in memory, fed in blocks by decodeInBlocks, and times decoder
 * construction plus decoding on the steady clock.
 */
#include "bench/sensitivity/decode_run.h"

#include "tools/siggen/line_score.h"

#include <chrono>

namespace sensitivity {

Decoded decodeCorvessa(std::span<const float> samples, double rate)
{
    Decoded decoded;
    const auto start = std::chrono::steady_clock::now();
    cw::Decoder decoder(rate);
    decoded.events = siggen::decodeInBlocks(decoder, samples);
    decoded.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return decoded;
}

} // namespace sensitivity
