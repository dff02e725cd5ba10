#include "ui/recording_decoder.h"

#include "audio/audio_format.h"
#include "audio/audio_reader.h"
#include "audio/read_ahead.h"
#include "cw/cw_decoder.h"
#include "cw/transcript.h"
#include "ui/fft_planning.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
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
    bool stop = false;

    void requestStop()
    {
        const std::lock_guard lock(mutex);
        stop = true;
        taken.notify_all();
    }
    bool stopped()
    {
        const std::lock_guard lock(mutex);
        return stop;
    }
    /// Waits until a post may be sent; false when the decoding is to stop.
    bool reserve()
    {
        std::unique_lock lock(mutex);
        taken.wait(lock, [this] { return stop || pending < maxPending; });
        if (stop)
            return false;
        ++pending;
        return true;
    }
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

void RecordingDecoder::start(const QString &path)
{
    if (m_running)
        cancel();
    stopThread();
    m_path = path;
    m_running = true;
    m_decodedS = 0;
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
    m_thread = QThread::create([path, channel, post, this] {
        const std::string name = QFile::encodeName(path).toStdString();
        audio::AudioReader reader(name);
        if (!reader.error().empty()) {
            const QString reason = QString::fromStdString(reader.error());
            post([this, reason] {
                m_running = false;
                emit failed(reason);
            });
            return;
        }
        cw::Decoder decoder(reader.sampleRate());
        int beacons = 0;
        int doubtful = 0;
        const bool lengthKnown = reader.durationS() > 0;
        const double rate = reader.sampleRate();
        double decodedS = 0;
        int percent = -1;
        int wholeSeconds = -1;
        std::vector<std::string> lines{"# " + path.toStdString()};
        const auto handOver = [&] {
            for (const auto &event : decoder.takeEvents()) {
                cw::appendEventLines(lines, event, cw::clockText(event.startS));
                beacons += event.kind == cw::EventKind::Beacon;
                doubtful += event.kind == cw::EventKind::Doubtful;
            }
            if (lines.empty())
                return;
            QStringList batch;
            batch.reserve(static_cast<qsizetype>(lines.size()));
            for (const auto &line : lines)
                batch << QString::fromStdString(line);
            lines.clear();
            post([this, batch] { emit linesReady(batch); });
        };
        std::vector<float> block;
        audio::ReadAhead ahead(reader);
        while (!channel->stopped() && ahead.read(block)) {
            decoder.feed(block);
            handOver();
            decodedS += static_cast<double>(block.size()) / rate;
            const int now = lengthKnown ? static_cast<int>(ahead.progress() * 100) : -1;
            const auto seconds = static_cast<int>(decodedS);
            // Told at each percent, or each second when the length is not known.
            if (now != percent || (!lengthKnown && seconds != wholeSeconds)) {
                percent = now;
                wholeSeconds = seconds;
                post([this, decodedS, now] {
                    m_decodedS = decodedS;
                    emit progressChanged(decodedS, now);
                });
            }
        }
        if (channel->stopped())
            return;
        decoder.finish();
        handOver();
        const QString reason = QString::fromStdString(reader.error());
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
    m_running = false;
    if (m_channel)
        m_channel->requestStop();
    emit cancelled();
}

} // namespace corvessa
