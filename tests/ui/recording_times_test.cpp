// The window with times: a SatNOGS recording's lines come with their UTC time, and with
// forwarding on (Audio > Forward frames) its frames reach a SiDS server of the test's own on
// 127.0.0.1. The real window on the offscreen platform.

#include "decoder/frame_store.h"
#include "sids_test_server.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"
#include "ui/form1.h"
#include "ui/recording_decoder.h"
#include "ui/telemetry_forwarding.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>

using corvessa::Form1;
using corvessa::RecordingDecoder;
using corvessa::SidsTestServer;

class RecordingTimesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aSatnogsRecordingGivesItsLinesTheirTime();
    void forwardingSendsTheFramesHeardOnce();

private:
    // Opens the recording in the window and waits until it is decoded.
    static void decode(Form1 &window, const QString &path)
    {
        auto *recording = window.findChild<RecordingDecoder *>();
        QVERIFY(recording);
        QSignalSpy finished(recording, &RecordingDecoder::finished);
        QVERIFY(window.openFile(path));
        QVERIFY(finished.wait(60'000));
        QCOMPARE(finished.first().at(0).toInt(), 2);
    }

    QTemporaryDir m_files;
    QString m_recording;
    SidsTestServer m_server;
};

void RecordingTimesTest::initTestCase()
{
    // The user's settings and data (the queue) in folders of the test's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_files.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_files.filePath(QStringLiteral("data"))));
    std::ofstream(QFile::encodeName(m_files.filePath(QStringLiteral("conf.ini"))).toStdString())
        << "CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = 4.35\nNORAD_ON01TR = 12345\n"
           "NORAD_ON02TR = 23456\nSIDS_URL = "
        << m_server.url() << "\n";

    siggen::Options options;
    options.sampleRate = 8000;
    options.wpm = 25;
    options.snrDb = 20;
    options.lines = {"ON01TR 00 A0 7F 28 14 6E 70 78", "ON02TR 02 A2 80 2C 16 70 72 7A"};
    m_recording = m_files.filePath(QStringLiteral("satnogs_4711_2017-06-03T09-12-00.wav"));
    siggen::BeaconSignal signal(options);
    siggen::SoundFileWriter writer(QFile::encodeName(m_recording).toStdString(),
                                   siggen::FileFormat::Wav, siggen::SampleType::Int16,
                                   options.sampleRate);
    std::vector<float> block(4096);
    while (const auto count = signal.read(block))
        QVERIFY(writer.write(std::span<const float>(block.data(), count)));
    QVERIFY(writer.close());
}

void RecordingTimesTest::aSatnogsRecordingGivesItsLinesTheirTime()
{
    Form1 window(m_files.path().toStdString(), {});
    window.show();
    decode(window, m_recording);
    const QString text = window.findChild<QPlainTextEdit *>(QStringLiteral("Text8"))->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("\n# 2017-06-03 09:12:")), qPrintable(text));
    const auto &store = window.frameStore();
    QCOMPARE(store.count(), 2);
    const std::int64_t start = 1'496'481'120'000; // 2017-06-03 09:12:00 UTC
    for (std::int64_t n = 1; n <= 2; ++n) {
        QVERIFY(store.frame(n).utc);
        QVERIFY(store.frame(n).utc->ms > start && store.frame(n).utc->ms < start + 60'000);
    }
    // Forwarding is off until turned on: nothing went out.
    QCOMPARE(m_server.requests().size(), 0U);
}

void RecordingTimesTest::forwardingSendsTheFramesHeardOnce()
{
    Form1 window(m_files.path().toStdString(), {});
    window.show();
    auto *forward = window.findChild<QAction *>(QStringLiteral("ForwardFrames"));
    QVERIFY(forward);
    QVERIFY(!forward->isChecked());
    QSignalSpy said(window.forwarding(), &corvessa::TelemetryForwarding::statusMessage);
    forward->trigger();
    decode(window, m_recording);
    QTRY_COMPARE(m_server.requests().size(), 2U);
    QVERIFY(m_server.requests()[0].body.starts_with(
        "noradID=12345&source=ON4ABC&timestamp=2017-06-03T09%3A12%3A"));
    QVERIFY(m_server.requests()[1].body.starts_with("noradID=23456&"));
    // The status line hears what was sent (the recording's own news may follow it).
    QTRY_VERIFY(std::any_of(said.cbegin(), said.cend(), [](const QList<QVariant> &message) {
        return message.at(0).toString().startsWith(QStringLiteral("sent ON02TR 2017-06-03T09:12:"));
    }));

    // The same recording again: its frames were sent already.
    decode(window, m_recording);
    QTest::qWait(500);
    QCOMPARE(m_server.requests().size(), 2U);
}

QTEST_MAIN(RecordingTimesTest)
#include "recording_times_test.moc"
