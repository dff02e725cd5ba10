#pragma once

#include <span>
#include <string>
#include <vector>

namespace sensitivity {

// What Corvessa's decoder reported on one piece of audio.
struct Decoded
{
    std::vector<std::string> beacons; // texts of the beacon events, in order
    int doubtful = 0;
    double seconds = 0; // decoding time
};

// Corvessa's decoder on the samples, without hints, fed in blocks as from a file.
Decoded decodeCorvessa(std::span<const float> samples, double rate);

} // namespace sensitivity
