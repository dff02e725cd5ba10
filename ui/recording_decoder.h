#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class QThread;

namespace corvessa {

/// Decodes a sound file with the CW decoder on a worker thread and hands over its text copy
/// (the lines corvessa-decode --transcript writes) in order, batch by batch, on the thread the
/// object lives on. One file at a time.
class RecordingDecoder : public QObject
{
    Q_OBJECT

public:
    explicit RecordingDecoder(QObject *parent = nullptr);
    /// Stops a decoding still running and waits for its thread.
    ~RecordingDecoder() override;

    /// True when the file at path is a regular file whose content is sound, whatever its name.
    static bool isRecording(const QString &path);

    /// Starts decoding the file at path; a decoding still running is cancelled first.
    void start(const QString &path);
    /// Stops the decoding: nothing more arrives after cancelled(); lines already handed over
    /// stay with whoever took them.
    void cancel();
    bool isRunning() const { return m_running; }
    /// The file being (or last) decoded, as given to start().
    QString path() const { return m_path; }

signals:
    /// The next lines of the text copy, in order.
    void linesReady(const QStringList &lines);
    /// Share of the file decoded, 0 to 100.
    void progressChanged(int percent);
    /// The whole file is decoded; counts of beacon lines and of doubtful ones.
    void finished(int beacons, int doubtful);
    /// The file is no sound file or could not be read to its end; what was heard before the
    /// fault has been handed over.
    void failed(const QString &reason);
    void cancelled();

private:
    void stopThread();

    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop;
    quint64 m_job = 0; // posts of an older job are dropped
    bool m_running = false;
    QString m_path;
};

} // namespace corvessa
