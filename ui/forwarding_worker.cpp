/*
 * Connects the forwarding thread's Qt side to the Forwarder. add queues a heard line and sends at
 * once when it was queued. send asks the Forwarder what is due, emits its last message, and while
 * frames still wait arms a single-shot timer that calls send again at the next try. m_poster is
 * declared before m_forwarder, so it is built first and handed over by reference.
 */
#include "ui/forwarding_worker.h"

#include <QDateTime>
#include <QTimer>
#include <chrono>

namespace corvessa {

namespace {

// The first wait after the server or network failed, doubled after each failure up to the
// longest: a server that is down for maintenance is not asked every few seconds.
constexpr Forwarder::Backoff WindowBackoff{30'000, 30 * 60'000};

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

ForwardingWorker::ForwardingWorker(const Station &station, const std::filesystem::path &queueFolder)
    : m_forwarder(station, queueFolder, m_poster, WindowBackoff)
{
}

void ForwardingWorker::add(const QString &line, qint64 heardMs)
{
    std::string problem;
    const auto added = m_forwarder.add(line.toStdString(), UtcTime{heardMs}, problem);
    // A line that was not sent reports the Forwarder's problem text; only a queued line triggers a
    // send.
    if (added == Forwarder::Added::NotSent)
        emit message(QString::fromStdString(problem));
    if (added == Forwarder::Added::Queued)
        send(false);
}

void ForwardingWorker::send(bool all)
{
    if (m_retry == nullptr) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, [this] { send(false); });
    }
    const ForwardReport report = m_forwarder.sendDue(nowMs(), all);
    QString text;
    if (!report.messages.empty())
        text = QString::fromStdString(report.messages.back());
    if (report.waiting > 0 && report.nextTry) {
        // At least a second: a next try already past, say 500 ms ago, still waits 1000 ms.
        const qint64 wait = std::max<qint64>(*report.nextTry - nowMs(), 1000);
        m_retry->start(std::chrono::milliseconds(wait));
        const QString at = QDateTime::fromMSecsSinceEpoch(*report.nextTry, Qt::UTC)
                               .toString(QStringLiteral("HH:mm:ss 'UTC'"));
        const QString server = QString::fromStdString(m_forwarder.station().url);
        // The wait note follows the last report message after "; ", or stands alone.
        text +=
            (text.isEmpty() ? QString() : QStringLiteral("; ")) +
            (report.waiting == 1
                 ? tr("1 frame waits for %1, next try at %2").arg(server, at)
                 : tr("%1 frames wait for %2, next try at %3").arg(report.waiting).arg(server, at));
    }
    if (!text.isEmpty())
        emit message(text);
}

} // namespace corvessa
