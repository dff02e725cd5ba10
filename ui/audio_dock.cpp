/*
 * Builds the audio dock: an Audio menu with the Listen action and an Input device submenu, and a
 * row of Listen and Cancel buttons, the spectrum strip, and level, tone and speed labels.
 * AudioListener events become timestamped text lines, and a beacon also becomes a canonical line
 * and a status message. RecordingDecoder signals become progress messages and, when decoding ends
 * early, a closing comment line. The chosen device's id lives in user settings and is looked up
 * anew at each start, with the system default in its place when it is gone. The Esc shortcut and
 * Cancel button are on only from openRecording() until recordingEnded().
 */
#include "ui/audio_dock.h"

#include "cli/transcript.h"
#include "cw/cw_decoder.h"
#include "decoder/beacon_decoder.h"
#include "decoder/beacon_line.h"
#include "gui_common/qt_text.h"
#include "gui_common/window_fonts.h"
#include "ui/audio_listener.h"
#include "ui/recording_decoder.h"
#include "ui/spectrum_strip.h"
#include "ui/user_settings.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

namespace corvessa {

namespace {

// Settings key under which chooseDevice() stores the id of the chosen input device.
const QString deviceKey = QStringLiteral("audio/inputDevice");

QByteArray savedDeviceId()
{
    return userSettings().value(deviceKey).toByteArray();
}

/// The device chosen in an earlier run while it is there, else the system's default input.
QAudioDevice chosenDevice()
{
    const QByteArray id = savedDeviceId();
    // A device saved earlier but absent now is not forgotten: the setting stays, and the device is
    // chosen again once it is back.
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        if (device.id() == id)
            return device;
    return QMediaDevices::defaultAudioInput();
}

/// "HH:MM:SS" of a time into the recording in seconds, with tenths ("HH:MM:SS.d") in the text
/// copy, as its other lines give their times.
QString recordingTime(double seconds, bool tenths = false)
{
    // Times truncate: 3725.96 s gives "01:02:05", and with tenths "01:02:05.9"; the hours field is
    // not limited to two digits.
    const auto whole = static_cast<qint64>(seconds);
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(whole / 3600, 2, 10, QLatin1Char('0'))
                       .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(whole % 60, 2, 10, QLatin1Char('0'));
    if (tenths)
        text += QStringLiteral(".%1").arg(static_cast<qint64>(seconds * 10) % 10);
    return text;
}

/// text on one line: line ends and other control characters become blanks.
QString oneLine(QString text)
{
    // Keeps a file name or error reason from breaking the comment line or status line it is put
    // into.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    return text;
}

QLabel *figureLabel(const QString &name, const QString &accessibleName, const QFont &font)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setAccessibleName(accessibleName);
    label->setFont(font);
    label->setMinimumWidth(90);
    return label;
}

} // namespace

AudioDock::AudioDock(QWidget *owner)
    : QDockWidget(owner), m_listener(new AudioListener(this)),
      m_recording(new RecordingDecoder(this))
{
    setObjectName(QStringLiteral("AudioDock"));
    setWindowTitle(tr("Audio"));
    // The dock cannot be moved, floated or closed, and sits only at the bottom.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setAllowedAreas(Qt::BottomDockWidgetArea);
    // No title bar: the strip reads as part of the window.
    setTitleBarWidget(new QWidget(this));

    // The menu comes before the controls, because the Listen button takes m_listen as its default
    // action.
    createMenu();
    setWidget(createControls());
    // Bound to the owner window, so Esc works wherever focus is in it; it stays off until a
    // recording is being decoded.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), owner);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &AudioDock::cancelRecording);
    // connectListener() connects m_strip, so the controls must exist first.
    connectListener();
    connectRecording();
    // Fills the labels now rather than waiting for the listener's first statusChanged.
    showStatus();
}

AudioDock::~AudioDock() = default;

void AudioDock::createMenu()
{
    m_menu = new QMenu(tr("&Audio"), this);
    m_menu->setObjectName(QStringLiteral("MnuAudio"));
    m_menu->setFont(sansSerifFont(8.25));
    m_listen = m_menu->addAction(tr("&Listen"));
    m_listen->setObjectName(QStringLiteral("MenuAudioListen"));
    m_listen->setCheckable(true);
    m_listen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_listen->setToolTip(tr("Listen to the input device and decode what it hears (Ctrl+L)"));
    // setListening() sets the action's check itself with the action's signals blocked, so the
    // toggle does not come back round.
    connect(m_listen, &QAction::toggled, this, &AudioDock::setListening);
    m_deviceMenu = m_menu->addMenu(tr("Input &device"));
    m_deviceMenu->setObjectName(QStringLiteral("MenuAudioDevice"));
    m_deviceGroup = new QActionGroup(this);
    connect(m_deviceMenu, &QMenu::aboutToShow, this, &AudioDock::fillDeviceMenu);
    auto *devices = new QMediaDevices(this);
    // A new device list ends the doubt set by listeningFailed(): devices are listed again without
    // being probed.
    connect(devices, &QMediaDevices::audioInputsChanged, this, [this] {
        m_devicesInDoubt = false;
        fillDeviceMenu();
    });
    // Filled once now so the menu has entries before it is first shown; aboutToShow refills it
    // each time.
    fillDeviceMenu();
}

QWidget *AudioDock::createControls()
{
    const QFont controlFont = sansSerifFont(8.25);
    auto *contents = new QWidget(this);
    auto *row = new QHBoxLayout(contents);
    row->setContentsMargins(8, 2, 8, 4);

    auto *buttons = new QVBoxLayout;
    m_listenButton = new QToolButton(contents);
    m_listenButton->setObjectName(QStringLiteral("ListenButton"));
    // The button takes the action's text, check state and shortcut.
    m_listenButton->setDefaultAction(m_listen);
    m_listenButton->setFont(controlFont);
    m_listenButton->setAccessibleName(tr("Listen"));
    m_listenButton->setMinimumWidth(60);
    buttons->addWidget(m_listenButton);
    m_cancelButton = new QPushButton(tr("Cancel"), contents);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setFont(controlFont);
    m_cancelButton->setAccessibleName(tr("Cancel decoding"));
    m_cancelButton->setToolTip(tr("Stop decoding the recording (Esc)"));
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &AudioDock::cancelRecording);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    row->addLayout(buttons);

    // Given the same top frequency as the listener's spectrum, so the rows it receives fit the
    // strip.
    m_strip = new SpectrumStrip(AudioListener::spectrumTopHz, contents);
    m_strip->setFixedHeight(84);
    row->addWidget(m_strip, 1);

    auto *figures = new QVBoxLayout;
    m_level = figureLabel(QStringLiteral("LevelLabel"), tr("Input level"), controlFont);
    m_tone = figureLabel(QStringLiteral("ToneLabel"), tr("Tone"), controlFont);
    m_speed = figureLabel(QStringLiteral("SpeedLabel"), tr("Speed"), controlFont);
    figures->addWidget(m_level);
    figures->addWidget(m_tone);
    figures->addWidget(m_speed);
    figures->addStretch();
    row->addLayout(figures);
    return contents;
}

void AudioDock::connectListener()
{
    connect(m_listener, &AudioListener::heard, this, &AudioDock::heard);
    connect(m_listener, &AudioListener::spectrumRow, m_strip, &SpectrumStrip::addRow);
    connect(m_listener, &AudioListener::statusChanged, this, &AudioDock::showStatus);
    connect(m_listener, &AudioListener::failed, this, &AudioDock::listeningFailed);
    connect(m_listener, &AudioListener::noSound, this, &AudioDock::noSound);
    // Pinning a tone in the strip hints the decoder; freeing it sends a tone of 0 Hz in its place.
    connect(m_strip, &SpectrumStrip::tonePinned, m_listener, &AudioListener::setToneHint);
    connect(m_strip, &SpectrumStrip::toneFreed, this, [this] { m_listener->setToneHint(0); });
}

void AudioDock::connectRecording()
{
    connect(m_recording, &RecordingDecoder::linesReady, this, &AudioDock::linesHeard);
    connect(m_recording, &RecordingDecoder::progressChanged, this, &AudioDock::showProgress);
    connect(m_recording, &RecordingDecoder::beaconHeard, this, &AudioDock::beaconHeard);
    // The counts pick the message: 1 beacon and 2 doubtful read "name: 1 beacon line decoded, 2
    // doubtful (comment lines)".
    connect(m_recording, &RecordingDecoder::finished, this, [this](int beacons, int doubtful) {
        const QString name = recordingName();
        const QString decoded = beacons == 1
                                    ? tr("%1: 1 beacon line decoded").arg(name)
                                    : tr("%1: %2 beacon lines decoded").arg(name).arg(beacons);
        recordingEnded(doubtful == 0
                           ? decoded
                           : tr("%1, %2 doubtful (comment lines)").arg(decoded).arg(doubtful));
    });
    connect(m_recording, &RecordingDecoder::failed, this, [this](const QString &reason) {
        // Once sound was decoded, the text says where it ends.
        if (m_recording->decodedS() > 0)
            emit linesHeard(
                {tr("# %1 the recording ends here, cut short: %2")
                     .arg(recordingTime(m_recording->decodedS(), true), oneLine(reason))});
        recordingEnded(reason);
        // open() shows the box without a local event loop, and it deletes itself when closed, so
        // decoding signals keep arriving while it is up.
        auto *box = new QMessageBox(QMessageBox::Warning, window()->windowTitle(),
                                    tr("Cannot decode the recording:\n%1").arg(reason),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("RecordingError"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    connect(m_recording, &RecordingDecoder::cancelled, this, [this] {
        // A comment line beginning with '#' with the time reached in tenths, after the lines
        // already sent, which stay.
        emit linesHeard(
            {tr("# %1 decoding cancelled here").arg(recordingTime(m_recording->decodedS(), true))});
        recordingEnded(
            tr("Decoding %1 cancelled; the lines decoded so far are kept").arg(recordingName()));
    });
}

QString AudioDock::recordingName() const
{
    return oneLine(QFileInfo(m_recording->path()).fileName());
}

void AudioDock::openRecording(const QString &path, std::optional<UtcTime> start)
{
    cancelRecording();
    m_cancelButton->show();
    m_escape->setEnabled(true);
    m_recording->start(path, start);
    emit statusMessage(tr("Decoding %1…").arg(recordingName()));
}

void AudioDock::cancelRecording()
{
    m_recording->cancel();
}

bool AudioDock::isDecodingRecording() const
{
    return m_recording->isRunning();
}

void AudioDock::showProgress(double seconds, int percent)
{
    // A negative percent means the length is unknown, so the time decoded is shown instead: 125.4
    // s reads "00:02:05 decoded".
    if (percent >= 0)
        emit statusMessage(tr("Decoding %1: %2 %").arg(recordingName()).arg(percent));
    else
        emit statusMessage(
            tr("Decoding %1: %2 decoded").arg(recordingName(), recordingTime(seconds)));
}

void AudioDock::recordingEnded(const QString &message)
{
    m_cancelButton->hide();
    m_escape->setEnabled(false);
    emit statusMessage(message);
}

bool AudioDock::isListening() const
{
    return m_listener->isListening();
}

void AudioDock::setListening(bool on)
{
    // Already in the asked state: a repeat call does not restart the device or clear the strip.
    if (on == m_listener->isListening())
        return;
    // Lets this method set the action's check without toggled calling it again; the block lasts to
    // the end of the method.
    const QSignalBlocker blocker(m_listen);
    m_listen->setChecked(on);
    if (!on) {
        m_listener->stop();
        emit statusMessage(tr("Listening stopped"));
        return;
    }
    // A new session starts with an empty waterfall and beacon count.
    m_strip->clear();
    m_beaconsHeard = 0;
    const QAudioDevice device = chosenDevice();
    // On failure the listener emits failed(), and listeningFailed() unchecks the action again and
    // shows the message.
    if (m_listener->start(device))
        emit statusMessage(tr("Listening to %1").arg(device.description()));
}

void AudioDock::listeningFailed(const QString &message)
{
    {
        const QSignalBlocker blocker(m_listen);
        m_listen->setChecked(false);
    }
    showStatus();
    emit statusMessage(message);
    // The device may have gone with the sound server: the menu offers what is there now.
    m_devicesInDoubt = true;
    fillDeviceMenu();
    auto *box = new QMessageBox(QMessageBox::Warning, window()->windowTitle(),
                                message + QLatin1Char('\n') +
                                    tr("Everything heard until then is in the beacon input."),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("ListenError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void AudioDock::noSound(int seconds)
{
    const QString device = m_listener->device().description();
    // seconds is 0 when sound comes back after a silence, which restores the listening message.
    emit statusMessage(seconds > 0 ? tr("No sound from %1 for %2 s").arg(device).arg(seconds)
                                   : tr("Listening to %1").arg(device));
    showStatus();
}

void AudioDock::fillDeviceMenu()
{
    m_deviceMenu->clear();
    QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (m_devicesInDoubt)
        inputs.removeIf([](const QAudioDevice &device) { return !AudioListener::canOpen(device); });
    if (inputs.isEmpty()) {
        m_deviceMenu->addAction(tr("No input device found"))->setEnabled(false);
        return;
    }
    // The saved device, or the default when it is gone, is the one shown checked.
    const QByteArray chosen = chosenDevice().id();
    for (const QAudioDevice &device : inputs) {
        QAction *action = m_deviceMenu->addAction(device.description());
        action->setCheckable(true);
        action->setChecked(device.id() == chosen);
        action->setData(device.id());
        // The group lets only one entry be checked at a time.
        m_deviceGroup->addAction(action);
        const QByteArray id = device.id();
        // The id is copied into the lambda, so each entry keeps its own device's id.
        connect(action, &QAction::triggered, this, [this, id] { chooseDevice(id); });
    }
}

void AudioDock::chooseDevice(const QByteArray &id)
{
    // Stored before restarting, so chosenDevice() below returns the new device, or the default if
    // it has gone already.
    userSettings().setValue(deviceKey, id);
    // Listening goes on, from the new device.
    if (m_listener->isListening()) {
        const QAudioDevice device = chosenDevice();
        // start() stops the old source first; if the new one fails, failed() reports it.
        if (m_listener->start(device))
            emit statusMessage(tr("Listening to %1").arg(device.description()));
    }
}

void AudioDock::heard(const cw::Event &event, const QDateTime &whenUtc)
{
    std::vector<std::string> lines;
    // Each line carries the wall-clock UTC time the event began, as AudioListener works it out.
    const QString when = whenUtc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
    appendEventLines(lines, event, when.toStdString());
    QStringList texts;
    for (const auto &line : lines)
        texts << toQString(line);
    emit linesHeard(texts);
    // Only beacon events go further: counted, sent out in canonical form and named on the status
    // line.
    if (event.kind != cw::EventKind::Beacon)
        return;
    // Screen readers speak the status line as it changes: each beacon is named there.
    ++m_beaconsHeard;
    const std::string line = canonicalBeaconLine(event.text);
    emit beaconHeard(toQString(line), whenUtc.toMSecsSinceEpoch());
    const std::string_view identifier = beaconIdentifierOf(line);
    // The satellite's label when one is known for the identifier, else the identifier itself.
    const auto label = satelliteLabel(identifier);
    emit statusMessage(tr("Beacon %1 from %2: %3")
                           .arg(m_beaconsHeard)
                           .arg(toQString(label ? *label : identifier), toQString(line)));
}

void AudioDock::showStatus()
{
    // A listener without a decoder gives a default Status; the dashes cover it because
    // isDecoding() is checked as well.
    const cw::Status status = m_listener->status();
    // Without sound the figures found before would stand as if they held now.
    const bool on = m_listener->isDecoding() && !m_listener->isSilent();
    const QString none = tr("–");
    m_level->setText(
        tr("Level %1 dB").arg(on ? QString::number(std::lround(status.levelDb)) : none));
    m_tone->setText(
        tr("Tone %1 Hz")
            .arg(on && status.toneHz > 0 ? QString::number(std::lround(status.toneHz)) : none));
    m_speed->setText(
        tr("Speed %1 WPM")
            .arg(on && status.wpm > 0 ? QString::number(std::lround(status.wpm)) : none));
    // While off, the strip gets 0 and an empty track list instead of figures from before.
    m_strip->setFollowedTone(on ? status.toneHz : 0);
    std::vector<double> tracks;
    for (const auto &track : status.tracks)
        tracks.push_back(track.toneHz);
    m_strip->setTrackTones(on ? tracks : std::vector<double>{});
    // A tone pinned where nothing keys hears only noise: said once, when it starts.
    const bool unheard = on && status.hintUnheard;
    // Only the change from heard to unheard emits the message; m_pinUnheard keeps the last state,
    // so the message comes again only after the pinned tone was heard in between.
    if (unheard && !m_pinUnheard)
        emit statusMessage(tr("Nothing keys near the pinned tone (%1 Hz): double-click the "
                              "waterfall to free it")
                               .arg(std::lround(m_strip->pinnedTone())));
    m_pinUnheard = unheard;
}

} // namespace corvessa
