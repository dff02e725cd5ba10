// Listening live through a real sound server: a PulseAudio daemon of the test's own with a pipe
// source, which Qt Multimedia lists as an ordinary input device, fed with generated beacon audio.

#include "tools/siggen/beacon_signal.h"
#include "ui/audio_dock.h"
#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMediaDevices>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

using corvessa::AudioDock;
using corvessa::Form1;

namespace {

const QStringList sent{QStringLiteral("ON02TR 00 A0 7F 28 14 6E 70 78"),
                       QStringLiteral("ON01TR 02 A2 80 2C 16 70 72 7A"),
                       QStringLiteral("ON02TR 06 B0 81 30 18 72 74 7C")};
const QByteArray sourceName = "cw";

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
    explicit PipeWriter(const QString &fifo) : m_path(QFile::encodeName(fifo).toStdString())
    {
        m_thread = std::thread([this] { run(); });
    }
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
        const int fd = ::open(m_path.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        std::vector<float> block(4800);
        std::vector<qint16> pcm(block.size());
        while (!m_stop) {
            const auto count = signal.read(block);
            if (count == 0)
                break;
            for (std::size_t i = 0; i < count; ++i)
                pcm[i] =
                    static_cast<qint16>(std::lround(std::clamp(block[i], -1.0F, 1.0F) * 32767));
            const auto bytes = static_cast<ssize_t>(count * sizeof(qint16));
            if (::write(fd, pcm.data(), static_cast<std::size_t>(bytes)) != bytes)
                break;
            // 100 ms of sound every 25 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::close(fd);
    }

    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class ListenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void linesHeardArriveInOrder();
    void sourceRemovedWhileListening();

private:
    bool pactl(const QStringList &arguments);
    QPlainTextEdit *input() { return m_form->findChild<QPlainTextEdit *>(QStringLiteral("Text8")); }
    QLineEdit *statusLine() { return m_form->findChild<QLineEdit *>(QStringLiteral("Text7")); }
    QAction *deviceAction(Form1 &form);

    QTemporaryDir m_runtime;
    QProcess m_daemon;
    std::unique_ptr<Form1> m_form;
    QTemporaryDir m_program;
};

bool ListenTest::pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void ListenTest::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        QSKIP("pulseaudio (and pactl) are not installed");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The daemon, the test and its settings in folders of the test's own.
    const QByteArray runtime = QFile::encodeName(m_runtime.path());
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("PULSE_STATE_PATH", runtime + "/state");
    qputenv("XDG_CONFIG_HOME", runtime + "/config");
    qunsetenv("PULSE_SERVER");
    const QString fifo = m_runtime.filePath(QStringLiteral("cw.fifo"));
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(daemon,
                   {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                    QStringLiteral("--load=module-pipe-source source_name=%1 file=%2 "
                                   "format=s16le rate=48000 channels=1")
                        .arg(QString::fromLatin1(sourceName), fifo)});
    QVERIFY2(m_daemon.waitForStarted(), qPrintable(m_daemon.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(pactl({QStringLiteral("info")}), 20000);
    QTRY_VERIFY(QFile::exists(fifo));
}

void ListenTest::cleanupTestCase()
{
    m_form.reset();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
}

QAction *ListenTest::deviceAction(Form1 &form)
{
    auto *menu = form.findChild<QMenu *>(QStringLiteral("MenuAudioDevice"));
    if (menu == nullptr)
        return nullptr;
    emit menu->aboutToShow();
    for (QAction *action : menu->actions())
        if (action->data().toByteArray() == sourceName)
            return action;
    return nullptr;
}

void ListenTest::linesHeardArriveInOrder()
{
    m_form = std::make_unique<Form1>(QFile::encodeName(m_program.path()).toStdString(),
                                     QFile::encodeName(m_program.path()).toStdString());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    auto *dock = m_form->findChild<AudioDock *>(QStringLiteral("AudioDock"));
    QVERIFY(dock != nullptr);

    // The pipe source is listed as an input device; choosing it is remembered.
    QTRY_VERIFY(deviceAction(*m_form) != nullptr);
    deviceAction(*m_form)->trigger();
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvessa"),
                       QStringLiteral("corvessa"))
                 .value(QStringLiteral("audio/inputDevice"))
                 .toByteArray(),
             sourceName);
    QVERIFY(deviceAction(*m_form)->isChecked());

    input()->setPlainText(QStringLiteral("typed while waiting for the pass"));
    QTest::keyClick(m_form.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(dock->isListening());
    QVERIFY(dock->listenAction()->isChecked());
    {
        PipeWriter writer(m_runtime.filePath(QStringLiteral("cw.fifo")));
        QTRY_COMPARE_WITH_TIMEOUT(beaconLines(input()->toPlainText()).size(), sent.size() + 1,
                                  60000);
    }
    const QString text = input()->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("typed while waiting for the pass\n")));
    QCOMPARE(beaconLines(text).mid(1), sent);
    QVERIFY2(statusLine()->text().startsWith(QStringLiteral("Beacon 3 from DAVURAVA")),
             qPrintable(statusLine()->text()));
    QVERIFY(dock->isListening());
}

void ListenTest::sourceRemovedWhileListening()
{
    QVERIFY(m_form != nullptr);
    auto *dock = m_form->findChild<AudioDock *>(QStringLiteral("AudioDock"));
    QVERIFY(dock->isListening());
    const QString before = input()->toPlainText();

    QVERIFY(pactl({QStringLiteral("unload-module"), QStringLiteral("module-pipe-source")}));
    QTRY_VERIFY_WITH_TIMEOUT(!dock->isListening(), 10000);
    QVERIFY(!dock->listenAction()->isChecked());
    auto *box = m_form->findChild<QMessageBox *>(QStringLiteral("ListenError"));
    QVERIFY(box != nullptr);
    QVERIFY2(box->text().contains(QStringLiteral("Listening stopped")), qPrintable(box->text()));
    QVERIFY(statusLine()->text().startsWith(QStringLiteral("Listening stopped")));
    QCOMPARE(input()->toPlainText(), before);
}

QTEST_MAIN(ListenTest)
#include "listen_test.moc"
