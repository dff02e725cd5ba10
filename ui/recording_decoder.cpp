/*
 * Runs the CW decoding of a sound file on a QThread and relays what it yields to the object's
 * thread through queued calls. The worker gathers transcript lines per event and hands them over
 * as one batch at each progress report and once more at the end; when a start time is given, it
 * also reports each beacon with its UTC time. A Channel shared per job carries the stop flag and
 * counts posts not yet taken, so the worker blocks once maxPending are waiting. A job number,
 * raised by each start, silences queued calls of an earlier job.
 */
#include "ui/recording_decoder.h"

#include "audio/audio_format.h"
#include "cli/sound_file_decoding.h"
#include "cli/transcript.h"
#include "ui/fft_planning.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace corvessa {

// Between the worker and the object's thread: the stop flag, and the posts not yet taken.
struct RecordingDecoder::Channel
{
    std::mutex mutex;
    std::condition_variable taken;
    int pending = 0;
    // Atomic because the decoder polls it through a pointer without taking the mutex.
    std::atomic<bool> stop = false;

    // Setting the flag under the mutex means a worker inside reserve cannot miss the wake-up
    // between testing its condition and going to sleep.
    void requestStop()
    {
        const std::lock_guard lock(mutex);
        stop = true;
        taken.notify_all();
    }
    /// Waits until a post may be sent; false when the decoding is to stop.
    bool reserve()
    {
        std::unique_lock lock(mutex);
        // With 4 posts pending, the worker sleeps here until a queued call runs release, or until
        // a stop is requested.
        taken.wait(lock, [this] { return stop || pending < maxPending; });
        if (stop)
            return false;
        ++pending;
        return true;
    }
    // Runs on the object's thread at the start of every queued call, before the job check, so a
    // dropped post still frees its slot.
    void release()
    {
        const std::lock_guard lock(mutex);
        --pending;
        taken.notify_all();
    }
};

RecordingDecoder::RecordingDecoder(QObject *parent) : QObject(parent)
{
    allowFftPlanningOnThreads();
}

RecordingDecoder::~RecordingDecoder()
{
    stopThread();
}

bool RecordingDecoder::isRecording(const QString &path)
{
    // Only a regular file is looked into: reading a FIFO without writer would wait forever.
    return QFileInfo(path).isFile() && audio::isAudioFile(QFile::encodeName(path).toStdString());
}

// The thread is joined and deleted here; m_channel stays until the next start replaces it.
void RecordingDecoder::stopThread()
{
    if (m_channel)
        m_channel->requestStop();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

void RecordingDecoder::start(const QString &path, std::optional<UtcTime> start)
{
    // Cancelling first emits cancelled() for the old job; stopThread then waits for its worker to
    // return.
    if (m_running)
        cancel();
    stopThread();
    m_path = path;
    m_running = true;
    m_decodedS = 0;
    // Each queued call captures this number; calls of an earlier job compare unequal and do
    // nothing.
    const quint64 job = ++m_job;
    auto channel = std::make_shared<Channel>();
    m_channel = channel;

    // Runs on the worker; everything it tells goes through queued calls that check the job.
    const auto post = [this, job, channel](auto function) {
        if (!channel->reserve())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, job, channel, function] {
                channel->release();
                if (job == m_job && m_running)
                    function();
            },
            Qt::QueuedConnection);
    };
    m_thread = QThread::create([path, start, channel, post, this] {
        int beacons = 0;
        int doubtful = 0;
        int percent = -1;
        int wholeSeconds = -1;
        // The transcript begins with a comment line made from the file's path.
        std::vector<std::string> lines{fileComment(path.toStdString())};
        const auto handOver = [&] {
            if (lines.empty())
                return;
            QStringList batch;
            batch.reserve(static_cast<qsizetype>(lines.size()));
            for (const auto &line : lines)
                batch << QString::fromStdString(line);
            lines.clear();
            post([this, batch] { emit linesReady(batch); });
        };
        const SoundResult result = decodeSoundFile(
            QFile::encodeName(path).toStdString(), {},
            [&](const cw::Event &event) {
                // With a start time, an event is timed as start plus its offset in seconds, and a
                // beacon is also reported on its own as beaconHeard.
                if (start) {
                    const UtcTime heard = later(*start, event.startS);
                    appendEventLines(lines, event, commentTimeText(heard));
                    if (event.kind == cw::EventKind::Beacon) {
                        const QString line = QString::fromStdString(event.text);
                        post([this, line, heard] { emit beaconHeard(line, heard.ms); });
                    }
                } else {
                    appendEventLines(lines, event, clockText(event.startS));
                }
                beacons += event.kind == cw::EventKind::Beacon;
                doubtful += event.kind == cw::EventKind::Doubtful;
            },
            [&](const SoundProgress &progress) {
                // Lines gathered since the last report go out before the progress, so the text
                // stays in step with it.
                handOver();
                const double decodedS = progress.decodedS;
                // share runs 0 to 1 and becomes a whole percent: 0.427 gives 42; a negative share
                // means an unknown length and gives -1.
                const int now = progress.share >= 0 ? static_cast<int>(progress.share * 100) : -1;
                const auto seconds = static_cast<int>(decodedS);
                // Told at each percent, or each second when the length is not known.
                if (now != percent || (now < 0 && seconds != wholeSeconds)) {
                    percent = now;
                    wholeSeconds = seconds;
                    post([this, decodedS, now] {
                        m_decodedS = decodedS;
                        emit progressChanged(decodedS, now);
                    });
                }
            },
            &channel->stop);
        // A stopped decoding posts nothing more; cancel() has already told the object's thread.
        if (result.stopped)
            return;
        // A file that is no sound says so alone, without its name as a comment.
        if (!result.badSampleNote.empty())
            lines.push_back("# " + result.badSampleNote);
        if (!result.hintNote.empty())
            lines.push_back("# " + result.hintNote);
        if (result.opened)
            handOver();
        const QString reason = QString::fromStdString(result.error);
        const double decodedS = result.decodedS;
        // m_running is cleared before the signal, so isRunning() is false inside finished() and
        // failed() handlers; an empty error means success.
        post([this, reason, beacons, doubtful, decodedS] {
            m_running = false;
            m_decodedS = decodedS;
            if (reason.isEmpty())
                emit finished(beacons, doubtful);
            else
                emit failed(reason);
        });
    });
    m_thread->start();
}

void RecordingDecoder::cancel()
{
    if (!m_running)
        return;
    // Cleared before the stop request, so queued calls still in flight fail their m_running check;
    // the worker is joined later, by the next start or the destructor.
    m_running = false;
    if (m_channel)
        m_channel->requestStop();
    emit cancelled();
}

} // namespace corvessa
