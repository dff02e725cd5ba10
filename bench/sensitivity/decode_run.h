#pragma once

#include "cw/cw_decoder.h"

#include <span>
#include <vector>

namespace sensitivity {

/// What Corvessa's decoder reported on one piece of audio.
struct Decoded
{
    std::vector<cw::Event> events;
    double seconds = 0; ///< decoding time
};

/// Corvessa's decoder on the samples, without hints, fed in blocks as from a file.
Decoded decodeCorvessa(std::span<const float> samples, double rate);

} // namespace sensitivity
