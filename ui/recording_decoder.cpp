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
        int percent = -1;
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
        while (!stop->load() && ahead.read(block)) {
            decoder.feed(block);
            handOver();
            const int now = static_cast<int>(ahead.progress() * 100);
            if (now != percent) {
                percent = now;
                post([this, now] { emit progressChanged(now); });
            }
        }
        if (stop->load())
            return;
        decoder.finish();
        if (const std::string note = reader.badSampleNote(); !note.empty())
            lines.push_back("# " + note);
        handOver();
        const QString reason = QString::fromStdString(reader.error());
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
