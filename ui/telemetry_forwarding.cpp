/*
 * Builds the checkable forwarding action and, when conf.ini yields a station and a queue folder
 * exists, a ForwardingWorker moved onto its own thread. Every call to the worker goes through
 * QMetaObject::invokeMethod, so it runs later on the worker's thread. Toggling the action saves
 * the choice and resumes sending. Heard lines are queued only while it is on. Without a worker,
 * m_problem explains why.
 */
#include "ui/telemetry_forwarding.h"

#include "settings/settings.h"
#include "sids/station.h"
#include "ui/forwarding_worker.h"
#include "ui/user_settings.h"

#include <QAction>
#include <QThread>

namespace corvessa {

namespace {

const QString forwardKey = QStringLiteral("sids/forward");

} // namespace

TelemetryForwarding::TelemetryForwarding(const Settings &settings,
                                         const std::filesystem::path &queueFolder, QObject *parent)
    : QObject(parent)
{
    std::string problem;
    const auto station = stationFromSettings(settings, problem);
    // Shown in menu text and status messages; a station at the default SiDS address keeps this
    // friendly name.
    m_server = QStringLiteral("SatNOGS DB");
    if (station && station->url != DefaultSidsUrl)
        m_server = QString::fromStdString(station->url);
    m_action = new QAction(tr("Forward frames to %1").arg(m_server), this);
    m_action->setObjectName(QStringLiteral("ForwardFrames"));
    m_action->setCheckable(true);
    m_action->setToolTip(tr("Send each frame heard on the air with its UTC time to a SiDS "
                            "telemetry server, as set in conf.ini"));

    // Without a worker the action stays usable; switching on or hearing a frame then reports
    // m_problem.
    if (!station) {
        m_problem = QString::fromStdString(problem);
    } else if (queueFolder.empty()) {
        m_problem = tr("No folder for the queue of frames to forward: HOME is not set");
    } else {
        m_thread = new QThread(this);
        m_worker = new ForwardingWorker(*station, queueFolder);
        m_worker->moveToThread(m_thread);
        // The worker has no parent, so this is what frees it once the thread ends.
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        connect(m_worker, &ForwardingWorker::message, this, &TelemetryForwarding::statusMessage);
        m_thread->start();
    }

    // Restored before connecting toggled, so the saved state fires no switched() and no status
    // message.
    m_action->setChecked(userSettings().value(forwardKey, false).toBool());
    connect(m_action, &QAction::toggled, this, &TelemetryForwarding::switched);
    if (isOn() && m_worker != nullptr)
        QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->send(true); });
}

TelemetryForwarding::~TelemetryForwarding()
{
    if (m_thread != nullptr) {
        // Called directly from this thread so a request under way ends before quit and wait.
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
    // The line and milliseconds are captured by value because the lambda runs later on the
    // worker's thread.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, beaconLine, ms = heard.ms] { worker->add(beaconLine, ms); });
}

} // namespace corvessa
