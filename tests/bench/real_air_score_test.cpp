#include "bench/real_air/transcript_reading.h"
#include "bench/real_air/truth_file.h"
#include "bench/real_air/window_score.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace {

struct DistanceRow
{
    const char *heard;
    const char *truth;
    std::size_t distance;
};

class EditDistance : public testing::TestWithParam<DistanceRow>
{
};

TEST_P(EditDistance, CountsEditsWithUnknownTruthCharacters)
{
    const auto &row = GetParam();
    EXPECT_EQ(realair::editDistance(row.heard, row.truth), row.distance)
        << "heard " << row.heard << ", truth " << row.truth;
}

INSTANTIATE_TEST_SUITE_P(Rows, EditDistance,
                         testing::Values(DistanceRow{"ABC", "ABC", 0}, DistanceRow{"AXC", "A?C", 0},
                                         // '?' stands for one character, not for none or two
                                         DistanceRow{"AC", "A?C", 1}, DistanceRow{"ABXC", "A?C", 1},
                                         // only the truth's '?' is a wildcard
                                         DistanceRow{"A?C", "ABC", 1}, DistanceRow{"", "ABC", 3},
                                         DistanceRow{"ABC", "", 3},
                                         DistanceRow{"KITTEN", "SITTING", 3},
                                         DistanceRow{"HIDEKD4YDD", "?IDEKD4YDDBEACON", 6}));

// A text copy as the batch tool writes it, with the times of its lines.
constexpr const char *Copy = "# rec.wav\n"
                             "# heard: hi de  (00:00:08.9)\n"
                             "# heard: KD4  (00:00:09.0, 1258 Hz, 15 WPM)\n"
                             "# 00:00:12.5 tone 1000 Hz 20 WPM confidence 1.00\n"
                             "ON01TR 00 A0 7F 28 14 6E 70 78\n"
                             "# heard: YDD  (00:00:11.0)\n"
                             "# ? ON01TR 00 A0 ?? 28 14 6E 70 78  (00:00:15.0, confidence 0.40)\n"
                             "# heard: BEA(CON  (00:00:20.0)\n"
                             "# heard: EM84  (00:01:00.1)\n";

TEST(TranscriptReading, TakesEachLineWithItsTime)
{
    const realair::Transcript transcript = realair::readTranscript(Copy, "rec.wav");
    EXPECT_TRUE(transcript.sound);
    ASSERT_EQ(transcript.beacons.size(), 1U);
    EXPECT_DOUBLE_EQ(transcript.beacons[0].timeS, 12.5);
    EXPECT_EQ(transcript.doubtful, 1);
    ASSERT_EQ(transcript.texts.size(), 5U);
    EXPECT_EQ(transcript.texts[3].text, "BEA(CON");
    EXPECT_DOUBLE_EQ(transcript.texts[1].timeS, 9.0);
    EXPECT_DOUBLE_EQ(transcript.texts[4].timeS, 60.1);
    // the speed of a line, where its figures give it
    EXPECT_DOUBLE_EQ(transcript.texts[1].wpm, 15);
    EXPECT_DOUBLE_EQ(transcript.beacons[0].wpm, 20);
    EXPECT_DOUBLE_EQ(transcript.texts[0].wpm, 0);
    // A copy that does not name the file first was not decoded from its sound.
    EXPECT_FALSE(realair::readTranscript(Copy, "other.wav").sound);
    EXPECT_FALSE(realair::readTranscript("ON01TR 00 A0 7F 28 14 6E 70 78\n", "rec.wav").sound);
}

struct WindowRow
{
    double startS;
    double endS;
    const char *text;
};

class WindowText : public testing::TestWithParam<WindowRow>
{
};

TEST_P(WindowText, TakesTheCharactersKeyedInTheWindowInTheirOrder)
{
    const auto &row = GetParam();
    realair::TruthWindow window;
    window.startS = row.startS;
    window.endS = row.endS;
    EXPECT_EQ(realair::windowText(realair::readTranscript(Copy, "rec.wav"), window), row.text)
        << row.startS << " to " << row.endS;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowText,
    testing::Values(
        // A character may start up to a second early; lines come in the order of their times.
        // The beacon line at 12.5 s, 20 WPM, keys its 'A' at 20.42 s: a window ending at 20 s
        // takes what came before it, one starting at 21.1 s the rest. Lines without a speed
        // count whole by their start (BEA(CON at 20 s).
        WindowRow{10, 20, "KD4YDDON01TR00BEA(CON"}, WindowRow{9.9, 20, "HIDEKD4YDDON01TR00BEA(CON"},
        WindowRow{10, 19.9, "KD4YDDON01TR00"}, WindowRow{21.1, 1e9, "A07F28146E7078EM84"},
        // a line begun before the window gives the characters keyed in it: its '0' at 13.82 s
        // falls before 14 s, its '1' at 15.14 s does not
        WindowRow{15, 20, "1TR00BEA(CON"}, WindowRow{200, 300, ""}));

TEST(TruthFile, ReadsRowsAndNamesABadOne)
{
    std::istringstream good("# file\tstart\n"
                            "a.wav\t0\t-\t600\t800\t43\tTU?EE DE LZ1ZJ\n"
                            "b.mp3\t6.5\t52\t720\t1100\t100\tTHIS IS\r\n");
    std::vector<realair::TruthWindow> windows;
    std::string error;
    ASSERT_TRUE(realair::readTruth(good, windows, error)) << error;
    ASSERT_EQ(windows.size(), 2U);
    EXPECT_TRUE(std::isinf(windows[0].endS));
    EXPECT_DOUBLE_EQ(windows[0].toneHz(), 700);
    EXPECT_NEAR(windows[0].wpm(), 27.9, 0.05);
    EXPECT_DOUBLE_EQ(windows[1].endS, 52);
    EXPECT_EQ(windows[1].text, "THIS IS");

    std::istringstream bad("a.wav\t0\t-\t600\t800\t43\tTEXT\n"
                           "b.wav\t0\t10\t600\t800\tTEXT\n");
    EXPECT_FALSE(realair::readTruth(bad, windows, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

} // namespace
