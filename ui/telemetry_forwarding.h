#pragma once

#include "decoder/utc_time.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

class QAction;
class QThread;

namespace corvessa {

struct Settings;
class ForwardingWorker;

/// Forwarding the frames heard on the air to a SiDS telemetry server (SatNOGS DB unless
/// conf.ini names another) from the window: the setting `ForwardFrames` (off unless the person
/// turned it on; kept in the user's settings), the queue sent on a thread of its own with
/// retries, and what became of each frame for the status line.
class TelemetryForwarding : public QObject
{
    Q_OBJECT

public:
    /// The station from `settings` (conf.ini); the queue in `queueFolder`.
    TelemetryForwarding(const Settings &settings, const std::filesystem::path &queueFolder,
                        QObject *parent = nullptr);
    /// Stops a request under way; what waits stays in the queue for the next run.
    ~TelemetryForwarding() override;
    TelemetryForwarding(const TelemetryForwarding &) = delete;
    TelemetryForwarding &operator=(const TelemetryForwarding &) = delete;
    TelemetryForwarding(TelemetryForwarding &&) = delete;
    TelemetryForwarding &operator=(TelemetryForwarding &&) = delete;

    /// The checkable menu entry that turns forwarding on and off; owned by this object.
    QAction *action() const { return m_action; }
    bool isOn() const;

    /// A beacon line (canonical text) heard on the air at `heard`: queued and sent while
    /// forwarding is on. Lines typed or doubtful never come here.
    void heard(const QString &beaconLine, UtcTime heard);

signals:
    /// What was sent, what waits and why, for the status line.
    void statusMessage(const QString &text);

private:
    void switched(bool on);

    QAction *m_action = nullptr;
    QString m_server;  // as the person knows it: "SatNOGS DB" or the address in conf.ini
    QString m_problem; // why nothing can be sent (conf.ini), or empty
    QThread *m_thread = nullptr;
    ForwardingWorker *m_worker = nullptr;
};

} // namespace corvessa
