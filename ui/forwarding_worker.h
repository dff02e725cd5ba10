#pragma once

#include "sids/curl_poster.h"
#include "sids/forwarder.h"

#include <QObject>
#include <QString>
#include <filesystem>

class QTimer;

namespace corvessa {

struct Station;

/// Sends the telemetry queue on the forwarding thread: every call but stop() runs there, one
/// at a time, and retries are timed there.
class ForwardingWorker : public QObject
{
    Q_OBJECT

public:
    ForwardingWorker(const Station &station, const std::filesystem::path &queueFolder);

    /// Stops a request under way, from any thread; nothing is sent after it.
    void stop() { m_poster.cancel(); }

    /// Queues a beacon line (canonical text) heard at `heardMs` (UTC) and sends what is due.
    void add(const QString &line, qint64 heardMs);
    /// Sends what is due, everything waiting with `all`.
    void send(bool all);

signals:
    /// What was sent, what waits and why.
    void message(const QString &text);

private:
    CurlPoster m_poster;
    Forwarder m_forwarder;
    QTimer *m_retry = nullptr;
};

} // namespace corvessa
