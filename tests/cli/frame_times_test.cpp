// The batch tool with frame times: --start, SatNOGS file names and time comments give frames a
// UTC time in JSON, CSV and the transcript; --submit forwards frames heard on the air to a SiDS
// server of the test's own on 127.0.0.1.

#include "sids_test_server.h"
#include "tests/cli/decode_tool_fixture.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The two lines the generated signal carries, in this order; the submit test expects the first
// request for ON01TR with NORAD 12345 and the second for ON02TR with 23456, as environment's
// conf.ini maps them.
const std::vector<std::string> Sent{"ON01TR 00 A0 7F 28 14 6E 70 78",
                                    "ON02TR 02 A2 80 29 15 6F 71 79"};

// Builds on DecodeToolTest, whose m_folder, write, run and runShell the tests below use for files
// and for running the tool.
class FrameTimesTest : public DecodeToolTest
{
protected:
    // Two beacon lines, clearly heard, in a file of the given name; returns when they start.
    std::vector<double> writeSound(const std::string &name) const
    {
        // A fixed seed with these settings; the starts returned come from the generator's own
        // truth, so no test hard-codes where a line begins.
        siggen::Options options;
        options.seed = 3;
        options.snrDb = 10;
        options.wpm = 22;
        options.sampleRate = 8000;
        options.lines = Sent;
        const siggen::Signal signal = siggen::generate(options);
        const std::string path = (m_folder / name).string();
        siggen::SoundFileWriter writer(path, siggen::SoundFileWriter::formatFor(path),
                                       siggen::SampleType::Int16, signal.sampleRate);
        // EXPECT rather than ASSERT: a failed write is reported with the writer's error, and the
        // starts are still returned.
        EXPECT_TRUE(writer.write(signal.samples)) << writer.error();
        std::vector<double> starts;
        // One start per generated line, in the truth's order; callers index them by frame number,
        // so decoded frames must come out in that same order.
        for (const auto &line : signal.truth)
            starts.push_back(line.startS);
        return starts;
    }

    // Parses output as JSON Lines, one object per line; getline yields no empty piece after a
    // final LF, so output ending in a line end parses as it is.
    static std::vector<nlohmann::json> objects(const std::string &jsonLines)
    {
        std::vector<nlohmann::json> out;
        std::istringstream in(jsonLines);
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line));
        return out;
    }

    // Settings and data folders of the test's own, and conf.ini naming the server.
    std::string environment(const std::string &url, const std::string &extra = {}) const
    {
        // The folder must exist before write puts conf.ini into it.
        fs::create_directories(m_folder / "config" / "corvessa");
        // extra goes after the standard keys; the second submit test adds LATITUDE = 91 after
        // LATITUDE = 50.85 and expects '91' in the error, so the later line is the one read.
        write("config/corvessa/conf.ini",
              "CALLSIGN = ON4ABC\nLATITUDE = 50.85\nLONGITUDE = 4.35\nNORAD_ON01TR = 12345\n"
              "NORAD_ON02TR = 23456\nSIDS_URL = " +
                  url + "\n" + extra);
        // Returns a shell prefix of XDG variable assignments, single-quoted so folder names with
        // blanks survive, to put before a runShell command.
        return "XDG_CONFIG_HOME='" + (m_folder / "config").string() + "' XDG_DATA_HOME='" +
               (m_folder / "data").string() + "' ";
    }
};

// "2017-06-03T09:12:SS.mmmZ" for a time within the minute after 09:12:00.
std::string atTwelvePast(double seconds)
{
    // Milliseconds are rounded first, so %06.3f pads and cuts as expected: 7.4 gives
    // "2017-06-03T09:12:07.400Z", and 7.4996 rounds to 7500 ms and gives "07.500". Only correct
    // for values under 60.
    char text[40];
    std::snprintf(text, sizeof text, "2017-06-03T09:12:%06.3fZ", std::round(seconds * 1000) / 1000);
    return text;
}

// The same start given three ways: UTC with Z, 11:12 with a +02:00 offset (09:12 UTC), and a
// SatNOGS name whose time uses dashes instead of colons.
TEST_F(FrameTimesTest, AStartOrASatnogsNameTimesEachFrame)
{
    const auto starts = writeSound("pass.wav");
    // A copy, so both names hold exactly the same samples and the same starts apply.
    fs::copy_file(m_folder / "pass.wav", m_folder / "satnogs_4711_2017-06-03T09-12-00.wav");
    for (const std::string arguments : {"--json --start 2017-06-03T09:12:00Z pass.wav",
                                        "--json --start=2017-06-03T11:12:00+02:00 pass.wav",
                                        "--json satnogs_4711_2017-06-03T09-12-00.wav"}) {
        SCOPED_TRACE(arguments);
        const Result result = run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        const auto frames = objects(result.out);
        ASSERT_EQ(frames.size(), 2U);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // time_s counts seconds from the start of the file; 0.2 s allows for where the decoder
            // places a line.
            const double timeS = frames[i]["time_s"];
            EXPECT_NEAR(timeS, starts[i], 0.2);
            // The utc value must be the start plus this frame's own time_s, to the millisecond.
            EXPECT_EQ(frames[i]["utc"], atTwelvePast(timeS));
        }
    }
    // Without a start, no time.
    const Result plain = run("--json pass.wav");
    EXPECT_FALSE(objects(plain.out).at(0).contains("utc"));
}

TEST_F(FrameTimesTest, TheTranscriptShowsUtcAndGivesTheSameTimesBack)
{
    writeSound("pass.wav");
    const Result transcript = run("--transcript --start 2017-06-03T09:12:00Z pass.wav");
    ASSERT_EQ(transcript.status, 0) << transcript.err;
    // The time comment uses a blank, not a T, between date and time, and starts its own line.
    EXPECT_NE(transcript.out.find("\n# 2017-06-03 09:12:"), std::string::npos) << transcript.out;
    EXPECT_NE(transcript.out.find(" UTC tone "), std::string::npos) << transcript.out;
    write("transcript.log", transcript.out);
    const auto direct = objects(run("--json --start 2017-06-03T09:12:00Z pass.wav").out);
    // Read back, each time comment gives the line after it its time, so the UTC values must equal
    // those from the direct run.
    const auto again = objects(run("--json transcript.log").out);
    ASSERT_EQ(again.size(), 2U);
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i]["utc"], direct.at(i)["utc"]);

    // With --utc-column the time is added as the last column, after bat_temp_c.
    const Result csv = run("--csv --utc-column transcript.log");
    EXPECT_NE(csv.out.find(",bat_temp_c,utc\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("," + direct.at(0)["utc"].get<std::string>() + "\n"), std::string::npos)
        << csv.out;
}

TEST_F(FrameTimesTest, BadTimesAreRefusedWithTheReason)
{
    // February 30 is a date that does not exist, in an otherwise valid SatNOGS name.
    writeSound("satnogs_4711_2017-02-30T09-12-00.wav");
    // A start without seconds or zone is refused with status 2, and the error quotes the text as
    // given.
    const Result bad = run("--start 2017-06-03T09:12 -");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("'2017-06-03T09:12'"), std::string::npos) << bad.err;

    // An impossible name date only warns: both frames are still decoded, just without utc.
    const Result impossible = run("--json satnogs_4711_2017-02-30T09-12-00.wav");
    EXPECT_NE(impossible.err.find("does not exist"), std::string::npos) << impossible.err;
    const auto frames = objects(impossible.out);
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_FALSE(frames[0].contains("utc"));
}

TEST_F(FrameTimesTest, SubmitSendsEachFrameHeardOnce)
{
    corvessa::SidsTestServer server;
    writeSound("pass.wav");
    // A typed log whose time comment gives the line after it a time; it must still not be
    // submitted.
    write("typed.log", "# 2017-06-03 09:30:00 UTC\nON01TR 00 A0 7F 28 14 6E 70 78\n");
    const std::string env = environment(server.url());
    Result result = runShell(env + "TOOL --submit --start 2017-06-03T09:12:00Z pass.wav typed.log "
                                   ">stdout 2>stderr");
    EXPECT_EQ(result.status, 0) << result.err;
    // The typed line has a time, but only lines heard on the air are sent.
    auto requests = server.requests();
    // One request per frame heard in pass.wav; the typed frame adds none.
    ASSERT_EQ(requests.size(), 2U) << result.err;
    // A form-encoded body: the station is CALLSIGN, and colons in the timestamp are sent as %3A.
    EXPECT_NE(requests[0].body.find("noradID=12345&source=ON4ABC&timestamp=2017-06-03T09%3A12%3A"),
              std::string::npos)
        << requests[0].body;
    EXPECT_NE(requests[1].body.find("noradID=23456&"), std::string::npos);
    EXPECT_NE(result.err.find("sent ON01TR 2017-06-03T09:12:"), std::string::npos) << result.err;

    // The same recording again: nothing twice.
    result = runShell(env + "TOOL --submit --start 2017-06-03T09:12:00Z pass.wav "
                            ">stdout 2>stderr");
    EXPECT_EQ(result.status, 0) << result.err;
    // The second run over the same recording makes no new request, so the count stays 2.
    EXPECT_EQ(server.requests().size(), 2U);
}

TEST_F(FrameTimesTest, SubmitSaysWhatWasRefusedAndWhatIsMissing)
{
    corvessa::SidsTestServer server;
    // The server answers with status 400 and this text; the tool must report both and exit with 1.
    server.script({{400, "unknown satellite"}});
    writeSound("pass.wav");
    Result result =
        runShell(environment(server.url()) + "TOOL --submit --start 2017-06-03T09:12:00Z pass.wav "
                                             ">stdout 2>stderr");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("HTTP 400: unknown satellite"), std::string::npos) << result.err;
    // Both frames still reach the server, so one refusal does not stop the other frame.
    EXPECT_EQ(server.requests().size(), 2U);

    // A fresh conf.ini with a latitude out of range: the tool names the bad value and sends
    // nothing.
    result = runShell(environment(server.url(), "LATITUDE = 91\n") +
                      "TOOL --submit --start 2017-06-03T09:12:00Z pass.wav >stdout 2>stderr");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("LATITUDE '91'"), std::string::npos) << result.err;
    EXPECT_EQ(server.requests().size(), 2U);
    // Decoding output still reaches stdout even when submission fails.
    EXPECT_NE(result.out.find("ON01TR"), std::string::npos);
}

} // namespace
