#pragma once

#include "decoder/utc_time.h"
#include "sids/station.h"
#include "sids/submission_queue.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvessa {

class HttpPoster;

/// What one round of sending did, for the status line or standard error.
struct ForwardReport
{
    int sent = 0;                        ///< accepted by the server in this round
    int refused = 0;                     ///< set aside in this round
    int waiting = 0;                     ///< still to be sent after the round
    bool busy = false;                   ///< another program was sending: nothing was tried
    std::optional<std::int64_t> nextTry; ///< when the first waiting frame is due, ms (UTC)
    std::vector<std::string> messages;   ///< one line per frame sent or refused, or per fault
};

/// Forwards frames heard on the air to a SiDS telemetry server through a queue file, so that
/// none is lost when the server or the network fails, and none is sent twice.
class Forwarder
{
public:
    /// How long to wait before trying a frame again after the server or network failed: the
    /// first wait, doubled after each failure up to the longest.
    struct Backoff
    {
        std::int64_t firstMs = 30'000;
        std::int64_t longestMs = 3'600'000;
    };

    enum class Added
    {
        Queued,
        AlreadyKnown, ///< queued, sent or set aside before: the same frame at the same time
        NotSent       ///< no NORAD number for its identifier, or the queue failed: see problem
    };

    /// Sends through `poster` (which must outlive this object); the queue lives in
    /// `queueFolder`.
    Forwarder(Station station, const std::filesystem::path &queueFolder, HttpPoster &poster,
              Backoff backoff);

    /// Queues a beacon line (canonical text) heard at `heard`.
    Added add(std::string_view beaconLine, UtcTime heard, std::string &problem);

    /// Sends the waiting frames that are due at `nowMs` (all of them with `ignoreBackoff`), in
    /// the order they were heard, until the server or network fails.
    ForwardReport sendDue(std::int64_t nowMs, bool ignoreBackoff = false);

    /// The number of frames waiting, and when the first is due.
    ForwardReport waiting();

    const Station &station() const { return m_station; }

private:
    Station m_station;
    SubmissionQueue m_queue;
    std::filesystem::path m_sendLock;
    HttpPoster &m_poster;
    Backoff m_backoff;
};

} // namespace corvessa
