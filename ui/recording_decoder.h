#pragma once

#include "decoder/utc_time.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QThread;

namespace corvessa {

/// Decodes a sound file with the CW decoder on a worker thread and hands over its text copy
/// (the lines corvessa-decode --transcript writes) in order, batch by batch, on the thread the
/// object lives on. One file at a time. The worker waits while the object's thread has not yet
/// taken maxPending of its posts, so a busy window never holds a backlog of decoded text.
class RecordingDecoder : public QObject
{
    Q_OBJECT

public:
    /// Posts of the worker the object's thread may have waiting at most.
    static constexpr int maxPending = 4;

    explicit RecordingDecoder(QObject *parent = nullptr);
    /// Stops a decoding still running and waits for its thread.
    ~RecordingDecoder() override;

    /// True when the file at path is a regular file whose content is sound, whatever its name.
    static bool isRecording(const QString &path);

    /// Starts decoding the file at path; a decoding still running is cancelled first.
    /// With `start` (the recording's start, UTC), what is heard is timed by the clock.
    void start(const QString &path, std::optional<UtcTime> start = std::nullopt);
    /// Stops the decoding: nothing more arrives after cancelled(); lines already handed over
    /// stay with whoever took them.
    void cancel();
    bool isRunning() const { return m_running; }
    /// The file being (or last) decoded, as given to start().
    QString path() const { return m_path; }
    /// Seconds of sound decoded, as of the last progressChanged().
    double decodedS() const { return m_decodedS; }

signals:
    /// A beacon line (canonical text) heard at `utcMs` (ms since the Unix epoch), when the
    /// recording's start is known.
    void beaconHeard(const QString &line, qint64 utcMs);
    /// The next lines of the text copy, in order.
    void linesReady(const QStringList &lines);
    /// Seconds of sound decoded so far, and the share of the file that is, 0 to 100; percent
    /// is -1 when the file does not tell its length.
    void progressChanged(double seconds, int percent);
    /// The whole file is decoded; counts of beacon lines and of doubtful ones.
    void finished(int beacons, int doubtful);
    /// The file is no sound file or could not be read to its end; what was heard before the
    /// fault has been handed over.
    void failed(const QString &reason);
    void cancelled();

private:
    struct Channel;

    void stopThread();

    QThread *m_thread = nullptr;
    std::shared_ptr<Channel> m_channel;
    quint64 m_job = 0; // posts of an older job are dropped
    bool m_running = false;
    QString m_path;
    double m_decodedS = 0;
};

} // namespace corvessa
