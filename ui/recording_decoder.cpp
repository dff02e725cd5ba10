#include "ui/recording_decoder.h"

#include "audio/audio_format.h"
#include "cli/sound_file_decoding.h"
#include "cli/transcript.h"
#include "ui/fft_planning.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <vector>

namespace corvessa {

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

void RecordingDecoder::stopThread()
{
    if (m_stop)
        m_stop->store(true);
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

void RecordingDecoder::start(const QString &path)
{
    if (m_running)
        cancel();
    stopThread();
    m_path = path;
    m_running = true;
    const quint64 job = ++m_job;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;

    // Runs on the worker; everything it tells goes through queued calls that check the job.
    const auto post = [this, job](auto function) {
        QMetaObject::invokeMethod(
            this,
            [this, job, function] {
                if (job == m_job && m_running)
                    function();
            },
            Qt::QueuedConnection);
    };
    m_thread = QThread::create([path, stop, post, this] {
        int beacons = 0;
        int doubtful = 0;
        int percent = -1;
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
                appendEventLines(lines, event, clockText(event.startS));
                beacons += event.kind == cw::EventKind::Beacon;
                doubtful += event.kind == cw::EventKind::Doubtful;
            },
            [&](const SoundProgress &progress) {
                handOver();
                const int now = static_cast<int>(std::max(progress.share, 0.0) * 100);
                if (now != percent) {
                    percent = now;
                    post([this, now] { emit progressChanged(now); });
                }
            },
            stop.get());
        if (result.stopped)
            return;
        // A file that is no sound says so alone, without its name as a comment.
        if (result.opened)
            handOver();
        const QString reason = QString::fromStdString(result.error);
        post([this, reason, beacons, doubtful] {
            m_running = false;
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
    m_running = false;
    if (m_stop)
        m_stop->store(true);
    emit cancelled();
}

} // namespace corvessa
