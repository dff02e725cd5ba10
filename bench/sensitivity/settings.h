#pragma once

#include <vector>

namespace sensitivity {

/// What one run of the sensitivity benchmark measures, from its command line.
struct Settings
{
    int linesPerStep = 20;
    double rate = 8000; ///< Hz
    double falseMinutes = 5;
    double memoryHours = 2;
    double memoryRate = 48000; ///< Hz
    double speedMinutes = 10;  ///< of the busy band timed on one core
    unsigned long long seed = 1;
    std::vector<double> snrs{10, 7, 4, 1, -2, -3.5, -5, -6.5, -8, -9.5};
    // Steps of the second table: fast fading, nulls, dropouts and timing distortion.
    std::vector<double> impairedSnrs{40, 20, 15, 10, 5};
};

} // namespace sensitivity
