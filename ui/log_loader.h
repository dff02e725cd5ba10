#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QTimer>
#include <functional>

namespace corvessa {

/// Puts a log file into the beacon input in steps that each hold the event loop for a few tens
/// of milliseconds, so that the window stays responsive and the load can be cancelled.
///
/// Only a regular file is read, never past the size it had when opened (a device, a FIFO or a
/// folder is refused before it is opened, so /dev/zero or a FIFO without writer cannot hang
/// the window). A first pass checks the line lengths: a line longer than maxLineLength cannot
/// be a beacon line, and such a file is refused. A file above askAboveBytes is loaded only after
/// the question handler agreed, told how much memory the text will take. The second pass puts
/// the text into the box with undo off. Files up to syncBytes are loaded within start().
class LogLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 askAboveBytes = 64 * 1024 * 1024;
    /// Longest line of a file, in characters.
    static constexpr qint64 maxLineLength = 64 * 1024;
    static constexpr qint64 syncBytes = 256 * 1024;

    /// target's document receives the text; target is not owned and must outlive the loader.
    explicit LogLoader(QPlainTextEdit *target, QObject *parent = nullptr);
    ~LogLoader() override;

    /// Asked before a file above askAboveBytes is loaded, with the question to show; true goes
    /// on. The default asks with a message box; tests answer here.
    void setQuestionHandler(std::function<bool(const QString &question)> handler);

    /// Memory the box needs for a text, in bytes, from its characters and lines.
    static qint64 estimatedMemory(qint64 characters, qint64 lines);

    /// Starts loading path. Every failure is reported through failed(); false when the load
    /// failed already (no regular file, cannot be opened, or a small file that was refused).
    bool start(const QString &path);
    /// Stops the load: before the box is touched it keeps its text, later it keeps the lines
    /// loaded so far. Emits cancelled().
    void cancel();
    bool isLoading() const { return m_phase != Phase::Idle; }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

signals:
    /// Progress of the current pass, 0 to 100, with what it does ("Checking pass.log").
    void progressChanged(int percent, const QString &what);
    /// The box is about to receive a text of about lines lines.
    void filling(qint64 lines);
    /// The text is in the box.
    void finished();
    /// The load stopped on the given reason; the box holds what it held before.
    void failed(const QString &reason);
    /// The operator cancelled; true when the box was already changed.
    void cancelled(bool boxChanged);

private:
    enum class Phase
    {
        Idle,
        Checking,
        Filling
    };

    void step();
    bool checkStep();
    bool fillStep();
    bool beginFill();
    void finish();
    void stop();
    void fail(const QString &reason);
    QString systemError(int error) const;

    // The box may go first when the window closes during a load.
    QPointer<QPlainTextEdit> m_target;
    std::function<bool(const QString &)> m_askHandler;
    QTimer m_stepper;
    QElapsedTimer m_stepClock;
    Phase m_phase = Phase::Idle;
    QString m_path;
    QString m_error;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_done = 0;
    // Checking
    int m_unitBytes = 1; // bytes per code unit of the file's encoding
    qint64 m_lineBytes = 0;
    qint64 m_lines = 0;
    qint64 m_longestLine = 0;
    // Filling
    QStringDecoder m_decoder;
    QString m_heldBack; // a CR that may be the first half of CR LF
    bool m_wasReadOnly = false;
};

} // namespace corvessa
