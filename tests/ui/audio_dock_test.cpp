// The window with sound: recordings opened and dropped, their decoding cancelled, what is heard
// appended to the input, and the spectrum strip's tone pinning, on the real widgets.

#include "decoder/frame_store.h"
#include "tests/support/test_window.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"
#include "ui/audio_dock.h"
#include "ui/audio_listener.h"
#include "ui/form1.h"
#include "ui/recording_decoder.h"
#include "ui/spectrum_strip.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <memory>
#include <qcustomplot.h>

using corvessa::AudioDock;
using corvessa::Form1;

namespace {

const QStringList sent{QStringLiteral("ON01TR 00 A0 7F 28 14 6E 70 78"),
                       QStringLiteral("ON02TR 02 A2 80 2C 16 70 72 7A"),
                       QStringLiteral("ON01TR 06 B0 81 30 18 72 74 7C")};

siggen::Options beacons(double sampleRate, double toneHz = 1000)
{
    siggen::Options options;
    options.sampleRate = sampleRate;
    options.toneHz = toneHz;
    options.wpm = 25;
    options.snrDb = 20;
    options.layout.pauseS = 1.5;
    for (const QString &line : sent)
        options.lines.push_back(line.toStdString());
    return options;
}

// Writes the generated signal to path in the given format, in blocks (libsndfile's Ogg
// encoder does not take one huge write).
void writeRecording(const QString &path, siggen::FileFormat format, const siggen::Options &options)
{
    siggen::BeaconSignal signal(options);
    siggen::SoundFileWriter writer(QFile::encodeName(path).toStdString(), format,
                                   siggen::SampleType::Int16, options.sampleRate);
    QVERIFY2(writer.error().empty(), writer.error().c_str());
    std::vector<float> block(4096);
    while (const auto count = signal.read(block))
        QVERIFY(writer.write(std::span<const float>(block.data(), count)));
    QVERIFY(writer.close());
}

// The lines of a text that are no comments, from line `from` on.
QStringList beaconLines(const QString &text, qsizetype from = 0)
{
    QStringList lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (qsizetype i = from; i < all.size(); ++i)
        if (!all[i].isEmpty() && !all[i].startsWith(QLatin1Char('#')))
            lines << all[i];
    return lines;
}

// The window with the recording's decoding at hand.
class Window : public corvessa::test::TestWindow
{
public:
    bool decoding() { return dock()->isDecodingRecording(); }
};

void dropOn(QWidget *target, const QString &path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPointF at(20, 20);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

// The last line of a text that is not empty.
QString lastLine(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.constLast();
}

const QString typedLine = QStringLiteral("ON02TR 01 A1 7F 28 14 6E 70 78");
const QRegularExpression
    cancelledMark(QStringLiteral("^# \\d\\d:\\d\\d:\\d\\d\\.\\d decoding cancelled here$"));

// Lets the window take the recording's posts until a beacon line is in the box, and no
// further. The worker waits while its posts are not taken: from here on it stays a few posts
// ahead, far from the end of a long recording, however fast the machine.
bool untilFirstBeacon(Window &window)
{
    const auto heard = [&window] { return !beaconLines(window.input()->toPlainText()).isEmpty(); };
    QEventLoop loop;
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QObject::connect(window.dock(), &AudioDock::linesHeard, &loop, [&] {
        if (heard())
            loop.quit();
    });
    if (!heard())
        loop.exec();
    return heard();
}

enum class Opened
{
    ByOpenFile, // what File > Open… and the command line do
    ByDrop
};

} // namespace

Q_DECLARE_METATYPE(siggen::FileFormat)
Q_DECLARE_METATYPE(Opened)

class AudioDockTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void dockBelowKeepsTheWindowsLook();
    void controlsHaveAccessibleNames_data();
    void controlsHaveAccessibleNames();
    void listeningWithoutADeviceSaysSo();

    void recordingEndsInTheInput_data();
    void recordingEndsInTheInput();
    void cancelKeepsWhatWasDecoded_data();
    void cancelKeepsWhatWasDecoded();
    void openingAFileStopsTheRecordingFirst_data();
    void openingAFileStopsTheRecordingFirst();
    void replacingHeardLinesAsksFirst_data();
    void replacingHeardLinesAsksFirst();
    void damagedRecordingKeepsTheLinesBeforeTheFault();
    void unknownLengthShowsTheTimeDecoded();

    void appendLeavesTheOperatorsLineAlone_data();
    void appendLeavesTheOperatorsLineAlone();
    void soundHeardIsAppendedWithItsTime();
    void clickPinsAndDoubleClickFreesTheTone_data();
    void clickPinsAndDoubleClickFreesTheTone();

private:
    QString longRecording();

    QTemporaryDir m_files;
};

// One beacon line, then two minutes of band noise; written once.
QString AudioDockTest::longRecording()
{
    const QString path = m_files.filePath(QStringLiteral("long.wav"));
    if (!QFile::exists(path)) {
        siggen::Options options = beacons(8000);
        options.lines.resize(1);
        options.tailS = 120;
        writeRecording(path, siggen::FileFormat::Wav, options);
    }
    return path;
}

void AudioDockTest::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The chosen input device is remembered in the user's settings: here, in a folder of ours.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_files.filePath(QStringLiteral("config"))));
}

void AudioDockTest::cleanup()
{
    // Message boxes left open by a test close with it.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(widget))
            widget->close();
}

void AudioDockTest::dockBelowKeepsTheWindowsLook()
{
    Window window;
    const QWidget *central = window.form().centralWidget();
    const QMenuBar *menus = window.form().menuBar();
    // The client area keeps its size and place under the menu; the dock lies below it, as
    // wide as the window.
    QCOMPARE(central->size(), QSize(663, 523));
    QCOMPARE(central->y(), menus->geometry().bottom() + 1);
    const QRect dock = window.dock()->geometry();
    QVERIFY(dock.top() > central->geometry().bottom());
    QCOMPARE(dock.width(), window.form().width());
    QCOMPARE(window.form().height(), dock.bottom() + 1);

    // The Audio menu comes between File and Info.
    QStringList titles;
    for (const QAction *action : menus->actions())
        titles << action->text();
    QCOMPARE(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Audio"),
                                  QStringLiteral("&Info")}));
    const QAction *listen = window.dock()->listenAction();
    QVERIFY(listen->isCheckable());
    QCOMPARE(listen->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    QCOMPARE(window.child<QToolButton>(QStringLiteral("ListenButton"))->defaultAction(), listen);
}

void AudioDockTest::controlsHaveAccessibleNames_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("Listen button") << "ListenButton"
                                   << "Listen";
    QTest::newRow("Cancel button") << "CancelButton"
                                   << "Cancel decoding";
    QTest::newRow("spectrum strip") << "SpectrumStrip"
                                    << "Spectrum";
    QTest::newRow("level") << "LevelLabel"
                           << "Input level";
    QTest::newRow("tone") << "ToneLabel"
                          << "Tone";
    QTest::newRow("speed") << "SpeedLabel"
                           << "Speed";
}

void AudioDockTest::controlsHaveAccessibleNames()
{
    QFETCH(QString, objectName);
    QFETCH(QString, accessibleName);
    Window window;
    QCOMPARE(window.child<QWidget>(objectName)->accessibleName(), accessibleName);
}

void AudioDockTest::listeningWithoutADeviceSaysSo()
{
    // The offscreen test has no sound server: Ctrl+L finds no device.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    Window window;
    window.input()->setPlainText(QStringLiteral("typed before"));
    QTest::keyClick(&window.form(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!window.dock()->listenAction()->isChecked());
    QVERIFY(!window.dock()->isListening());
    QTRY_VERIFY(window.form().findChild<QMessageBox *>(QStringLiteral("ListenError")) != nullptr);
    QVERIFY(!window.status().isEmpty());
    QCOMPARE(window.input()->toPlainText(), QStringLiteral("typed before"));
}

void AudioDockTest::recordingEndsInTheInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<siggen::FileFormat>("format");
    QTest::addColumn<double>("sampleRate");
    QTest::addColumn<Opened>("opened");
    QTest::addColumn<QString>("typed");

    QTest::newRow("WAV at 48 kHz, opened into an empty box")
        << "pass.wav" << siggen::FileFormat::Wav << 48000.0 << Opened::ByOpenFile << QString();
    QTest::newRow("Ogg Vorbis dropped after a typed line")
        << "pass.ogg" << siggen::FileFormat::OggVorbis << 48000.0 << Opened::ByDrop
        << "ON01TR 01 A0 7F 28 14 6E 70 78";
    QTest::newRow("FLAC at 8 kHz named like a log, known by its content")
        << "pass.log" << siggen::FileFormat::Flac << 8000.0 << Opened::ByOpenFile << "my notes\n";
}

void AudioDockTest::recordingEndsInTheInput()
{
    QFETCH(QString, name);
    QFETCH(siggen::FileFormat, format);
    QFETCH(double, sampleRate);
    QFETCH(Opened, opened);
    QFETCH(QString, typed);
    const QString path = m_files.filePath(name);
    writeRecording(path, format, beacons(sampleRate));

    Window window;
    window.input()->setPlainText(typed);
    const auto typedFrames = window.form().frameStore().count();
    if (opened == Opened::ByDrop)
        dropOn(window.input()->viewport(), path);
    else
        QVERIFY(window.form().openFile(path));
    QVERIFY(window.child<QPushButton>(QStringLiteral("CancelButton"))->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.decoding(), 30000);

    // What was typed stays; the text copy follows it, headed by the file's name.
    const QString text = window.input()->toPlainText();
    QVERIFY2(text.startsWith(typed), qPrintable(text));
    const qsizetype typedLines = typed.isEmpty() ? 0 : typed.split(QLatin1Char('\n')).size();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(typedLines - (typed.endsWith(QLatin1Char('\n')) ? 1 : 0)),
             QStringLiteral("# ") + path);
    QCOMPARE(beaconLines(text, typedLines), sent);
    QCOMPARE(window.form().frameStore().count(), typedFrames + sent.size());
    QVERIFY2(window.status().contains(QStringLiteral("3 beacon lines decoded")),
             qPrintable(window.status()));
    QVERIFY(!window.child<QPushButton>(QStringLiteral("CancelButton"))->isVisible());
}

void AudioDockTest::cancelKeepsWhatWasDecoded_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Esc") << true;
    QTest::newRow("Cancel button") << false;
}

void AudioDockTest::cancelKeepsWhatWasDecoded()
{
    QFETCH(bool, byEscape);
    Window window;
    window.form().openFile(longRecording());
    QVERIFY(untilFirstBeacon(window));
    QVERIFY(window.decoding());
    if (byEscape)
        QTest::keyClick(window.input(), Qt::Key_Escape);
    else
        QTest::mouseClick(window.child<QPushButton>(QStringLiteral("CancelButton")),
                          Qt::LeftButton);
    QVERIFY(!window.decoding());
    QVERIFY2(window.status().contains(QStringLiteral("cancelled")), qPrintable(window.status()));
    QVERIFY(!window.child<QPushButton>(QStringLiteral("CancelButton"))->isVisible());
    // The line decoded before the cancel stays, and a comment says where the decoding stopped;
    // nothing arrives after it.
    const QString kept = window.input()->toPlainText();
    QVERIFY2(cancelledMark.match(lastLine(kept)).hasMatch(), qPrintable(kept));
    QTest::qWait(300);
    QCOMPARE(window.input()->toPlainText(), kept);
    QCOMPARE(beaconLines(kept), sent.mid(0, 1));
    QCOMPARE(window.form().frameStore().count(), std::int64_t{1});
}

void AudioDockTest::openingAFileStopsTheRecordingFirst_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("answer"); // to the question before the box is replaced
    QTest::addColumn<QStringList>("after");

    QTest::newRow("a log, replacing the lines decoded") << "next.log"
                                                        << "Replace" << QStringList{typedLine};
    QTest::newRow("a log, the operator keeps the lines and the decoding goes on")
        << "next.log"
        << "Cancel" << QStringList{sent.front()};
    QTest::newRow("another recording")
        << "next.wav" << QString() << QStringList{sent.front(), sent.front(), sent.back()};
}

void AudioDockTest::openingAFileStopsTheRecordingFirst()
{
    QFETCH(QString, next);
    QFETCH(QString, answer);
    QFETCH(QStringList, after);
    const QString nextPath = m_files.filePath(next);
    if (next.endsWith(QStringLiteral(".log"))) {
        QFile log(nextPath);
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(typedLine.toUtf8() + '\n');
    } else {
        siggen::Options options = beacons(8000);
        options.lines = {sent.front().toStdString(), sent.back().toStdString()};
        writeRecording(nextPath, siggen::FileFormat::Wav, options);
    }

    Window window;
    window.form().openFile(longRecording());
    QVERIFY(untilFirstBeacon(window));
    QString question;
    if (!answer.isEmpty())
        corvessa::test::answerQuestion(QStringLiteral("ReplaceHeardLines"), answer, &question);
    window.form().openFile(nextPath);
    if (!answer.isEmpty())
        QVERIFY2(question.contains(QStringLiteral("kept nowhere else")), qPrintable(question));
    // Kept: the box and the decoding go on as they were, and the log is not opened.
    QCOMPARE(window.decoding(), answer == QStringLiteral("Cancel") || answer.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!window.decoding(), 30000);
    QTest::qWait(100);

    const QString text = window.input()->toPlainText();
    QCOMPARE(beaconLines(text), after);
    if (answer == QStringLiteral("Replace")) {
        // Nothing of the recording lands inside the log or after it.
        QCOMPARE(text.trimmed(), typedLine);
    } else if (answer.isEmpty()) {
        // The first recording's lines end where it was cancelled, marked, before the next.
        const QStringList lines = text.split(QLatin1Char('\n'));
        const qsizetype header = lines.indexOf(QStringLiteral("# ") + nextPath);
        QVERIFY2(header > 0 && cancelledMark.match(lines[header - 1]).hasMatch(), qPrintable(text));
    }
    QCOMPARE(window.form().frameStore().count(), after.size());
}

void AudioDockTest::replacingHeardLinesAsksFirst_data()
{
    QTest::addColumn<bool>("heard"); // the box holds lines heard, else only typed ones
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("after");

    QTest::newRow("typed lines: replaced without a question") << false << QString() << typedLine;
    QTest::newRow("lines heard: kept") << true << "Cancel" << sent.front();
    QTest::newRow("lines heard: replaced") << true << "Replace" << typedLine;
}

void AudioDockTest::replacingHeardLinesAsksFirst()
{
    QFETCH(bool, heard);
    QFETCH(QString, answer);
    QFETCH(QString, after);
    const QString log = m_files.filePath(QStringLiteral("replacing.log"));
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(typedLine.toUtf8() + '\n');
    file.close();

    Window window;
    if (heard)
        emit window.dock()->linesHeard({sent.front()});
    else
        window.input()->setPlainText(sent.front());
    QString question;
    if (!answer.isEmpty())
        corvessa::test::answerQuestion(QStringLiteral("ReplaceHeardLines"), answer, &question);
    window.form().openFile(log);
    QCOMPARE(!question.isEmpty(), heard);
    QTRY_COMPARE(window.input()->toPlainText().trimmed(), after);
}

void AudioDockTest::damagedRecordingKeepsTheLinesBeforeTheFault()
{
    const QString path = m_files.filePath(QStringLiteral("cut.wav"));
    const siggen::Options options = beacons(8000);
    writeRecording(path, siggen::FileFormat::Wav, options);
    // Cut in the middle of the third line: the first two were heard whole.
    const siggen::BeaconSignal signal(options);
    const siggen::TruthLine &third = signal.truth().at(2);
    QFile file(path);
    QVERIFY(file.resize(static_cast<qint64>(static_cast<double>(file.size()) *
                                            (third.startS + third.endS) / 2 / signal.durationS())));

    Window window;
    window.form().openFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(!window.decoding(), 30000);
    QTRY_VERIFY(window.form().findChild<QMessageBox *>(QStringLiteral("RecordingError")) !=
                nullptr);
    QCOMPARE(beaconLines(window.input()->toPlainText()), sent.mid(0, 2));
    // The text says where the recording ends.
    static const QRegularExpression cutMark(
        QStringLiteral("^# \\d\\d:\\d\\d:\\d\\d\\.\\d the recording ends here, cut short: "));
    const QString last = lastLine(window.input()->toPlainText());
    QVERIFY2(cutMark.match(last).hasMatch(), qPrintable(last));
}

void AudioDockTest::unknownLengthShowsTheTimeDecoded()
{
    // An Ogg file cut short does not tell its length.
    const QString path = m_files.filePath(QStringLiteral("unknown.ogg"));
    siggen::Options options = beacons(8000);
    options.tailS = 30;
    writeRecording(path, siggen::FileFormat::OggVorbis, options);
    QFile file(path);
    QVERIFY(file.resize(file.size() * 9 / 10));

    Window window;
    QSignalSpy shown(window.child<QLineEdit>(QStringLiteral("Text7")), &QLineEdit::textChanged);
    window.form().openFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(!window.decoding(), 30000);
    static const QRegularExpression decoded(
        QStringLiteral("^Decoding unknown\\.ogg: \\d\\d:\\d\\d:\\d\\d decoded$"));
    QStringList progress;
    for (const QList<QVariant> &change : shown)
        if (change.front().toString().startsWith(QStringLiteral("Decoding unknown.ogg:")))
            progress << change.front().toString();
    QVERIFY(!progress.isEmpty());
    for (const QString &text : progress)
        QVERIFY2(decoded.match(text).hasMatch(), qPrintable(text));
}

void AudioDockTest::appendLeavesTheOperatorsLineAlone_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor"); // -1: at the end
    QTest::addColumn<QString>("afterTyping");

    // The lines "A" and "B" arrive, then the operator types "7".
    QTest::newRow("empty box") << "" << -1 << "A\nB\n7";
    QTest::newRow("typing the last line") << "ON01TR 00 A" << -1 << "ON01TR 00 A7\nA\nB";
    QTest::newRow("box ending with a line end") << "X\n" << -1 << "X\nA\nB\n7";
    QTest::newRow("cursor in an earlier line") << "X\nY" << 1 << "X7\nY\nA\nB";
}

void AudioDockTest::appendLeavesTheOperatorsLineAlone()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, afterTyping);
    Window window;
    window.input()->setPlainText(before);
    window.input()->setFocus();
    QTextCursor at = window.input()->textCursor();
    at.setPosition(cursor < 0 ? static_cast<int>(before.size()) : cursor);
    window.input()->setTextCursor(at);

    // As the dock hands over lines heard or decoded.
    emit window.dock()->linesHeard({QStringLiteral("A"), QStringLiteral("B")});
    QTest::keyClick(window.input(), Qt::Key_7);
    QCOMPARE(window.input()->toPlainText(), afterTyping);
}

void AudioDockTest::soundHeardIsAppendedWithItsTime()
{
    Window window;
    corvessa::AudioListener *listener = window.dock()->listener();
    const siggen::Signal signal = siggen::generate(beacons(48000, 1400));
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // As a device would deliver it: 100 ms at a time, with the window's events in between.
    listener->startDecoding(signal.sampleRate);
    constexpr qsizetype block = 4800;
    const auto total = static_cast<qsizetype>(signal.samples.size());
    for (qsizetype at = 0; at < total; at += block) {
        listener->feed(signal.samples.data() + at, std::min(block, total - at));
        QCoreApplication::processEvents();
    }
    // While the tone is followed the strip marks it and the label names it.
    const double followed = window.dock()->spectrumStrip()->followedTone();
    QVERIFY2(std::abs(followed - 1400) < 30, qPrintable(QString::number(followed)));
    const QString toneLabel = window.child<QLabel>(QStringLiteral("ToneLabel"))->text();
    static const QRegularExpression toneText(QStringLiteral("^Tone (\\d+) Hz$"));
    const auto tone = toneText.match(toneLabel);
    QVERIFY2(tone.hasMatch() && std::abs(tone.captured(1).toDouble() - 1400) < 30,
             qPrintable(toneLabel));
    listener->stop();

    const QStringList lines = window.input()->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(beaconLines(window.input()->toPlainText()), sent);
    // Each beacon line follows a comment with the UTC time it was heard.
    static const QRegularExpression comment(
        QStringLiteral("^# (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) UTC tone \\d+ Hz \\d+ WPM "
                       "confidence [01]\\.\\d\\d$"));
    for (const QString &beacon : sent) {
        const qsizetype at = lines.indexOf(beacon);
        const auto match = comment.match(lines.value(at - 1));
        QVERIFY2(match.hasMatch(), qPrintable(lines.value(at - 1)));
        QDateTime when =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        when.setTimeSpec(Qt::UTC);
        // Fed faster than real time: the times lie between a sound's length before the start
        // and now.
        QVERIFY(when >= started.addSecs(-static_cast<qint64>(signal.samples.size() / 48000) - 2));
        QVERIFY(when <= QDateTime::currentDateTimeUtc());
    }
    // The status line names the last beacon heard and its tone, for screen readers to speak.
    static const QRegularExpression named(
        QStringLiteral("^Beacon 3 from BeEagleSAT \\(ON01TR\\) at (\\d+) Hz: (.*)$"));
    const auto status = named.match(window.status());
    QVERIFY2(status.hasMatch(), qPrintable(window.status()));
    QVERIFY2(std::abs(status.captured(1).toDouble() - 1400) < 30, qPrintable(window.status()));
    QCOMPARE(status.captured(2), sent.back());
    QCOMPARE(window.form().frameStore().count(), sent.size());
}

void AudioDockTest::clickPinsAndDoubleClickFreesTheTone_data()
{
    QTest::addColumn<double>("hz");
    QTest::newRow("500 Hz") << 500.0;
    QTest::newRow("1,500 Hz") << 1500.0;
    QTest::newRow("2,800 Hz") << 2800.0;
}

void AudioDockTest::clickPinsAndDoubleClickFreesTheTone()
{
    QFETCH(double, hz);
    Window window;
    corvessa::SpectrumStrip *strip = window.dock()->spectrumStrip();
    QCustomPlot *plot = strip->plot();
    const QPoint at(qRound(strip->positionOf(hz)), plot->axisRect()->rect().center().y());
    // Within a pixel's worth of band.
    const double pixelHz = 3000.0 / plot->axisRect()->width();

    QTest::mouseClick(plot, Qt::LeftButton, {}, at);
    QVERIFY2(std::abs(window.dock()->listener()->toneHint() - hz) <= pixelHz,
             qPrintable(QString::number(window.dock()->listener()->toneHint())));
    QCOMPARE(strip->pinnedTone(), window.dock()->listener()->toneHint());

    QTest::mouseDClick(plot, Qt::LeftButton, {}, at);
    QCOMPARE(window.dock()->listener()->toneHint(), 0.0);
    QCOMPARE(strip->pinnedTone(), 0.0);
}

QTEST_MAIN(AudioDockTest)
#include "audio_dock_test.moc"
