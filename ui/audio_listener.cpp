/*
 * Reads an audio input through QAudioSource, turns each read into mono float samples and feeds
 * them to a cw::Decoder and a cw::BandSpectrum, both made anew for each start at the device's
 * rate. Decoded events leave as heard() with the UTC time they began, spectrum rows as
 * spectrumRow(), and statusChanged() about five times a second of sound. A 500 ms timer and the
 * source's state signal catch errors, vanished devices and silence. Any failure goes through
 * fail(), which stops and flushes the decoder before emitting failed().
 */
#include "ui/audio_listener.h"

#include "cw/band_limits.h"
#include "cw/band_spectrum.h"

#include <QAudioSource>
#include <QMediaDevices>
#include <algorithm>
#include <span>
#include <utility>

namespace corvessa {

namespace {

// The decoder's rates: the device is asked for 48 kHz mono, and takes what it offers else.
constexpr int preferredRate = 48000;

QAudioFormat formatFor(const QAudioDevice &device)
{
    QAudioFormat format;
    format.setSampleRate(preferredRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format))
        return format;
    // Otherwise the device's own preferred format is used, with its channels and sample type, and
    // only its rate clamped: a 96 kHz preference is opened at 48 kHz.
    format = device.preferredFormat();
    format.setSampleRate(
        std::clamp(format.sampleRate(), static_cast<int>(cw::LowestRate), preferredRate));
    return format;
}

} // namespace

AudioListener::AudioListener(QObject *parent) : QObject(parent), m_devices(new QMediaDevices(this))
{
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, &AudioListener::checkDevices);
    // Neither the list's change nor a killed stream is always signalled (a PulseAudio source
    // unloaded under a running stream leaves it active, delivering nothing), so look as well.
    m_watch.setInterval(500);
    connect(&m_watch, &QTimer::timeout, this, [this] {
        checkState();
        checkDevices();
        checkSound();
    });
}

AudioListener::~AudioListener()
{
    if (m_source)
        m_source->stop();
}

void AudioListener::startDecoding(double sampleRate)
{
    // m_hints carries over, so a tone pinned before starting applies to the new decoder.
    m_decoder = std::make_unique<cw::Decoder>(sampleRate, m_hints);
    m_spectrum = std::make_unique<cw::BandSpectrum>(sampleRate, spectrumTopHz);
    m_heardS = 0;
    m_statusSample = 0;
}

bool AudioListener::canOpen(const QAudioDevice &device)
{
    // A short-lived source opened and stopped at once; it only tells whether starting succeeds.
    QAudioSource probe(device, formatFor(device));
    const bool opened = probe.start() != nullptr && probe.error() == QAudio::NoError;
    probe.stop();
    return opened;
}

bool AudioListener::start(const QAudioDevice &device)
{
    // Stopping first flushes the previous session's events and drops its source, so start() also
    // serves to switch devices.
    stop();
    m_device = device;
    if (device.isNull()) {
        fail(tr("No audio input device to listen to."));
        return false;
    }
    m_format = formatFor(device);
    startDecoding(m_format.sampleRate());
    m_source = new QAudioSource(device, m_format, this);
    // A 200 ms buffer: reads come often enough for a smooth display, seldom enough to cost little.
    m_source->setBufferSize(m_format.bytesForDuration(200000));
    connect(m_source, &QAudioSource::stateChanged, this, &AudioListener::checkState);
    m_io = m_source->start();
    if (m_io == nullptr || m_source->error() != QAudio::NoError) {
        fail(tr("Cannot listen to %1.").arg(device.description()));
        return false;
    }
    connect(m_io, &QIODevice::readyRead, this, &AudioListener::readAvailable);
    // The silence clock starts here, so a device that never delivers counts as silent from the
    // start.
    m_lastSound.start();
    m_silentS = 0;
    m_watch.start();
    return true;
}

void AudioListener::stop()
{
    m_watch.stop();
    m_silentS = 0;
    if (m_source) {
        // m_source and m_io are cleared before the source stops, so checks run while it stops find
        // no source; its signals to this are cut first.
        QAudioSource *source = std::exchange(m_source, nullptr);
        m_io = nullptr;
        source->disconnect(this);
        source->stop();
        // Deleted later, not now: stop() can run inside the source's own stateChanged, through
        // checkState() and fail().
        source->deleteLater();
    }
    if (m_decoder) {
        // finish() lets the decoder give up what it still holds; handOver() sends those last
        // events before the decoder goes.
        m_decoder->finish();
        handOver();
        m_decoder.reset();
        m_spectrum.reset();
        emit statusChanged();
    }
}

void AudioListener::setToneHint(double hz)
{
    m_hints.toneHz = hz;
    if (m_decoder)
        m_decoder->setHints(m_hints);
}

cw::Status AudioListener::status() const
{
    return m_decoder ? m_decoder->status() : cw::Status{};
}

void AudioListener::readAvailable()
{
    if (m_io == nullptr)
        return;
    const QByteArray bytes = m_io->readAll();
    if (!bytes.isEmpty()) {
        m_lastSound.restart();
        // Sound after reported silence: noSound(0) says once that it is back.
        if (std::exchange(m_silentS, 0) > 0)
            emit noSound(0);
    }
    const int frameBytes = m_format.bytesPerFrame();
    if (frameBytes <= 0)
        return;
    const qsizetype frames = bytes.size() / frameBytes;
    m_samples.resize(static_cast<std::size_t>(frames));
    const int channels = m_format.channelCount();
    const int sampleBytes = m_format.bytesPerSample();
    const char *data = bytes.constData();
    // Each frame's channels are averaged into one sample: stereo -0.5 and 0.5 give 0.
    for (qsizetype i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += m_format.normalizedSampleValue(data + i * frameBytes + c * sampleBytes);
        m_samples[static_cast<std::size_t>(i)] = sum / static_cast<float>(channels);
    }
    feed(m_samples.data(), frames);
}

void AudioListener::feed(const float *samples, qsizetype count)
{
    if (!m_decoder || count <= 0)
        return;
    const std::span<const float> block(samples, static_cast<std::size_t>(count));
    m_decoder->feed(block);
    m_spectrum->feed(block);
    // Seconds of sound fed so far; handOver() measures each event's age from it.
    m_heardS += static_cast<double>(count) / m_spectrum->sampleRate();
    handOver();
    for (const auto &row : m_spectrum->takeRows())
        emit spectrumRow(row);
    // The labels beside the spectrum change a few times a second, not on every read.
    m_statusSample += count;
    // A fifth of a second of samples, 9600 at 48 kHz, so statusChanged() comes about five times
    // per second of sound.
    if (m_statusSample >= static_cast<qint64>(m_spectrum->sampleRate() / 5)) {
        m_statusSample = 0;
        emit statusChanged();
    }
}

void AudioListener::handOver()
{
    if (!m_decoder)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &event : m_decoder->takeEvents()) {
        // The sound fed so far ends now; the event began that much earlier.
        const auto ago = static_cast<qint64>((m_heardS - event.startS) * 1000);
        emit heard(event, now.addMSecs(-std::max<qint64>(ago, 0)));
    }
}

void AudioListener::checkState()
{
    if (m_source == nullptr || m_source->error() == QAudio::NoError)
        return;
    const QString what = m_source->error() == QAudio::OpenError ? tr("it cannot be opened")
                                                                : tr("it stopped delivering sound");
    fail(tr("Listening stopped: %1 failed, %2.").arg(m_device.description(), what));
}

void AudioListener::checkDevices()
{
    if (m_source == nullptr)
        return;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        if (device.id() == m_device.id())
            return;
    fail(tr("Listening stopped: %1 is no longer there.").arg(m_device.description()));
}

void AudioListener::checkSound()
{
    // Nothing until noSoundAfterMs have passed since the last bytes arrived.
    if (m_source == nullptr || m_lastSound.elapsed() < noSoundAfterMs)
        return;
    const auto seconds = static_cast<int>(m_lastSound.elapsed() / 1000);
    // The timer runs every 500 ms, so each whole second of silence is reported once.
    if (seconds != m_silentS) {
        m_silentS = seconds;
        emit noSound(seconds);
    }
}

void AudioListener::fail(const QString &message)
{
    // stop() comes before failed(), so the last events are handed over first and handlers find the
    // listener already stopped.
    stop();
    emit failed(message);
}

} // namespace corvessa
