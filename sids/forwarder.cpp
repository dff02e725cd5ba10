/*
 * Keeps frames for a SiDS server in a SubmissionQueue file and posts them through an HttpPoster.
 * add builds a form body from the station and the NORAD number for the frame's identifier, and
 * appends it unless an entry with the same fingerprint is already queued. sendDue takes an
 * exclusive flock on sids-send.lock, copies the due entries out, posts them one by one and writes
 * each result back in its own queue update; the first failure ends the round. waiting only reads
 * the queue to count what is left.
 */
#include "sids/forwarder.h"

#include "sids/http_poster.h"
#include "sids/telemetry_form.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvessa {

namespace {

// The host of an address, for messages: "db.satnogs.org".
std::string hostOf(std::string_view url)
{
    const auto scheme = url.find("://");
    if (scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    return std::string(url.substr(0, url.find_first_of("/?#")));
}

// Holds the send lock while it lives, if no other program holds it.
class SendTurn
{
public:
    // O_CREAT makes the lock file on first use; its contents never matter. LOCK_NB makes the lock
    // fail at once instead of waiting when another process holds it; the descriptor is then closed
    // and held() reports false.
    explicit SendTurn(const std::filesystem::path &path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SendTurn()
    {
        // Closing the descriptor releases the flock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SendTurn(const SendTurn &) = delete;
    SendTurn &operator=(const SendTurn &) = delete;
    SendTurn(SendTurn &&) = delete;
    SendTurn &operator=(SendTurn &&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// value_or seeds the first comparison with the entry's own time, so nextTry ends as the smallest
// nextTryMs of the waiting entries. Example: waiting entries due at 5000 and 3000 give waiting 2
// and nextTry 3000; with none waiting nextTry stays empty.
void countWaiting(const std::vector<Submission> &entries, ForwardReport &report)
{
    report.waiting = 0;
    report.nextTry.reset();
    for (const auto &e : entries) {
        if (e.state != Submission::State::Waiting)
            continue;
        ++report.waiting;
        report.nextTry = std::min(report.nextTry.value_or(e.nextTryMs), e.nextTryMs);
    }
}

bool sameFrame(const Submission &a, const Submission &b)
{
    // Duplicates are judged by fingerprint alone, whatever their state or url.
    return a.fingerprint() == b.fingerprint();
}

} // namespace

Forwarder::Forwarder(Station station, const std::filesystem::path &queueFolder, HttpPoster &poster,
                     Backoff backoff)
    : m_station(std::move(station)), m_queue(queueFolder),
      m_sendLock(queueFolder / "sids-send.lock"), m_poster(poster), m_backoff(backoff)
{
}

Forwarder::Added Forwarder::add(std::string_view beaconLine, UtcTime heard, std::string &problem)
{
    // The identifier runs to the first space, or is the whole line when there is none, and must
    // match a NORAD_ key exactly.
    const std::string identifier(beaconLine.substr(0, beaconLine.find(' ')));
    const auto norad = m_station.noradIds.find(identifier);
    if (norad == m_station.noradIds.end()) {
        problem = "conf.ini has no NORAD_" + identifier + ": frames of " + identifier +
                  " are not forwarded";
        return Added::NotSent;
    }
    Submission entry;
    entry.url = m_station.url;
    entry.body = telemetryForm(m_station, norad->second, heard, beaconLine);
    entry.what = identifier + " " + isoText(heard);
    Added added = Added::Queued;
    // The lambda returns false when it changed nothing and true only after appending.
    const bool ok = m_queue.update(
        [&](std::vector<Submission> &entries) {
            if (std::any_of(entries.begin(), entries.end(),
                            [&](const Submission &e) { return sameFrame(e, entry); })) {
                added = Added::AlreadyKnown;
                return false;
            }
            entries.push_back(entry);
            return true;
        },
        problem);
    // A queue failure gives NotSent even for a duplicate, with problem as update left it.
    return ok ? added : Added::NotSent;
}

ForwardReport Forwarder::waiting()
{
    ForwardReport report;
    std::string problem;
    if (!m_queue.update(
            [&](std::vector<Submission> &entries) {
                countWaiting(entries, report);
                return false;
            },
            problem))
        report.messages.push_back(problem);
    return report;
}

ForwardReport Forwarder::sendDue(std::int64_t nowMs, bool ignoreBackoff)
{
    ForwardReport report;
    // Held for the whole round, so two programs sharing the queue folder never post at once; the
    // second only reports the counts and busy.
    const SendTurn turn(m_sendLock);
    if (!turn.held()) {
        report = waiting();
        report.busy = true;
        return report;
    }
    std::vector<Submission> due;
    std::string problem;
    // The due entries are copied so that the queue is not kept in use while posting; each result
    // is written back by a later update.
    if (!m_queue.update(
            [&](std::vector<Submission> &entries) {
                for (const auto &e : entries)
                    if (e.state == Submission::State::Waiting &&
                        (ignoreBackoff || e.nextTryMs <= nowMs))
                        due.push_back(e);
                return false;
            },
            problem)) {
        report.messages.push_back(problem);
        return report;
    }

    for (const auto &entry : due) {
        const PostResult result = m_poster.post(entry.url, entry.body);
        const std::string host = hostOf(entry.url);
        // Only Failed changes attempts and nextTry, and the entry then stays Waiting.
        Submission::State state = Submission::State::Waiting;
        int attempts = entry.attempts;
        std::int64_t nextTry = entry.nextTryMs;
        switch (result.outcome) {
        case PostResult::Outcome::Accepted:
            state = Submission::State::Sent;
            ++report.sent;
            report.messages.push_back("sent " + entry.what + " to " + host);
            break;
        case PostResult::Outcome::Refused:
            state = Submission::State::SetAside;
            ++report.refused;
            report.messages.push_back(host + " refused " + entry.what + " (HTTP " +
                                      std::to_string(result.status) + ": " + result.message +
                                      "); it is set aside");
            break;
        case PostResult::Outcome::Failed: {
            ++attempts;
            // The wait is firstMs doubled attempts-1 times, capped at longestMs; the shift stops
            // at 30 to stay within 64 bits. With the defaults the third failure waits 30000 << 2 =
            // 120000 ms, and the eighth, 3840000, is cut to 3600000.
            const int doublings = std::min(attempts - 1, 30);
            nextTry = nowMs + std::min(m_backoff.firstMs << doublings, m_backoff.longestMs);
            report.messages.push_back(
                "could not send " + entry.what + " to " + host + ": " +
                (result.status != 0 ? "HTTP " + std::to_string(result.status) + " " : "") +
                result.message);
            break;
        }
        }
        const std::string note = result.status != 0
                                     ? std::to_string(result.status) + " " + result.message
                                     : result.message;
        if (!m_queue.update(
                [&](std::vector<Submission> &entries) {
                    for (auto &e : entries) {
                        // Only entries still Waiting are changed, so one already marked Sent or
                        // SetAside keeps its state.
                        if (sameFrame(e, entry) && e.state == Submission::State::Waiting) {
                            e.state = state;
                            e.attempts = attempts;
                            e.nextTryMs = nextTry;
                            e.note = note;
                        }
                    }
                    return true;
                },
                problem)) {
            report.messages.push_back(problem);
            // A failed write-back ends the round with the remaining frames unposted.
            break;
        }
        // The server or the way to it is down: the rest waits for the next round.
        if (result.outcome == PostResult::Outcome::Failed)
            break;
    }
    // The closing counts come from a fresh read of the queue, so they include frames added during
    // the round.
    const ForwardReport left = waiting();
    report.waiting = left.waiting;
    report.nextTry = left.nextTry;
    report.messages.insert(report.messages.end(), left.messages.begin(), left.messages.end());
    return report;
}

} // namespace corvessa
