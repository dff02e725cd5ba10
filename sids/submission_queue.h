#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corvessa {

/// One frame for a telemetry server, and what became of it.
struct Submission
{
    enum class State
    {
        Waiting, ///< not sent yet, or to be tried again
        Sent,    ///< the server accepted it: kept so that it is never sent twice
        SetAside ///< the server refused it: kept with its answer, not tried again
    };
    State state = State::Waiting;
    int attempts = 0;           ///< failed tries so far
    std::int64_t nextTryMs = 0; ///< not before this time, ms since the Unix epoch (UTC)
    std::string url;            ///< the server's endpoint; empty once sent
    std::string body;           ///< the form body; once sent, only its fingerprint
    std::string what;           ///< the frame for the person: "ON01TR 2017-06-03T09:12:23.400Z"
    std::string note;           ///< the server's answer or why the last try failed

    /// What tells this frame for this server apart from any other: "#" and a 64-bit hash of
    /// the address and the body, in hex. A frame sent is kept as no more than this.
    std::string fingerprint() const;
};

/// The frames waiting for or done with a telemetry server, in a file that outlives the program:
/// each change is written to a new file that then replaces the old one, so a crash leaves the
/// old or the new queue whole. Programs sharing the file take turns through a lock file.
class SubmissionQueue
{
public:
    /// The queue in `folder` (created, for this user only, when first written).
    explicit SubmissionQueue(std::filesystem::path folder);

    /// The queue file.
    std::filesystem::path file() const { return m_folder / "sids-queue.txt"; }

    /// Reads the queue, lets `change` alter it and writes it back when `change` returns true,
    /// all under the lock. False, with `problem` saying why, when the file could not be read
    /// or written (the file then stays as it was).
    bool update(const std::function<bool(std::vector<Submission> &)> &change, std::string &problem);

private:
    std::filesystem::path m_folder;
};

} // namespace corvessa
