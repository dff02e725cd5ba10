// Times in UTC: start times typed by a person, SatNOGS file names, and the comment lines that
// give a beacon line its time.

#include "decoder/beacon_decoder.h"
#include "decoder/frame_store.h"
#include "decoder/utc_time.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace corvessa {
namespace {

// 2017-06-03 09:12:00 UTC, counted by hand: 17,320 days after 1970-01-01.
constexpr std::int64_t June3rd2017At0912 = (17'320LL * 86'400 + 9 * 3600 + 12 * 60) * 1000;

// One row of the start-time table: the text a person types, the expected milliseconds since
// 1970-01-01 UTC, or none when the text must be refused, and a word the refusal message must
// contain.
struct StartCase
{
    std::string_view text;
    std::optional<std::int64_t> ms; // none: refused
    std::string_view problem = {};  // a word the message must hold
};

class StartTimeTest : public testing::TestWithParam<StartCase>
{
};

// A reading must leave `problem` empty; a refusal must return no time and name both the expected
// word and the whole input text, so the person sees what they typed.
TEST_P(StartTimeTest, ReadsUtcOrSaysWhy)
{
    const auto &c = GetParam();
    std::string problem;
    const auto time = parseStartTime(c.text, problem);
    if (c.ms) {
        ASSERT_TRUE(time) << problem;
        EXPECT_EQ(time->ms, *c.ms);
        EXPECT_TRUE(problem.empty());
    } else {
        EXPECT_FALSE(time);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_NE(problem.find(std::string(c.text)), std::string::npos) << problem;
    }
}

// Fractions below a millisecond are cut, not rounded: .123456 gives 123 ms. An offset is taken off
// the local time: 11:12 at +02:00 and 04:42 at -04:30 are both 09:12 UTC. The leap day of 2016 is
// day 16,860. Refused: a time without a zone, a date or time that cannot exist, anything before
// 1970, an offset beyond range, trailing text, and malformed text, whose message shows the
// expected form.
INSTANTIATE_TEST_SUITE_P(
    Texts, StartTimeTest,
    testing::Values(StartCase{"2017-06-03T09:12:00Z", June3rd2017At0912},
                    StartCase{"2017-06-03 09:12:00.25 UTC", June3rd2017At0912 + 250},
                    StartCase{"2017-06-03t09:12:00.123456z", June3rd2017At0912 + 123},
                    StartCase{"2017-06-03T11:12:00+02:00", June3rd2017At0912},
                    StartCase{"2017-06-03T04:42:00-0430", June3rd2017At0912},
                    StartCase{"2016-02-29T00:00:00Z", 16'860LL * 86'400'000},
                    StartCase{"2017-06-03T09:12:00", std::nullopt, "zone"},
                    StartCase{"2017-02-29T09:12:00Z", std::nullopt, "does not exist"},
                    StartCase{"2017-06-03T24:00:00Z", std::nullopt, "does not exist"},
                    StartCase{"2017-06-03T09:12:60Z", std::nullopt, "does not exist"},
                    StartCase{"1969-12-31T23:59:59Z", std::nullopt, "does not exist"},
                    StartCase{"2017-6-3T09:12:00Z", std::nullopt, "2017-06-03T09:12:00Z"},
                    StartCase{"yesterday", std::nullopt, "2017-06-03T09:12:00Z"},
                    StartCase{"2017-06-03T09:12:00Zjunk", std::nullopt, "goes on"},
                    StartCase{"2017-06-03T09:12:00+25:00", std::nullopt, "zone"},
                    StartCase{"", std::nullopt, "2017-06-03T09:12:00Z"}));

// `problem` separates two kinds of no time: a name not in SatNOGS form gives none silently, while
// a SatNOGS name whose date or time cannot exist gives none with a message.
struct NameCase
{
    std::string_view path;
    std::optional<std::int64_t> ms;
    bool problem = false;
};

class RecordingNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(RecordingNameTest, SatnogsNamesGiveTheirStart)
{
    const auto &c = GetParam();
    const auto start = recordingStartFromName(c.path);
    // The start's optional time is turned into optional milliseconds, so a missing time and an
    // expected none compare equal.
    EXPECT_EQ(start.time ? std::optional(start.time->ms) : std::nullopt, c.ms);
    EXPECT_EQ(!start.problem.empty(), c.problem) << start.problem;
}

// A directory before the file name is ignored and the extension is optional; the time uses hyphens
// in place of colons. A name missing the number or the time, or with the time only in a directory
// name, gives no start.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordingNameTest,
    testing::Values(NameCase{"satnogs_1234567_2017-06-03T09-12-00.ogg", June3rd2017At0912},
                    NameCase{"/data/passes/satnogs_42_2017-06-03T09-12-00.wav", June3rd2017At0912},
                    NameCase{"satnogs_1234567_2017-06-03T09-12-00", June3rd2017At0912},
                    NameCase{"satnogs_1234567_2017-13-03T09-12-00.ogg", std::nullopt, true},
                    NameCase{"satnogs_1234567_2017-06-31T09-12-00.ogg", std::nullopt, true},
                    NameCase{"satnogs_1234567_2017-06-03T09-61-00.ogg", std::nullopt, true},
                    NameCase{"pass_2017-06-03T09-12-00.ogg", std::nullopt},
                    NameCase{"satnogs_1234567.ogg", std::nullopt},
                    NameCase{"satnogs_1234567_2017-06-03.ogg", std::nullopt},
                    NameCase{"satnogs_2017-06-03T09-12-00.ogg", std::nullopt},
                    NameCase{"satnogs_1234567_2017-06-03T09-12-00/pass.ogg", std::nullopt}));

struct CommentCase
{
    std::string_view line;
    std::optional<std::int64_t> ms;
};

class CommentTimeTest : public testing::TestWithParam<CommentCase>
{
};

// The same line, widened to UTF-16, must give the same answer, so the narrow and wide forms of
// commentTime agree.
TEST_P(CommentTimeTest, OnlyATimeCommentGivesATime)
{
    const auto &c = GetParam();
    const auto time = commentTime(c.line);
    EXPECT_EQ(time ? std::optional(time->ms) : std::nullopt, c.ms);
    // Widening one char per code unit is exact here because every test line is ASCII.
    const std::u16string wide(c.line.begin(), c.line.end());
    const auto wideTime = commentTime(wide);
    EXPECT_EQ(wideTime ? std::optional(wideTime->ms) : std::nullopt, c.ms);
}

// Only a line that starts with exactly "# ", then a date, a time and UTC as a whole word, gives a
// time. A time later in the line, "UTCX", a missing UTC, an impossible date, a missing space after
// # or a space before it all give none. ".4" reads as 400 ms.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommentTimeTest,
    testing::Values(CommentCase{"# 2017-06-03 09:12:00 UTC tone 801 Hz 25 WPM confidence 1.00",
                                June3rd2017At0912},
                    CommentCase{"# 2017-06-03 09:12:00.4 UTC", June3rd2017At0912 + 400},
                    CommentCase{"# 2017-06-03 09:12:00.400 UTC\ttone", June3rd2017At0912 + 400},
                    CommentCase{"# 00:00:23.4 tone 1016 Hz 20 WPM confidence 1.00", std::nullopt},
                    CommentCase{
                        "# ? ON01TR 00 A0 ?? 28 14 6E 70 78  (2017-06-03 09:12:00 UTC, confidence "
                        "0.40)",
                        std::nullopt},
                    CommentCase{"# heard: CQ DE ON4ABC  (2017-06-03 09:12:00 UTC)", std::nullopt},
                    CommentCase{"# 2017-06-03 09:12:00 UTCX", std::nullopt},
                    CommentCase{"# 2017-06-03 09:12:00", std::nullopt},
                    CommentCase{"# 2017-02-30 09:12:00 UTC", std::nullopt},
                    CommentCase{"#2017-06-03 09:12:00 UTC", std::nullopt},
                    CommentCase{" # 2017-06-03 09:12:00 UTC", std::nullopt}));

// Each written form is read back to the same time. later adds 0.0125 s to 23.400 and writes
// 23.413. The range written runs from 0 ms to the last millisecond of 9999.
TEST(UtcTimeText, WritesWhatIsReadBack)
{
    const UtcTime time{June3rd2017At0912 + 23'400};
    EXPECT_EQ(isoText(time), "2017-06-03T09:12:23.400Z");
    EXPECT_EQ(commentTimeText(time), "2017-06-03 09:12:23.400 UTC");
    EXPECT_EQ(commentTime("# " + commentTimeText(time) + " tone 1000 Hz"), time);
    EXPECT_EQ(isoText(later(time, 0.0125)), "2017-06-03T09:12:23.413Z");
    std::string problem;
    EXPECT_EQ(parseStartTime(isoText(time), problem), time);
    EXPECT_EQ(isoText(UtcTime{0}), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(isoText(UtcTime{253'402'300'799'999}), "9999-12-31T23:59:59.999Z");
}

// A time comment gives its time to the line right after it, and to no other.
TEST(FrameTimes, ATimeCommentTimesTheBeaconLineRightAfterIt)
{
    // The first comment times frame 1. Frame 2 follows a beacon line, not a comment. The
    // 09:12:30.500 comment is cut off from frame 3 by an empty line. The 09:13:00 comment has a
    // doubtful-line comment between it and frame 4. The 09:14:00 comment times frame 5, a
    // lowercase line without spaces, at 120,000 ms after the first.
    const std::string text = "# 2017-06-03 09:12:00 UTC tone 800 Hz\r\n"
                             "ON01TR 00 A0 7F 28 14 6E 70 78\r\n"
                             "ON01TR 00 A0 7F 28 14 6E 70 78\r\n"
                             "# 2017-06-03 09:12:30.500 UTC\r\n"
                             "\r\n"
                             "ON02TR 00 A0 7F 28 14 6E 70 78\r\n"
                             "# 2017-06-03 09:13:00 UTC\r\n"
                             "# ? ON01TR 00 A0 ?? 28 14 6E 70 78  (confidence 0.40)\r\n"
                             "ON02TR 00 A0 7F 28 14 6E 70 78\r\n"
                             "# 2017-06-03 09:14:00 UTC\r\n"
                             "on02tr00a07f28146e7078";
    FrameStore store;
    decodeBeaconText(text, store);
    // Five frames: the "# ?" comment line is not counted as a frame, and frames are numbered from
    // 1.
    ASSERT_EQ(store.count(), 5);
    EXPECT_EQ(store.frame(1).utc, UtcTime{June3rd2017At0912});
    EXPECT_EQ(store.frame(2).utc, std::nullopt);
    EXPECT_EQ(store.frame(3).utc, std::nullopt);
    EXPECT_EQ(store.frame(4).utc, std::nullopt);
    EXPECT_EQ(store.frame(5).utc, UtcTime{June3rd2017At0912 + 120'000});
}

} // namespace
} // namespace corvessa
