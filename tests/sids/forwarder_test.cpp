// Forwarding frames to a SiDS telemetry server: the form, the station's settings, and the
// queue against a server of the tests' own on 127.0.0.1.

#include "settings/settings.h"
#include "sids/curl_poster.h"
#include "sids/forwarder.h"
#include "sids/station.h"
#include "sids/telemetry_form.h"
#include "sids_test_server.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace corvessa {
namespace {

namespace fs = std::filesystem;

// 2017-06-03T09:12:23.400Z.
constexpr UtcTime Heard{1'496'481'143'400};
// The first word, ON01TR, selects the NORAD number from the station's noradIds.
constexpr std::string_view Line = "ON01TR 00 A0 7F 28 14 6E 70 78";
// Line's ASCII as upper-case hex, written out by hand.
constexpr std::string_view LineHex = "4F4E30315452203030204130203746203238203134203645203730203738";

Station exampleStation(std::string url)
{
    Station station;
    station.callsign = "ON4ABC/P";
    station.latitude = 50.85;
    station.longitude = 4.35;
    station.url = std::move(url);
    // ON01TR maps to 12345, the noradID in expectedBody.
    station.noradIds = {{"ON01TR", "12345"}, {"ON02TR", "23456"}};
    return station;
}

// The form as telemetryForm must build it, field order included: "/" in the callsign becomes %2F,
// and ":" in the default timestamp, which is Heard, becomes %3A.
std::string expectedBody(std::string_view timestamp = "2017-06-03T09%3A12%3A23.400Z")
{
    return "noradID=12345&source=ON4ABC%2FP&timestamp=" + std::string(timestamp) +
           "&frame=" + std::string(LineHex) + "&locator=longLat&longitude=4.35E&latitude=50.85N";
}

TEST(TelemetryForm, HoldsTheFieldsExactlyAsServersReadThem)
{
    // The station's URL is where the form goes, so it never appears in the body.
    EXPECT_EQ(telemetryForm(exampleStation("https://example.org/"), "12345", Heard, Line),
              expectedBody());
    // A space becomes "+", other reserved bytes and "~" become upper-case %XX, "é" becomes its two
    // UTF-8 bytes, while "*", "-", "." and "_" stay as they are.
    EXPECT_EQ(formEncoded("a b&c=d/é~*-._"), "a+b%26c%3Dd%2F%C3%A9%7E*-._");
}

struct HemisphereCase
{
    double degrees;
    char positive;
    char negative;
    std::string_view text;
};

class Hemisphere : public testing::TestWithParam<HemisphereCase>
{
};

TEST_P(Hemisphere, MagnitudeAndLetter)
{
    const auto &c = GetParam();
    EXPECT_EQ(hemisphereDegrees(c.degrees, c.positive, c.negative), c.text);
}

// The sign picks the letter and the magnitude is printed without trailing zeros; zero takes the
// positive letter, as in "0N".
INSTANTIATE_TEST_SUITE_P(Degrees, Hemisphere,
                         testing::Values(HemisphereCase{4.35, 'E', 'W', "4.35E"},
                                         HemisphereCase{-71.0625, 'E', 'W', "71.0625W"},
                                         HemisphereCase{50.85, 'N', 'S', "50.85N"},
                                         HemisphereCase{-33.9, 'N', 'S', "33.9S"},
                                         HemisphereCase{0, 'N', 'S', "0N"},
                                         HemisphereCase{180, 'E', 'W', "180E"}));

struct StationCase
{
    std::string_view confIni;
    std::string_view problem; // empty: accepted
};

class StationSettings : public testing::TestWithParam<StationCase>
{
};

// Each case reads conf.ini text into Settings, then builds a station; a rejected case must have
// its problem text name the key, and for a bad value also the value in quotes.
TEST_P(StationSettings, NameTheKeyThatIsMissingOrMalformed)
{
    const auto &c = GetParam();
    std::istringstream in{std::string(c.confIni)};
    Settings settings;
    readSettings(in, settings);
    std::string problem;
    const auto station = stationFromSettings(settings, problem);
    if (c.problem.empty()) {
        ASSERT_TRUE(station) << problem;
        EXPECT_EQ(station->callsign, "ON4ABC");
        EXPECT_EQ(station->latitude, 50.85);
        EXPECT_EQ(station->longitude, -4.35);
        EXPECT_EQ(station->noradIds.at("ON01TR"), "12345");
    } else {
        EXPECT_FALSE(station);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// The lower-case norad_on01tr key is still accepted and found under "ON01TR", so the key's case
// does not matter.
constexpr std::string_view Good = "CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = -4.35\n"
                                  "norad_on01tr = 12345\n";

// Refused are a missing key, a space in the callsign, latitude out of range or with a comma,
// longitude out of range or not a number, a NORAD number with letters, and a SIDS_URL that is not
// HTTP(S) or holds a space.
INSTANTIATE_TEST_SUITE_P(
    ConfIni, StationSettings,
    testing::Values(
        StationCase{Good, ""},
        StationCase{"LATITUDE = 50.85\nLONGITUDE = 4.35\nNORAD_ON01TR = 1", "CALLSIGN"},
        StationCase{"CALLSIGN = ON4 ABC\nLATITUDE = 50.85\nLONGITUDE = 4.35\n"
                    "NORAD_ON01TR = 1",
                    "CALLSIGN 'ON4 ABC'"},
        StationCase{"CALLSIGN = ON4ABC\nLONGITUDE = 4.35\nNORAD_ON01TR = 1", "LATITUDE"},
        StationCase{std::string_view("CALLSIGN = ON4ABC\nLATITUDE = 90.5\nLONGITUDE = "
                                     "4.35\nNORAD_ON01TR = 1"),
                    "LATITUDE '90.5'"},
        StationCase{"CALLSIGN = ON4ABC\nLATITUDE = 50,85\nLONGITUDE = 4.35\n"
                    "NORAD_ON01TR = 1",
                    "LATITUDE '50,85'"},
        StationCase{"CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = 200\n"
                    "NORAD_ON01TR = 1",
                    "LONGITUDE '200'"},
        StationCase{"CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = nan\n"
                    "NORAD_ON01TR = 1",
                    "LONGITUDE 'nan'"},
        StationCase{"CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = 4.35\n", "NORAD_ON01TR"},
        StationCase{"CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = 4.35\n"
                    "NORAD_ON01TR = 12a45",
                    "NORAD_ON01TR '12a45'"},
        StationCase{"CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = 4.35\n"
                    "NORAD_ON01TR = 1\nSIDS_URL = ftp://example.org/",
                    "SIDS_URL"},
        StationCase{"CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = 4.35\n"
                    "NORAD_ON01TR = 1\nSIDS_URL = https://example.org/a b",
                    "SIDS_URL"}));

TEST(StationSettings, SatnogsDbUnlessConfIniNamesAnotherServer)
{
    Settings settings;
    std::istringstream in{std::string(Good)};
    readSettings(in, settings);
    std::string problem;
    // Without SIDS_URL the SatNOGS DB telemetry endpoint is used; setting sidsUrl replaces it.
    EXPECT_EQ(stationFromSettings(settings, problem)->url, "https://db.satnogs.org/api/telemetry/");
    settings.sidsUrl = "http://127.0.0.1:8080/telemetry/";
    EXPECT_EQ(stationFromSettings(settings, problem)->url, "http://127.0.0.1:8080/telemetry/");
}

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "corvessa-sids-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, hence the writable buffer from pattern.data().
        m_path = ::mkdtemp(pattern.data());
    }
    // Removes the folder and everything in it; copying and moving are deleted so that only one
    // object ever removes it.
    ~TempFolder() { fs::remove_all(m_path); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    TempFolder(TempFolder &&) = delete;
    TempFolder &operator=(TempFolder &&) = delete;

    const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
};

// A forwarder as a program makes it, on a queue folder of its own, sending to the test server.
class ForwarderTest : public testing::Test
{
protected:
    // The first retry waits 1000 ms, and the wait doubles after each further failure, as
    // RetriesAfterTheServerFailsWithBackoff checks.
    static constexpr Forwarder::Backoff Backoff{1000, 8000};
    // A fixed clock in milliseconds passed to sendDue, unrelated to when the frame was heard.
    static constexpr std::int64_t Now = 1'700'000'000'000;

    Forwarder makeForwarder()
    {
        // Every forwarder uses the same queue folder, so a new one sees what earlier ones left
        // behind.
        return {exampleStation(server.url()), queue.path(), poster, Backoff};
    }

    void add(Forwarder &forwarder, UtcTime heard = Heard)
    {
        std::string problem;
        ASSERT_EQ(forwarder.add(Line, heard, problem), Forwarder::Added::Queued) << problem;
    }

    SidsTestServer server;
    TempFolder queue;
    // Each post gives up after 2000 ms.
    CurlPoster poster{std::chrono::milliseconds(2000)};
};

TEST_F(ForwarderTest, PostsTheFormToTheServer)
{
    auto forwarder = makeForwarder();
    add(forwarder);
    const auto report = forwarder.sendDue(Now);
    EXPECT_EQ(report.sent, 1);
    EXPECT_EQ(report.waiting, 0);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/telemetry/");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, expectedBody());
    ASSERT_EQ(report.messages.size(), 1U);
    // A frame sent is remembered by its fingerprint alone.
    std::ifstream file(queue.path() / "sids-queue.txt");
    std::ostringstream text;
    text << file.rdbuf();
    const std::string kept = text.str();
    EXPECT_NE(kept.find("\nsent\t"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("ON4ABC"), std::string::npos) << kept;
    const std::string host = server.url().substr(7, server.url().find('/', 7) - 7);
    EXPECT_EQ(report.messages[0], "sent ON01TR 2017-06-03T09:12:23.400Z to " + host);
}

TEST_F(ForwarderTest, AnAcceptedFrameIsNotSentAgain)
{
    auto forwarder = makeForwarder();
    add(forwarder);
    forwarder.sendDue(Now);
    // The same recording decoded again, by a program started anew.
    auto again = makeForwarder();
    std::string problem;
    // The new forwarder knows the frame from the queue file alone, while a frame heard 1 ms later
    // counts as new and is the only one posted.
    EXPECT_EQ(again.add(Line, Heard, problem), Forwarder::Added::AlreadyKnown);
    add(again, UtcTime{Heard.ms + 1});
    const auto report = again.sendDue(Now, true);
    EXPECT_EQ(report.sent, 1);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].body, expectedBody("2017-06-03T09%3A12%3A23.401Z"));
}

TEST_F(ForwarderTest, RetriesAfterTheServerFailsWithBackoff)
{
    // The test server answers successive requests with these statuses in order.
    server.script({{500, "Internal Server Error"}, {503, ""}, {201, ""}});
    auto forwarder = makeForwarder();
    add(forwarder);
    auto report = forwarder.sendDue(Now);
    EXPECT_EQ(report.sent, 0);
    EXPECT_EQ(report.waiting, 1);
    // After the first failure the frame waits 1000 ms.
    EXPECT_EQ(report.nextTry, Now + 1000);
    ASSERT_FALSE(report.messages.empty());
    EXPECT_NE(report.messages[0].find("HTTP 500 Internal Server Error"), std::string::npos)
        << report.messages[0];

    // Not before its time; then again, waiting twice as long after the second failure.
    EXPECT_EQ(forwarder.sendDue(Now + 999).waiting, 1);
    EXPECT_EQ(server.requests().size(), 1U);
    report = forwarder.sendDue(Now + 1000);
    // After the second failure the wait doubles to 2000 ms.
    EXPECT_EQ(report.nextTry, Now + 1000 + 2000);
    report = forwarder.sendDue(Now + 3000);
    EXPECT_EQ(report.sent, 1);
    EXPECT_EQ(report.waiting, 0);
    EXPECT_EQ(server.requests().size(), 3U);
}

TEST_F(ForwarderTest, ARefusedFrameIsSetAsideWithTheServersText)
{
    // A 400 means the server refused the frame itself: it is set aside rather than retried, and
    // the next frame is still sent in the same pass.
    server.script({{400, "{\"frame\": [\"not a valid frame\"]}"}});
    auto forwarder = makeForwarder();
    add(forwarder);
    add(forwarder, UtcTime{Heard.ms + 60'000});
    auto report = forwarder.sendDue(Now);
    EXPECT_EQ(report.refused, 1);
    EXPECT_EQ(report.sent, 1);
    EXPECT_EQ(report.waiting, 0);
    ASSERT_EQ(report.messages.size(), 2U);
    EXPECT_NE(report.messages[0].find("HTTP 400: {\"frame\": [\"not a valid frame\"]}"),
              std::string::npos)
        << report.messages[0];
    EXPECT_NE(report.messages[0].find("set aside"), std::string::npos);

    // Even much later the refused frame is not posted again, and adding it again reports it as
    // already known.
    report = forwarder.sendDue(Now + 100'000, true);
    EXPECT_EQ(server.requests().size(), 2U);
    std::string problem;
    EXPECT_EQ(forwarder.add(Line, Heard, problem), Forwarder::Added::AlreadyKnown);
}

TEST_F(ForwarderTest, TheQueueOutlivesTheProgram)
{
    // The first post fails; the second frame is not tried in that pass, since only three requests
    // are made in all.
    server.script({{500, ""}});
    {
        auto forwarder = makeForwarder();
        add(forwarder);
        add(forwarder, UtcTime{Heard.ms + 60'000});
        EXPECT_EQ(forwarder.sendDue(Now).waiting, 2);
    }
    // A new program sends what the last one left, in the order heard.
    auto forwarder = makeForwarder();
    // waiting() reads the queue without posting anything.
    EXPECT_EQ(forwarder.waiting().waiting, 2);
    const auto report = forwarder.sendDue(Now, true);
    EXPECT_EQ(report.sent, 2);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3U);
    // The older frame goes first, the one heard a minute later second.
    EXPECT_EQ(requests[1].body, expectedBody());
    EXPECT_EQ(requests[2].body, expectedBody("2017-06-03T09%3A13%3A23.400Z"));
}

TEST_F(ForwarderTest, AStalledServerOrNoRouteLeavesTheFrameWaiting)
{
    server.script({{0, ""}});
    // A 300 ms timeout, so the attempt against the unanswering server ends quickly and counts as a
    // failure.
    CurlPoster quick(std::chrono::milliseconds(300));
    Forwarder forwarder(exampleStation(server.url()), queue.path(), quick, Backoff);
    add(forwarder);
    auto report = forwarder.sendDue(Now);
    EXPECT_EQ(report.waiting, 1);
    EXPECT_EQ(report.sent, 0);

    // Nothing listens on the port of a server that has gone.
    std::string gone;
    {
        // Destroyed at the end of this block, so nothing listens on its port any more.
        SidsTestServer closed;
        gone = closed.url();
    }
    // A queue of its own, so the first forwarder's waiting frame does not count as already known
    // here.
    const TempFolder otherQueue;
    Forwarder nowhere(exampleStation(gone), otherQueue.path(), quick, Backoff);
    add(nowhere);
    report = nowhere.sendDue(Now);
    EXPECT_EQ(report.sent, 0);
    EXPECT_EQ(report.waiting, 1);
    // A failed connection is retried after the same 1000 ms as an HTTP failure.
    EXPECT_EQ(report.nextTry, Now + 1000);
}

TEST_F(ForwarderTest, AnIdentifierWithoutNoradNumberIsNotQueued)
{
    auto station = exampleStation(server.url());
    // Without a NORAD number for ON01TR the frame is not queued, and the problem names the missing
    // key.
    station.noradIds.erase("ON01TR");
    Forwarder forwarder(station, queue.path(), poster, Backoff);
    std::string problem;
    EXPECT_EQ(forwarder.add(Line, Heard, problem), Forwarder::Added::NotSent);
    EXPECT_NE(problem.find("NORAD_ON01TR"), std::string::npos) << problem;
    EXPECT_EQ(forwarder.waiting().waiting, 0);
}

} // namespace
} // namespace corvessa
