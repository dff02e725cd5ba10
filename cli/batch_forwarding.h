#pragma once

#include "decoder/utc_time.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvessa {

class Forwarder;

/// corvessa-decode --submit: the queue that earlier runs left goes first, each frame heard with
/// a UTC time is queued as it is decoded, and at the end the server is tried again for about a
/// minute at most; what is still unsent stays queued for the next run.
class BatchForwarding
{
public:
    /// The time now, ms since the Unix epoch (UTC), and a wait of so many ms: seams for tests.
    struct Clock
    {
        std::function<std::int64_t()> now;
        std::function<void(std::int64_t)> sleep;
    };

    /// The retry rule of a run: 5 s after the first failure, then 10, 20 and 40 s (longer
    /// waits end the run).
    static constexpr std::int64_t FirstWaitMs = 5'000;
    static constexpr std::int64_t LongestWaitMs = 40'000;
    /// How long the end of a run keeps trying.
    static constexpr std::int64_t RetryBudgetMs = 60'000;

    /// Sends through `forwarder` (built with the back-off above); `say` gets each line for
    /// standard error.
    BatchForwarding(Forwarder &forwarder, Clock clock, std::function<void(std::string)> say);

    /// Sends what earlier runs left waiting, once, before anything is decoded.
    void start();
    /// Queues a beacon line (canonical text) heard at `heard`.
    void heard(std::string_view beaconLine, UtcTime heard);
    /// Sends everything waiting, trying again within the budget. True when every frame of the
    /// queue reached the server and none was refused or left out.
    bool finish();

private:
    Forwarder &m_forwarder;
    Clock m_clock;
    std::function<void(std::string)> m_say;
    bool m_allWell = true;
    std::string m_lastProblem;
};

} // namespace corvessa
