#pragma once

#include <QDockWidget>
#include <QStringList>

class QAction;
class QActionGroup;
class QDateTime;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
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
/// recordings. Everything heard ends as lines appended to the beacon input; the status line
/// says what happens and names each beacon as it is heard.
class AudioDock : public QDockWidget
{
    Q_OBJECT

public:
    /// input and status belong to owner, the main window, which owns the dock.
    AudioDock(QPlainTextEdit *input, QLineEdit *status, QWidget *owner);
    ~AudioDock() override;

    /// The Audio menu, for the window's menu bar; owned by the dock.
    QMenu *menu() const { return m_menu; }
    QAction *listenAction() const { return m_listen; }
    SpectrumStrip *spectrumStrip() const { return m_strip; }
    AudioListener *listener() const { return m_listener; }
    RecordingDecoder *recordingDecoder() const { return m_recording; }

    /// Decodes the sound file at path in the background, appending its text copy to the input.
    void openRecording(const QString &path);
    /// Stops decoding a recording; the lines appended so far stay.
    void cancelRecording();

    /// Starts or stops listening to the chosen input device.
    void setListening(bool on);
    bool isListening() const;

    /// Appends lines to the end of the input, each on a line of its own, leaving the
    /// operator's cursor and selection where they were.
    void appendLines(const QStringList &lines);

private:
    void fillDeviceMenu();
    void chooseDevice(const QByteArray &id);
    void heard(const cw::Event &event, const QDateTime &whenUtc);
    void showStatus();
    void listeningFailed(const QString &message);
    void recordingEnded(const QString &message);

    QPlainTextEdit *m_input;
    QLineEdit *m_status;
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
};

} // namespace corvessa
