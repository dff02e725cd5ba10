#pragma once

#include "cw/cw_decoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;
class QMediaDevices;

namespace cw {
class BandSpectrum;
}

namespace corvessa {

/// Records from an audio input device and runs what it hears through the CW decoder and the
/// band spectrum, on the thread the object lives on. A device that fails or disappears stops
/// the listening with failed().
class AudioListener : public QObject
{
    Q_OBJECT

public:
    explicit AudioListener(QObject *parent = nullptr);
    ~AudioListener() override;

    /// True when a recording from device can start now. The device list is not always told
    /// when its server goes (a sound server that died leaves its devices listed).
    static bool canOpen(const QAudioDevice &device);

    /// Starts recording from device (a listening already running stops first). False, after
    /// failed(), when the device cannot be opened.
    bool start(const QAudioDevice &device);
    /// Stops recording; what the decoder still holds is decided and reported first.
    void stop();
    bool isListening() const { return m_source != nullptr; }
    /// True from start() or startDecoding() until stop().
    bool isDecoding() const { return m_decoder != nullptr; }
    QAudioDevice device() const { return m_device; }
    /// True while the device has delivered no sound for noSoundAfterMs or more.
    bool isSilent() const { return m_silentS > 0; }

    /// Pins the decoder to a tone in Hz, or frees it with 0; kept across start() calls.
    void setToneHint(double hz);
    double toneHint() const { return m_hints.toneHz; }
    /// What the decoder follows now; the idle values while not listening.
    cw::Status status() const;

    /// Prepares the decoder and spectrum for samples at sampleRate Hz; start() does this for
    /// its device, benchmarks call it to hand over samples with feed() without a device.
    void startDecoding(double sampleRate);
    /// Decodes the next mono samples, nominally within -1 to 1.
    void feed(const float *samples, qsizetype count);

signals:
    /// A decoder event, with the UTC time its first element was heard.
    void heard(const cw::Event &event, const QDateTime &whenUtc);
    /// A new row of the band spectrum, dB relative to full scale from 0 Hz to spectrumTopHz.
    void spectrumRow(const std::vector<float> &row);
    /// The decoder's status changed (a few times a second while listening).
    void statusChanged();
    /// Listening stopped because the device failed or went away; message says so.
    void failed(const QString &message);
    /// The device has delivered no sound for seconds (from noSoundAfterMs on, each whole
    /// second); 0 when sound comes again.
    void noSound(int seconds);

public:
    /// Highest frequency of the spectrum rows, Hz.
    static constexpr double spectrumTopHz = 3000;
    /// A device reads every 200 ms or so; this long without sound is worth saying.
    static constexpr qint64 noSoundAfterMs = 2000;

private:
    void readAvailable();
    void checkState();
    void checkDevices();
    void checkSound();
    void handOver();
    void fail(const QString &message);

    QMediaDevices *m_devices;
    QTimer m_watch;
    QAudioDevice m_device;
    QAudioFormat m_format;
    QAudioSource *m_source = nullptr;
    QIODevice *m_io = nullptr;
    cw::Hints m_hints;
    std::unique_ptr<cw::Decoder> m_decoder;
    std::unique_ptr<cw::BandSpectrum> m_spectrum;
    std::vector<float> m_samples;
    double m_heardS = 0; // seconds of sound fed since start()
    qint64 m_statusSample = 0;
    QElapsedTimer m_lastSound; // since the device last delivered sound
    int m_silentS = 0;         // whole seconds of no sound told by noSound()
};

} // namespace corvessa
