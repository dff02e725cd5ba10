/*
 * Wraps a Forwarder for one batch run: start sends what earlier runs queued, heard queues each
 * beacon line as it is decoded, and finish sends the rest. m_allWell gathers, across all three
 * calls, whether any frame was refused, not queued or left to another process.
 */
#include "cli/batch_forwarding.h"

#include "sids/forwarder.h"

namespace corvessa {

BatchForwarding::BatchForwarding(Forwarder &forwarder, Clock clock,
                                 std::function<void(std::string)> say)
    : m_forwarder(forwarder), m_clock(std::move(clock)), m_say(std::move(say))
{
}

void BatchForwarding::start()
{
    // With an empty queue, start makes no request at all.
    if (m_forwarder.waiting().waiting == 0)
        return;
    const ForwardReport report = m_forwarder.sendDue(m_clock.now(), true);
    for (const auto &message : report.messages)
        m_say(message);
    m_allWell = m_allWell && report.refused == 0;
}

void BatchForwarding::heard(std::string_view beaconLine, UtcTime heard)
{
    std::string problem;
    if (m_forwarder.add(beaconLine, heard, problem) != Forwarder::Added::NotSent)
        return;
    m_allWell = false;
    // One line per cause, not one per frame.
    if (problem != m_lastProblem)
        m_say(problem);
    m_lastProblem = problem;
}

bool BatchForwarding::finish()
{
    const std::int64_t deadline = m_clock.now() + RetryBudgetMs;
    // With the 5, 10, 20 and 40 s back-off, tries fall at 0, 5, 15 and 35 s; the next would come
    // at 75 s, which is past the 60 s deadline, so the loop ends with the frames still queued.
    ForwardReport report = m_forwarder.sendDue(m_clock.now(), true);
    while (true) {
        for (const auto &message : report.messages)
            m_say(message);
        m_allWell = m_allWell && report.refused == 0 && !report.busy;
        if (report.busy) {
            m_say("another corvessa is sending the queue; it sends these frames too");
            break;
        }
        if (report.waiting == 0 || !report.nextTry || *report.nextTry > deadline)
            break;
        // Clamped at zero because the clock may already be past the next try.
        m_clock.sleep(std::max<std::int64_t>(*report.nextTry - m_clock.now(), 0));
        report = m_forwarder.sendDue(m_clock.now());
    }
    if (report.waiting > 0) {
        m_say(std::to_string(report.waiting) +
              (report.waiting == 1 ? " frame was not sent and waits"
                                   : " frames were not sent and wait") +
              " in the queue; the next --submit run sends " +
              (report.waiting == 1 ? "it" : "them") + " first");
        return false;
    }
    return m_allWell;
}

} // namespace corvessa
