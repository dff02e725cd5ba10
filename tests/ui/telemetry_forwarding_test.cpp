// Forwarding from the window: the menu entry's setting and the frames heard reaching a SiDS
// server of the test's own on 127.0.0.1.

#include "settings/settings.h"
#include "sids_test_server.h"
#include "ui/telemetry_forwarding.h"

#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

using corvessa::Settings;
using corvessa::SidsTestServer;
using corvessa::TelemetryForwarding;
using corvessa::UtcTime;

class TelemetryForwardingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void offUntilTurnedOnThenSendsEachFrameHeard();
    void theSettingIsKeptAndTheQueueSentFirst();
    void saysWhichKeyIsMissing();

private:
    // Parses an ini-style text through readSettings, so each test gets complete settings whose
    // only variable part is the URL of its own server.
    Settings settings(const std::string &url) const
    {
        std::istringstream in("CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = 4.35\n"
                              "NORAD_ON01TR = 12345\nSIDS_URL = " +
                              url + "\n");
        Settings result;
        corvessa::readSettings(in, result);
        return result;
    }
    // The queue lives under the per-test folder, so it is new for each test function.
    std::filesystem::path queueFolder() const
    {
        return m_folder->filePath(QStringLiteral("data")).toStdString();
    }

    QTemporaryDir m_config;
    // Made in init and deleted in cleanup, so a queue left by one test never reaches the next.
    QTemporaryDir *m_folder = nullptr;
};

void TelemetryForwardingTest::initTestCase()
{
    // The user's settings in a folder of the test's own (Qt finds it once per process).
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TelemetryForwardingTest::init()
{
    m_folder = new QTemporaryDir;
    // Clears the stored user settings before each test; without this the switch saved as on by
    // theSettingIsKeptAndTheQueueSentFirst would start later tests already on.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvessa"),
              QStringLiteral("corvessa"))
        .clear();
}

void TelemetryForwardingTest::cleanup()
{
    delete m_folder;
    m_folder = nullptr;
}

void TelemetryForwardingTest::offUntilTurnedOnThenSendsEachFrameHeard()
{
    SidsTestServer server;
    // A frame heard while forwarding is off must be dropped, not sent.
    TelemetryForwarding forwarding(settings(server.url()), queueFolder());
    QSignalSpy messages(&forwarding, &TelemetryForwarding::statusMessage);
    QVERIFY(!forwarding.isOn());
    forwarding.heard(QStringLiteral("ON01TR 00 A0 7F 28 14 6E 70 78"), UtcTime{1'496'481'143'400});
    // Gives a send time to happen before checking that none did.
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), 0U);

    forwarding.action()->trigger();
    QVERIFY(forwarding.isOn());
    forwarding.heard(QStringLiteral("ON01TR 00 A0 7F 28 14 6E 70 78"), UtcTime{1'496'481'143'400});
    QTRY_COMPARE(server.requests().size(), 1U);
    // The time 1'496'481'143'400 ms goes out as an ISO timestamp with milliseconds, its colons
    // percent-encoded in the form body.
    QVERIFY(server.requests()[0].body.find("timestamp=2017-06-03T09%3A12%3A23.400Z") !=
            std::string::npos);
    QTRY_VERIFY(!messages.isEmpty() && messages.last().at(0).toString().startsWith(
                                           QStringLiteral("sent ON01TR 2017-06-03T09:12:23.400Z")));
}

void TelemetryForwardingTest::theSettingIsKeptAndTheQueueSentFirst()
{
    SidsTestServer server;
    // The server is scripted to answer 500 "down", so the first send fails and the frame has to
    // wait.
    server.script({{500, "down"}});
    {
        // This forwarding is destroyed at the end of the block, as when the window is closed.
        TelemetryForwarding forwarding(settings(server.url()), queueFolder());
        QSignalSpy messages(&forwarding, &TelemetryForwarding::statusMessage);
        forwarding.action()->trigger();
        forwarding.heard(QStringLiteral("ON01TR 00 A0 7F 28 14 6E 70 78"),
                         UtcTime{1'496'481'143'400});
        QTRY_COMPARE(server.requests().size(), 1U);
        // The failed send leaves the frame waiting, and the status message says so.
        QTRY_VERIFY(!messages.isEmpty() &&
                    messages.last().at(0).toString().contains(QStringLiteral("1 frame waits")));
    }
    // The window opened again: still on, and what waited goes at once.
    TelemetryForwarding forwarding(settings(server.url()), queueFolder());
    // Nothing triggers the action here: the on state comes back from the saved settings.
    QVERIFY(forwarding.isOn());
    QTRY_COMPARE(server.requests().size(), 2U);
    // The resent body is byte for byte the queued one.
    QCOMPARE(server.requests()[1].body, server.requests()[0].body);
}

void TelemetryForwardingTest::saysWhichKeyIsMissing()
{
    // Default Settings lack every key, and the report names CALLSIGN.
    Settings incomplete;
    TelemetryForwarding forwarding(incomplete, queueFolder());
    QSignalSpy messages(&forwarding, &TelemetryForwarding::statusMessage);
    forwarding.action()->trigger();
    // Turning on with missing keys gives exactly one status message.
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.last().at(0).toString().contains(QStringLiteral("CALLSIGN")));
}

QTEST_MAIN(TelemetryForwardingTest)
#include "telemetry_forwarding_test.moc"
