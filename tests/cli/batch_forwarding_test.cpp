// corvessa-decode --submit's rule for one run: the queue first, then a minute of retries at
// most, with a clock and a server of the test's own.

#include "cli/batch_forwarding.h"
#include "sids/forwarder.h"
#include "sids/http_poster.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvessa {
namespace {

namespace fs = std::filesystem;

// Answers from a script, then accepts; notes when each request came.
class ScriptedPoster : public HttpPoster
{
public:
    explicit ScriptedPoster(const std::int64_t &clock) : m_clock(clock) {}

    PostResult post(const std::string & /*url*/, std::string_view body) override
    {
        times.push_back(m_clock);
        bodies.emplace_back(body);
        if (script.empty())
            return {PostResult::Outcome::Accepted, 201, ""};
        const PostResult result = script.front();
        if (!always)
            script.pop_front();
        return result;
    }

    std::deque<PostResult> script;
    bool always = false; // repeat the first answer for ever
    std::vector<std::int64_t> times;
    std::vector<std::string> bodies;

private:
    const std::int64_t &m_clock;
};

const PostResult ServerDown{PostResult::Outcome::Failed, 503, "Service Unavailable"};

class BatchForwardingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "corvessa-submit-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
        m_station.callsign = "ON4ABC";
        m_station.url = "https://db.example.org/api/telemetry/";
        m_station.noradIds = {{"ON01TR", "12345"}};
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // One run of the batch tool: its forwarder and its rule, on the shared queue.
    struct Run
    {
        Run(BatchForwardingTest &test)
            : forwarder(test.m_station, test.m_folder, test.poster,
                        {BatchForwarding::FirstWaitMs, BatchForwarding::LongestWaitMs}),
              forwarding(
                  forwarder,
                  {[&test] { return test.now; }, [&test](std::int64_t ms) { test.now += ms; }},
                  [this](std::string line) { said.push_back(std::move(line)); })
        {
        }
        Forwarder forwarder;
        BatchForwarding forwarding;
        std::vector<std::string> said;
    };

    std::int64_t now = 1'700'000'000'000;
    ScriptedPoster poster{now};
    fs::path m_folder;
    Station m_station;
};

constexpr std::string_view Line = "ON01TR 00 A0 7F 28 14 6E 70 78";

TEST_F(BatchForwardingTest, GivesUpAfterAboutAMinuteAndTheNextRunSendsTheQueueFirst)
{
    poster.script = {ServerDown};
    poster.always = true;
    {
        Run run(*this);
        run.forwarding.start();
        run.forwarding.heard(Line, UtcTime{1'496'481'143'400});
        const std::int64_t begun = now;
        EXPECT_FALSE(run.forwarding.finish());
        // Tried at once and after 5, 10 and 20 s more; the next wait would pass the minute.
        EXPECT_EQ(poster.times, (std::vector<std::int64_t>{begun, begun + 5'000, begun + 15'000,
                                                           begun + 35'000}));
        ASSERT_FALSE(run.said.empty());
        EXPECT_NE(run.said.front().find("HTTP 503 Service Unavailable"), std::string::npos);
        EXPECT_EQ(run.said.back(), "1 frame was not sent and waits in the queue; the next "
                                   "--submit run sends it first");
    }
    poster.script.clear();
    poster.always = false;
    Run next(*this);
    next.forwarding.start();
    ASSERT_EQ(poster.bodies.size(), 5U);
    EXPECT_EQ(poster.bodies[4], poster.bodies[0]);
    next.forwarding.heard(Line, UtcTime{1'496'481'203'400});
    EXPECT_TRUE(next.forwarding.finish());
    EXPECT_EQ(poster.bodies.size(), 6U);
}

TEST_F(BatchForwardingTest, RetriesWithinTheRun)
{
    poster.script = {ServerDown};
    Run run(*this);
    run.forwarding.heard(Line, UtcTime{1'496'481'143'400});
    EXPECT_TRUE(run.forwarding.finish());
    EXPECT_EQ(poster.times.size(), 2U);
    EXPECT_EQ(poster.times[1] - poster.times[0], 5'000);
}

TEST_F(BatchForwardingTest, ARefusalOrAMissingNumberFailsTheRun)
{
    poster.script = {{PostResult::Outcome::Refused, 400, "bad frame"}};
    Run run(*this);
    run.forwarding.heard(Line, UtcTime{1'496'481'143'400});
    run.forwarding.heard("ON02TR 00 A0 7F 28 14 6E 70 78", UtcTime{1'496'481'163'400});
    run.forwarding.heard("ON02TR 00 A0 7F 28 14 6E 70 78", UtcTime{1'496'481'183'400});
    EXPECT_FALSE(run.forwarding.finish());
    EXPECT_EQ(poster.times.size(), 1U);
    // One line for the missing number, however many frames it kept back.
    ASSERT_EQ(run.said.size(), 2U);
    EXPECT_NE(run.said[0].find("NORAD_ON02TR"), std::string::npos);
    EXPECT_NE(run.said[1].find("HTTP 400: bad frame"), std::string::npos);
}

} // namespace
} // namespace corvessa
