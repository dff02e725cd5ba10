// Listening live through a real sound server: a PulseAudio daemon of the test's own with a pipe
// source, which Qt Multimedia lists as an ordinary input device, fed with generated beacon audio.

#include "tests/support/test_window.h"
#include "tools/siggen/beacon_signal.h"
#include "ui/audio_dock.h"
#include "ui/audio_listener.h"

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

using corvessa::AudioDock;

namespace {

// The three lines the generator sends, in this order; the heard part of the input must equal
// exactly these.
const QStringList sent{QStringLiteral("ON02TR 00 A0 7F 28 14 6E 70 78"),
                       QStringLiteral("ON01TR 02 A2 80 2C 16 70 72 7A"),
                       QStringLiteral("ON02TR 06 B0 81 30 18 72 74 7C")};
// One name serves as the pulseaudio source name, the Qt device id, the menu action's data and the
// kept setting, so all four must agree.
const QByteArray sourceName = "cw";

// Keeps the lines that are not empty and do not start with '#', so only frame lines and typed text
// are counted.
QStringList beaconLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    return lines;
}

// Writes generated beacon audio into the pipe source's FIFO as 16-bit samples, a few times
// faster than real time, then a few seconds of silence so the last line is decided.
class PipeWriter
{
public:
    // The thread starts in the constructor body, after m_path and m_stop are set up, because run
    // reads both.
    explicit PipeWriter(const QString &fifo) : m_path(QFile::encodeName(fifo).toStdString())
    {
        m_thread = std::thread([this] { run(); });
    }
    // Asks run to stop after its current block and then waits for the thread; if run has already
    // ended on its own, the join returns at once.
    ~PipeWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeWriter(const PipeWriter &) = delete;
    PipeWriter &operator=(const PipeWriter &) = delete;

private:
    void run()
    {
        // A 25 wpm tone at 800 Hz with 20 dB SNR, 1.5 s between lines and a 4 s silent tail, which
        // lets the decoder finish the last line.
        siggen::Options options;
        options.sampleRate = 48000;
        options.wpm = 25;
        options.snrDb = 20;
        options.toneHz = 800;
        options.layout.pauseS = 1.5;
        options.tailS = 4;
        for (const QString &line : sent)
            options.lines.push_back(line.toStdString());
        siggen::BeaconSignal signal(options);
        // Opening a FIFO for writing blocks until a reader has it open, here the pipe source. If
        // the open fails, the thread just ends and the test times out waiting for lines.
        const int fd = ::open(m_path.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        // 4800 samples at 48000 Hz give 100 ms of sound per block.
        std::vector<float> block(4800);
        std::vector<qint16> pcm(block.size());
        while (!m_stop) {
            const auto count = signal.read(block);
            // read returns 0 once the lines and the tail have all been given out.
            if (count == 0)
                break;
            // Each sample is clamped to [-1, 1] and then scaled to 16 bits: for example, 0.5 ×
            // 32767 = 16383.5, which rounds to 16384. Without the clamp, a loud noisy sample would
            // fall outside qint16.
            for (std::size_t i = 0; i < count; ++i)
                pcm[i] =
                    static_cast<qint16>(std::lround(std::clamp(block[i], -1.0F, 1.0F) * 32767));
            const auto bytes = static_cast<ssize_t>(count * sizeof(qint16));
            // A short or failed write, such as after the source is unloaded, ends the thread.
            if (::write(fd, pcm.data(), static_cast<std::size_t>(bytes)) != bytes)
                break;
            // 100 ms of sound every 25 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::close(fd);
    }

    std::string m_path;
    // Atomic because the destructor sets it on the test's thread while run reads it on its own
    // thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class ListenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void linesHeardArriveInOrder();
    void silentSourceSaysSo();
    void sourceRemovedWhileListening();
    void soundServerDiesWhileListening();

private:
    bool pactl(const QStringList &arguments, QByteArray *output = nullptr);
    void startDaemon();
    void stopDaemon();
    QString fifo() const { return m_runtime.filePath(QStringLiteral("cw.fifo")); }
    QPlainTextEdit *input() { return m_window->input(); }
    QString status() { return m_window->status(); }
    AudioDock *dock() { return m_window->dock(); }
    QAction *deviceAction();
    QStringList deviceMenu();

    QString m_daemonPath;
    QTemporaryDir m_runtime;
    QProcess m_daemon;
    // Made again in init and dropped in cleanup, so each case has a window of its own.
    std::unique_ptr<corvessa::test::TestWindow> m_window;
};

// Runs pactl against whichever server the environment points to, here the test's own. It returns
// true only for a normal exit with code 0 within 10 s, and it fills the output even when the
// command fails.
bool ListenTest::pactl(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool done = process.waitForFinished(10000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output != nullptr)
        *output = process.readAllStandardOutput();
    return done;
}

void ListenTest::initTestCase()
{
    m_daemonPath = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (m_daemonPath.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        QSKIP("pulseaudio (and pactl) are not installed");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The daemon, the test and its settings in folders of the test's own.
    const QByteArray runtime = QFile::encodeName(m_runtime.path());
    // The server puts its socket under XDG_RUNTIME_DIR and its clients (pactl and Qt) look there,
    // so they all meet at the test's server rather than the user's.
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("PULSE_STATE_PATH", runtime + "/state");
    qputenv("XDG_CONFIG_HOME", runtime + "/config");
    // A PULSE_SERVER setting would send clients elsewhere whatever the runtime folder is.
    qunsetenv("PULSE_SERVER");
    // The window remembers the pipe source as its input device.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvessa"),
              QStringLiteral("corvessa"))
        .setValue(QStringLiteral("audio/inputDevice"), sourceName);
}

// Each case starts from a running sound server with the pipe source, and a window of its own.
void ListenTest::init()
{
    // The server is started only when it is not running: before the first case, and after
    // soundServerDiesWhileListening killed it. Other cases reuse the running server.
    if (m_daemon.state() == QProcess::NotRunning)
        startDaemon();
    QByteArray sources;
    QVERIFY(pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")},
                  &sources));
    // pactl's short list is separated by tabs, so the tabs match the name column exactly rather
    // than part of a longer name. The source is missing on a new server, or after
    // sourceRemovedWhileListening unloaded its module.
    if (!sources.contains("\t" + sourceName + "\t")) {
        // A pipe left by a server that died is made anew.
        QFile::remove(fifo());
        QVERIFY(pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                       QStringLiteral("source_name=%1").arg(QString::fromLatin1(sourceName)),
                       QStringLiteral("file=%1").arg(fifo()), QStringLiteral("format=s16le"),
                       QStringLiteral("rate=48000"), QStringLiteral("channels=1")}));
    }
    QTRY_VERIFY(QFile::exists(fifo()));
    // A server started anew is found again by the window's sound library within seconds.
    const auto pipeSourceOpens = [] {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        const auto found = std::find_if(inputs.begin(), inputs.end(), [](const auto &device) {
            return device.id() == sourceName;
        });
        return found != inputs.end() && corvessa::AudioListener::canOpen(*found);
    };
    QTRY_VERIFY_WITH_TIMEOUT(pipeSourceOpens(), 20000);
    // The window is made only once the device opens, so it can find its kept input device.
    m_window = std::make_unique<corvessa::test::TestWindow>();
    // The window must see the source too; deviceAction looks for it among the menu's entries.
    QTRY_VERIFY(deviceAction() != nullptr);
}

void ListenTest::cleanup()
{
    // Dropped after each case so that the next init makes a new one; the server stays up between
    // cases.
    m_window.reset();
}

void ListenTest::cleanupTestCase()
{
    stopDaemon();
}

void ListenTest::startDaemon()
{
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --daemonize=no keeps the server as m_daemon's child, so it can be stopped or killed. -n
    // loads no default script, so only the native protocol module given here is loaded, with
    // anonymous access. --exit-idle-time=-1 keeps the server up while it is idle between cases.
    m_daemon.start(m_daemonPath,
                   {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1")});
    QVERIFY2(m_daemon.waitForStarted(), qPrintable(m_daemon.errorString()));
    // pactl info succeeds once the server accepts clients.
    QTRY_VERIFY_WITH_TIMEOUT(pactl({QStringLiteral("info")}), 20000);
}

void ListenTest::stopDaemon()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        // Asks politely first; it is killed only if it has not exited within 5 s.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QAction *ListenTest::deviceAction()
{
    auto *menu = m_window->child<QMenu>(QStringLiteral("MenuAudioDevice"));
    // The menu fills its entries on aboutToShow, so emitting that signal lists the devices as they
    // are now without opening the menu. Returns nullptr when the source is not offered.
    emit menu->aboutToShow();
    for (QAction *action : menu->actions())
        if (action->data().toByteArray() == sourceName)
            return action;
    return nullptr;
}

// What the input-device menu offers, as it is shown.
QStringList ListenTest::deviceMenu()
{
    auto *menu = m_window->child<QMenu>(QStringLiteral("MenuAudioDevice"));
    emit menu->aboutToShow();
    QStringList offered;
    for (const QAction *action : menu->actions())
        offered << QString::fromLatin1(action->data().toByteArray());
    return offered;
}

void ListenTest::linesHeardArriveInOrder()
{
    // Choosing the pipe source is remembered.
    deviceAction()->trigger();
    // Triggering the action writes the id under audio/inputDevice, which is read back here.
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvessa"),
                       QStringLiteral("corvessa"))
                 .value(QStringLiteral("audio/inputDevice"))
                 .toByteArray(),
             sourceName);
    QVERIFY(deviceAction()->isChecked());

    input()->setPlainText(QStringLiteral("typed while waiting for the pass"));
    // Ctrl+L on the form starts listening to the chosen device.
    QTest::keyClick(&m_window->form(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(dock()->isListening());
    QVERIFY(dock()->listenAction()->isChecked());
    {
        // The writer lives only in this block; leaving it stops and joins its thread before the
        // text is checked.
        PipeWriter writer(fifo());
        // Waits up to 60 s for four lines: the typed one plus the three sent.
        QTRY_COMPARE_WITH_TIMEOUT(beaconLines(input()->toPlainText()).size(), sent.size() + 1,
                                  60000);
    }
    const QString text = input()->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("typed while waiting for the pass\n")));
    // The heard lines follow the typed text, in the order they were sent.
    QCOMPARE(beaconLines(text).mid(1), sent);
    QVERIFY2(status().startsWith(QStringLiteral("Beacon 3 from DAVURAVA")), qPrintable(status()));
    QVERIFY(dock()->isListening());
}

void ListenTest::silentSourceSaysSo()
{
    // Nothing writes to the pipe: the source delivers no sound.
    QTest::keyClick(&m_window->form(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(dock()->isListening());
    // Captures the device name and the number of seconds without sound.
    static const QRegularExpression silent(QStringLiteral("^No sound from (.+) for (\\d+) s$"));
    QTRY_VERIFY_WITH_TIMEOUT(silent.match(status()).hasMatch(), 10000);
    const QString device = silent.match(status()).captured(1);
    // The name in the status line matches the text the menu shows for the source.
    QVERIFY2(deviceAction()->text() == device, qPrintable(device));
    // The count goes on while the silence lasts; listening goes on.
    const int first = silent.match(status()).captured(2).toInt();
    // The count must grow within 5 s while the pipe stays silent.
    QTRY_VERIFY_WITH_TIMEOUT(silent.match(status()).captured(2).toInt() > first, 5000);
    QVERIFY(dock()->isListening());
    // Without sound, the level label shows a dash where a number would be.
    QCOMPARE(m_window->child<QLabel>(QStringLiteral("LevelLabel"))->text(),
             QStringLiteral("Level – dB"));

    // Sound again: the status line says so.
    PipeWriter writer(fifo());
    // The writer runs until the end of the case; its destructor stops and joins it.
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Listening to ") + device, 10000);
}

void ListenTest::sourceRemovedWhileListening()
{
    input()->setPlainText(QStringLiteral("typed before"));
    QTest::keyClick(&m_window->form(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(dock()->isListening());

    // Unloading the module removes the source while it is being listened to; the next init loads
    // it again.
    QVERIFY(pactl({QStringLiteral("unload-module"), QStringLiteral("module-pipe-source")}));
    QTRY_VERIFY_WITH_TIMEOUT(!dock()->isListening(), 10000);
    QVERIFY(!dock()->listenAction()->isChecked());
    // Takes the message the window raised under the name ListenError.
    const QString message = m_window->takeMessage(QStringLiteral("ListenError"));
    QVERIFY2(message.contains(QStringLiteral("Listening stopped")), qPrintable(message));
    QVERIFY(status().startsWith(QStringLiteral("Listening stopped")));
    // Stopping leaves the typed text as it was.
    QCOMPARE(input()->toPlainText(), QStringLiteral("typed before"));
    QVERIFY(!deviceMenu().contains(QString::fromLatin1(sourceName)));
}

void ListenTest::soundServerDiesWhileListening()
{
    QTest::keyClick(&m_window->form(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(dock()->isListening());

    // Killed rather than terminated, so the server gets no chance to close its clients. m_daemon
    // is then not running, so the next init starts a new server.
    m_daemon.kill();
    QVERIFY(m_daemon.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!dock()->isListening(), 10000);
    const QString message = m_window->takeMessage(QStringLiteral("ListenError"));
    QVERIFY2(message.contains(QStringLiteral("Listening stopped")), qPrintable(message));
    // The menu offers no device of the server that is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!deviceMenu().contains(QString::fromLatin1(sourceName)), 5000);
}

QTEST_MAIN(ListenTest)
#include "listen_test.moc"
