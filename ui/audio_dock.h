#pragma once

#include "decoder/utc_time.h"

#include <QDockWidget>
#include <QStringList>
#include <optional>

class QAction;
class QActionGroup;
class QDateTime;
class QLabel;
class QMenu;
class QPushButton;
class QShortcut;
class QToolButton;

namespace cw {
struct Event;
}

namespace corvessa {

class AudioListener;
class RecordingDecoder;
class SpectrumStrip;

/// The dock below the window for sound: the Listen button beside the spectrum strip and the
/// level, tone and speed found, the Audio menu (Listen, Input device), and the decoding of
/// recordings. What is heard leaves as lines for the beacon input (linesHeard), what happens
/// as messages for the status line (statusMessage), each beacon named as it is heard; the
/// window decides where they go.
class AudioDock : public QDockWidget
{
    Q_OBJECT

public:
    /// owner is the main window, which owns the dock; Esc there cancels a recording's decoding.
    explicit AudioDock(QWidget *owner);
    ~AudioDock() override;

    /// The Audio menu, for the window's menu bar; owned by the dock.
    QMenu *menu() const { return m_menu; }
    QAction *listenAction() const { return m_listen; }
    SpectrumStrip *spectrumStrip() const { return m_strip; }
    AudioListener *listener() const { return m_listener; }
    RecordingDecoder *recordingDecoder() const { return m_recording; }

    /// Decodes the sound file at path in the background, its text copy leaving through
    /// linesHeard(), timed by the clock from `start` (UTC) when that is known. A recording
    /// still decoding is cancelled first.
    void openRecording(const QString &path, std::optional<UtcTime> start = std::nullopt);
    /// Stops decoding a recording: the lines handed over so far stay, followed by a comment
    /// line that says where the decoding stopped.
    void cancelRecording();
    bool isDecodingRecording() const;

    /// Starts or stops listening to the chosen input device.
    void setListening(bool on);
    bool isListening() const;

signals:
    /// Lines heard live or decoded from a recording, in order, for the end of the beacon input.
    void linesHeard(const QStringList &lines);
    /// What happens now, for the status line.
    void statusMessage(const QString &text);
    /// A beacon line (canonical text) heard live or in a recording whose start is known, at
    /// `utcMs` (ms since the Unix epoch): the frames that may be forwarded.
    void beaconHeard(const QString &line, qint64 utcMs);

private:
    void createMenu();
    QWidget *createControls();
    void connectListener();
    void connectRecording();

    void fillDeviceMenu();
    void chooseDevice(const QByteArray &id);
    void heard(const cw::Event &event, const QDateTime &whenUtc);
    void showStatus();
    void listeningFailed(const QString &message);
    void noSound(int seconds);
    void showProgress(double seconds, int percent);
    void recordingEnded(const QString &message);
    /// The recording's file name, on one line.
    QString recordingName() const;

    AudioListener *m_listener;
    RecordingDecoder *m_recording;
    SpectrumStrip *m_strip = nullptr;
    QToolButton *m_listenButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_level = nullptr;
    QLabel *m_tone = nullptr;
    QLabel *m_speed = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_deviceMenu = nullptr;
    QActionGroup *m_deviceGroup = nullptr;
    QAction *m_listen = nullptr;
    QShortcut *m_escape = nullptr;
    int m_beaconsHeard = 0;
    // Since listening failed and until the device list changes, the devices listed may be
    // gone with their server: each is tried before the menu offers it.
    bool m_devicesInDoubt = false;
    bool m_pinUnheard = false; ///< said that nothing keys near the pinned tone
};

} // namespace corvessa
