#include "ui/telemetry_forwarding.h"

#include "settings/settings.h"
#include "sids/curl_poster.h"
#include "sids/forwarder.h"
#include "sids/station.h"
#include "ui/user_settings.h"

#include <QAction>
#include <QDateTime>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <optional>

namespace corvessa {

namespace {

const QString forwardKey = QStringLiteral("sids/forward");

// The first wait after the server or network failed, doubled after each failure up to the
// longest: a server that is down for maintenance is not asked every few seconds.
constexpr Forwarder::Backoff WindowBackoff{30'000, 30 * 60'000};

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

/// Sends the queue on the forwarding thread: every call runs there, one at a time.
class ForwardingWorker : public QObject
{
    Q_OBJECT

public:
    ForwardingWorker(const Station &station, const std::filesystem::path &queueFolder)
        : m_forwarder(station, queueFolder, m_poster, WindowBackoff)
    {
    }

    /// Stops a request under way from any thread; nothing is sent after it.
    void stop() { m_poster.cancel(); }

    void add(const QString &line, qint64 heardMs)
    {
        std::string problem;
        const auto added = m_forwarder.add(line.toStdString(), UtcTime{heardMs}, problem);
        if (added == Forwarder::Added::NotSent)
            emit message(QString::fromStdString(problem));
        if (added == Forwarder::Added::Queued)
            send(false);
    }

    /// Sends what is due, everything waiting with `all`.
    void send(bool all)
    {
        if (!m_retry) {
            m_retry = new QTimer(this);
            m_retry->setSingleShot(true);
            connect(m_retry, &QTimer::timeout, this, [this] { send(false); });
        }
        const ForwardReport report = m_forwarder.sendDue(nowMs(), all);
        QString text;
        if (!report.messages.empty())
            text = QString::fromStdString(report.messages.back());
        if (report.waiting > 0 && report.nextTry) {
            const qint64 wait = std::max<qint64>(*report.nextTry - nowMs(), 1000);
            m_retry->start(std::chrono::milliseconds(wait));
            const QString at = QDateTime::fromMSecsSinceEpoch(*report.nextTry, Qt::UTC)
                                   .toString(QStringLiteral("HH:mm:ss 'UTC'"));
            text +=
                (text.isEmpty() ? QString() : QStringLiteral("; ")) +
                (report.waiting == 1 ? ForwardingWorker::tr("1 frame waits for %1, next try at %2")
                                     : ForwardingWorker::tr("%3 frames wait for %1, next try at %2")
                                           .arg(report.waiting))
                    .arg(QString::fromStdString(m_forwarder.station().url), at);
        }
        if (!text.isEmpty())
            emit message(text);
    }

signals:
    void message(const QString &text);

private:
    CurlPoster m_poster;
    Forwarder m_forwarder;
    QTimer *m_retry = nullptr;
};

TelemetryForwarding::TelemetryForwarding(const Settings &settings,
                                         const std::filesystem::path &queueFolder, QObject *parent)
    : QObject(parent)
{
    std::string problem;
    const auto station = stationFromSettings(settings, problem);
    m_server = QStringLiteral("SatNOGS DB");
    if (station && station->url != DefaultSidsUrl)
        m_server = QString::fromStdString(station->url);
    m_action = new QAction(tr("Forward frames to %1").arg(m_server), this);
    m_action->setObjectName(QStringLiteral("ForwardFrames"));
    m_action->setCheckable(true);
    m_action->setToolTip(tr("Send each frame heard on the air with its UTC time to a SiDS "
                            "telemetry server, as set in conf.ini"));

    if (!station) {
        m_problem = QString::fromStdString(problem);
    } else if (queueFolder.empty()) {
        m_problem = tr("No folder for the queue of frames to forward: HOME is not set");
    } else {
        m_thread = new QThread(this);
        m_worker = new ForwardingWorker(*station, queueFolder);
        m_worker->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        connect(m_worker, &ForwardingWorker::message, this, &TelemetryForwarding::statusMessage);
        m_thread->start();
    }

    m_action->setChecked(userSettings().value(forwardKey, false).toBool());
    connect(m_action, &QAction::toggled, this, &TelemetryForwarding::switched);
    if (isOn() && m_worker != nullptr)
        QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->send(true); });
}

TelemetryForwarding::~TelemetryForwarding()
{
    if (m_thread != nullptr) {
        m_worker->stop();
        m_thread->quit();
        m_thread->wait();
    }
}

bool TelemetryForwarding::isOn() const
{
    return m_action->isChecked();
}

void TelemetryForwarding::switched(bool on)
{
    userSettings().setValue(forwardKey, on);
    if (!on) {
        emit statusMessage(tr("Forwarding is off: frames heard are no longer sent"));
        return;
    }
    if (m_worker == nullptr) {
        emit statusMessage(m_problem);
        return;
    }
    emit statusMessage(tr("Forwarding is on: each frame heard is sent to %1").arg(m_server));
    // What an earlier run left waiting goes first.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->send(true); });
}

void TelemetryForwarding::heard(const QString &beaconLine, UtcTime heard)
{
    if (!isOn())
        return;
    if (m_worker == nullptr) {
        emit statusMessage(m_problem);
        return;
    }
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, beaconLine, ms = heard.ms] { worker->add(beaconLine, ms); });
}

} // namespace corvessa

#include "telemetry_forwarding.moc"
