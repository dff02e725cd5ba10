#include "cli/progress_bar.h"
#include "tests/cli/decode_tool_fixture.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class AudioDecodeTest : public DecodeToolTest
{
protected:
    // Writes generated beacon audio into the test folder; returns the lines sent.
    std::vector<siggen::TruthLine> writeSound(const std::string &name, siggen::Options options,
                                              double keepShare = 1) const
    {
        const siggen::Signal signal = siggen::generate(options);
        const std::string path = (m_folder / name).string();
        {
            siggen::SoundFileWriter writer(path, siggen::SoundFileWriter::formatFor(path),
                                           siggen::SampleType::Int16, signal.sampleRate);
            EXPECT_TRUE(writer.write(signal.samples)) << writer.error();
        }
        if (keepShare < 1)
            fs::resize_file(path, static_cast<std::uintmax_t>(
                                      static_cast<double>(fs::file_size(path)) * keepShare));
        return signal.truth;
    }
};

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        out.push_back(line);
    return out;
}

// Beacon lines of a transcript (the lines that are not comments).
std::vector<std::string> beaconLines(const std::string &transcript)
{
    std::vector<std::string> out;
    for (const auto &line : lines(transcript))
        if (!line.starts_with('#'))
            out.push_back(line);
    return out;
}

std::vector<std::string> texts(const std::vector<siggen::TruthLine> &truth)
{
    std::vector<std::string> out;
    for (const auto &line : truth)
        out.push_back(line.text);
    return out;
}

siggen::Options comfortable(unsigned long long seed)
{
    siggen::Options options;
    options.seed = seed;
    options.snrDb = 10;
    options.wpm = 22;
    options.lineCount = 2;
    options.sampleRate = 8000;
    return options;
}

struct SoundCase
{
    const char *name;
    const char *file;
    double sampleRate;
    double toneHz;
    double wpm;
};

class SoundFormatTest : public AudioDecodeTest, public testing::WithParamInterface<SoundCase>
{
};

TEST_P(SoundFormatTest, DecodesTheLinesSent)
{
    const auto &param = GetParam();
    siggen::Options options = comfortable(3);
    options.sampleRate = param.sampleRate;
    options.toneHz = param.toneHz;
    options.wpm = param.wpm;
    const auto truth = writeSound(param.file, options);
    const auto result = run(std::string("--transcript ") + param.file);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(beaconLines(result.out), texts(truth)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Files, SoundFormatTest,
                         testing::Values(SoundCase{"Wav", "pass.wav", 8000, 800, 22},
                                         SoundCase{"Flac", "pass.flac", 22050, 1500, 16},
                                         SoundCase{"Mp3", "pass.mp3", 44100, 600, 28}),
                         [](const auto &row) { return std::string(row.param.name); });

// As a SatNOGS observation comes: Ogg Vorbis, 48 kHz mono, the tone near 1 kHz and drifting a
// little; each line after "DE ON01TR", lines separated by BT. Every beacon line follows a comment
// with its time, tone, speed and confidence.
TEST_F(AudioDecodeTest, TranscriptOfAnOggPass)
{
    siggen::Options options = comfortable(8);
    options.sampleRate = 48000;
    options.toneHz = 1012;
    options.driftHalfSpanHz = 20;
    options.lineCount = 3;
    options.layout.separator = siggen::Separator::Break;
    options.layout.prefix = "DE ON01TR";
    const auto truth = writeSound("pass.ogg", options);
    const auto result = run("--transcript pass.ogg");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(beaconLines(result.out), texts(truth)) << result.out;

    const auto all = lines(result.out);
    std::size_t next = 0;
    for (std::size_t i = 1; i < all.size() && next < truth.size(); ++i) {
        if (all[i] != truth[next].text)
            continue;
        double h = 0, m = 0, s = 0, tone = 0, wpm = 0, confidence = 0;
        ASSERT_EQ(std::sscanf(all[i - 1].c_str(),
                              "# %lf:%lf:%lf tone %lf Hz %lf WPM confidence %lf", &h, &m, &s, &tone,
                              &wpm, &confidence),
                  6)
            << all[i - 1];
        EXPECT_NEAR(h * 3600 + m * 60 + s, truth[next].startS, 1.0) << all[i - 1];
        EXPECT_NEAR(tone, truth[next].toneHz, 15) << all[i - 1];
        EXPECT_NEAR(wpm, options.wpm, 3) << all[i - 1];
        EXPECT_GT(confidence, 0.5) << all[i - 1];
        EXPECT_LE(confidence, 1.0) << all[i - 1];
        ++next;
    }
    EXPECT_EQ(next, truth.size());
}

// A transcript read back as text gives the frames the sound gives.
TEST_F(AudioDecodeTest, TranscriptDecodesToTheSameFrames)
{
    siggen::Options options = comfortable(21);
    options.lineCount = 3;
    writeSound("pass.wav", options);
    const auto transcript = run("--transcript pass.wav");
    ASSERT_EQ(transcript.status, 0) << transcript.err;
    write("pass.txt", transcript.out);
    const auto fromSound = run("pass.wav");
    const auto fromText = run("pass.txt");
    EXPECT_EQ(fromText.status, 0);
    EXPECT_EQ(fromText.out, fromSound.out);
    EXPECT_EQ(lines(fromSound.out).size(), 4u) << fromSound.out; // header and three frames
}

// Hints far from the keying say so on standard error, and the run still succeeds; hints that
// fit say nothing.
TEST_F(AudioDecodeTest, HintsNothingKeysNearAreNamed)
{
    siggen::Options options = comfortable(9);
    options.toneHz = 900;
    options.wpm = 30;
    options.lineCount = 2;
    const auto truth = writeSound("pass.wav", options);
    struct HintCase
    {
        const char *arguments;
        const char *said; // nullptr: nothing is said
    };
    for (const auto &hint :
         {HintCase{"--tone 2600", "nothing keyed near the tone hinted (2600 Hz)"},
          HintCase{"--wpm 12", "nothing keyed near the speed hinted (12 WPM)"},
          HintCase{"--tone 2600 --wpm 12",
                   "nothing keyed near the tone hinted (2600 Hz) or the speed hinted (12 WPM)"},
          HintCase{"--tone 905 --wpm 30", nullptr}}) {
        const auto result = run(std::string(hint.arguments) + " pass.wav");
        EXPECT_EQ(result.status, 0) << hint.arguments << "\n" << result.err;
        if (hint.said)
            EXPECT_NE(result.err.find(std::string("pass.wav: ") + hint.said), std::string::npos)
                << hint.arguments << "\n"
                << result.err;
        else
            EXPECT_EQ(result.err.find("nothing keyed"), std::string::npos) << result.err;
    }
}

// Text and sound on one command line: frames numbered across both, in argument order; JSON
// gives time and confidence only for frames from sound.
TEST_F(AudioDecodeTest, TextAndSoundMixed)
{
    write("before.log", "ON02TR 01 02 03 04 05 06 07 08\nON01TR 02");
    write("after.log", "ON01TR 00 A0 7F 28 14 6E 70 78\n");
    siggen::Options options = comfortable(5);
    const auto truth = writeSound("pass.flac", options);
    const auto result = run("--json before.log pass.flac after.log");
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<nlohmann::json> frames;
    for (const auto &line : lines(result.out))
        frames.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(frames.size(), 2 + truth.size()) << result.out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i]["frame"], i + 1);
        const bool fromSound = i >= 1 && i <= truth.size();
        EXPECT_EQ(frames[i].contains("time_s"), fromSound) << frames[i];
        EXPECT_EQ(frames[i].contains("confidence"), fromSound) << frames[i];
    }
    EXPECT_EQ(frames.front()["identifier"], "ON02TR");
    EXPECT_EQ(frames.back()["bat_voltage_v"], 11.0);
    EXPECT_NEAR(frames[1]["time_s"].get<double>(), truth[0].startS, 1.0);
}

// The progress bar appears on a terminal, for files longer than a minute, and nowhere else.
TEST_F(AudioDecodeTest, ProgressBarOnlyOnATerminalForLongFiles)
{
    siggen::Options options;
    options.content = siggen::Content::Noise;
    options.sampleRate = 8000;
    for (const double seconds : {70.0, 50.0}) {
        options.durationS = seconds;
        writeSound(seconds > 60 ? "long.wav" : "short.wav", options);
    }
    // script(1) gives the tool a terminal for its standard streams.
    const auto onTerminal = [this](const std::string &file) {
        return runShell("script -qec \"TOOL --transcript " + file +
                        " >/dev/null\" /dev/null >stdout 2>stderr");
    };
    EXPECT_NE(onTerminal("long.wav").out.find("100 %"), std::string::npos);
    EXPECT_EQ(onTerminal("short.wav").out.find('%'), std::string::npos);
    const auto toFile = run("--transcript long.wav");
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.err, "");
}

struct FaultCase
{
    const char *name;
    const char *arguments;
    int status;
    const char *message;
};

class AudioFaultTest : public AudioDecodeTest, public testing::WithParamInterface<FaultCase>
{
};

// A sound file that fails part way still gives the frames heard before the fault; text files
// that only look like sound by name are read as text.
TEST_P(AudioFaultTest, ReportsTheFileAndKeepsWhatCameBefore)
{
    siggen::Options options = comfortable(13);
    options.lineCount = 4;
    const auto truth = writeSound("cut.wav", options, 0.6);
    siggen::Options low = comfortable(1);
    low.sampleRate = 4000;
    low.lineCount = 1;
    low.toneHz = 700;
    writeSound("low.wav", low);
    write("log.wav", "ON01TR 00 A0 7F 28 14 6E 70 78\n");
    write("empty.wav", "");

    const auto &param = GetParam();
    const auto result = run(std::string("--transcript ") + param.arguments);
    EXPECT_EQ(result.status, param.status);
    EXPECT_NE(result.err.find(param.message), std::string::npos) << result.err;
    if (std::string(param.name) == "Truncated") {
        // The first two lines lie wholly in the first 60 % of the file.
        const auto heard = beaconLines(result.out);
        ASSERT_GE(heard.size(), 2u) << result.out;
        EXPECT_EQ(heard[0], truth[0].text);
        EXPECT_EQ(heard[1], truth[1].text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AudioFaultTest,
    testing::Values(FaultCase{"Truncated", "cut.wav", 1, "cut.wav: truncated"},
                    FaultCase{"RateTooLow", "low.wav log.wav", 1, "low.wav: sample rate 4000 Hz"},
                    FaultCase{"TextNamedWav", "log.wav", 0, ""},
                    FaultCase{"EmptyFileIsEmptyText", "empty.wav", 0, ""},
                    FaultCase{"BadSpeed", "--wpm 60 cut.wav", 2, "10 to 35 words per minute"},
                    FaultCase{"BadTone", "--tone 50x cut.wav", 2, "150 to 3500 Hz"}),
    [](const auto &row) { return std::string(row.param.name); });

// A file name cannot add a line to the text copy or reach the terminal raw: line ends (LF, CR,
// U+2028, U+2029) and control characters in it are escaped in the header and in messages.
struct NameCase
{
    const char *name;
    const char *separator; // put on both sides of a beacon line inside the file name
};

std::ostream &operator<<(std::ostream &out, const NameCase &row)
{
    return out << row.name;
}

class FileNameTest : public AudioDecodeTest, public testing::WithParamInterface<NameCase>
{
};

TEST_P(FileNameTest, NameAddsNoLine)
{
    const std::string separator = GetParam().separator;
    const std::string name =
        "pass" + separator + "ON01TR 11 22 33 44 55 66 77 88" + separator + ".wav";
    const auto truth = writeSound(name, comfortable(4));
    write("names", name + '\n');
    // The name goes through a file: the shell would not keep every byte of it.
    const auto result = runShell("TOOL --transcript \"$(cat names)\" >stdout 2>stderr");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(beaconLines(result.out), texts(truth)) << result.out;
    const std::string header = lines(result.out).front();
    EXPECT_TRUE(header.starts_with("# pass") && header.ends_with(".wav")) << header;
    EXPECT_EQ(header.find(separator), std::string::npos) << header;

    const auto missing = runShell("TOOL \"$(cat names)x\" >stdout 2>stderr");
    EXPECT_EQ(missing.status, 1);
    ASSERT_TRUE(missing.err.ends_with(".wavx: No such file or directory\n")) << missing.err;
    EXPECT_EQ(missing.err.substr(0, missing.err.size() - 1).find(separator), std::string::npos)
        << missing.err;
}

INSTANTIATE_TEST_SUITE_P(Separators, FileNameTest,
                         testing::Values(NameCase{"LineFeed", "\n"},
                                         NameCase{"CarriageReturn", "\r"},
                                         NameCase{"LineSeparator", "\u2028"},
                                         NameCase{"ParagraphSeparator", "\u2029"},
                                         NameCase{"Escape", "\x1b[2J"}),
                         [](const auto &row) { return std::string(row.param.name); });

// Stopped by a signal, the tool keeps what it decided, which a pipe has had as each line was
// decided, and exits with 128 + the signal's number.
struct StopCase
{
    const char *name;
    int signal;
    int status;
};

std::ostream &operator<<(std::ostream &out, const StopCase &row)
{
    return out << row.name;
}

class StopSignalTest : public AudioDecodeTest, public testing::WithParamInterface<StopCase>
{
};

TEST_P(StopSignalTest, KeepsWhatWasWritten)
{
    siggen::Options options = comfortable(9);
    options.lineCount = 80; // half an hour: seconds of decoding
    options.snrDb = 20;
    const auto truth = writeSound("long.wav", options);

    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        const std::string path = (m_folder / "long.wav").string();
        ::execl(DECODE_TOOL, DECODE_TOOL, "--transcript", path.c_str(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    // The first beacon line is read through the pipe while the tool still decodes.
    std::string received;
    char buffer[4096];
    pollfd ready{output[0], POLLIN, 0};
    while (beaconLines(received).empty() && ::poll(&ready, 1, 30000) > 0) {
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_FALSE(beaconLines(received).empty()) << "nothing arrived while decoding";
    ::kill(child, GetParam().signal);
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), GetParam().status);
    const auto heard = beaconLines(received);
    ASSERT_FALSE(heard.empty());
    EXPECT_LT(heard.size(), truth.size()) << "stopped only at the end";
    for (std::size_t i = 0; i < heard.size(); ++i)
        EXPECT_EQ(heard[i], truth[i].text);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         testing::Values(StopCase{"Interrupt", SIGINT, 130},
                                         StopCase{"Terminate", SIGTERM, 143}),
                         [](const auto &row) { return std::string(row.param.name); });

// A file whose length is unknown shows the time decoded; the line always fits the terminal.
struct ProgressCase
{
    const char *name;
    std::string file;
    double share;
    int columns;
    const char *shows;
};

std::ostream &operator<<(std::ostream &out, const ProgressCase &row)
{
    return out << row.name;
}

class ProgressLineTest : public testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressLineTest, FitsAndTells)
{
    const auto &row = GetParam();
    const std::string line = corvessa::ProgressBar::line(
        row.file, {row.share, 4000.5, row.share < 0 ? 0.0 : 8000.0}, row.columns);
    std::size_t width = 0;
    for (const char c : line)
        width += (c & 0xC0) != 0x80;
    EXPECT_LT(width, static_cast<std::size_t>(row.columns)) << line;
    EXPECT_NE(line.find(row.shows), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

const std::string LongName = "/home/op/recordings/2026/december/" + std::string(60, 'x') + ".ogg";

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineTest,
    testing::Values(ProgressCase{"KnownShort", "pass.ogg", 0.5, 80, "pass.ogg ["},
                    ProgressCase{"KnownLong80", LongName, 0.5, 80, "x.ogg ["},
                    ProgressCase{"KnownLong40", LongName, 0.42, 40, " 42 %"},
                    ProgressCase{"Narrow", LongName, 0.42, 20, "%"},
                    ProgressCase{"Unknown", "pass.wav", -1, 80, "pass.wav 01:06:40 decoded"},
                    ProgressCase{"UnknownLong", LongName, -1, 50, "01:06:40 decoded"},
                    ProgressCase{"EscapeInName", "a\x1b[2Jb.wav", -1, 80, "a\\x1B[2Jb.wav"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace

namespace {

// What the bar draws over a whole file: a file of unknown length gets the time decoded once
// past a minute; a short file of known length gets nothing; the line is erased at the end.
std::string drawn(const std::vector<corvessa::SoundProgress> &steps)
{
    std::FILE *out = std::tmpfile();
    {
        corvessa::ProgressBar bar(out, "pass.wav", 80);
        for (const auto &step : steps)
            bar.show(step);
    }
    std::rewind(out);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    return text;
}

TEST(ProgressBarTest, ShowsWhatIsKnown)
{
    const std::string unknown = drawn({{-1, 30, 0}, {-1, 75, 0}});
    EXPECT_NE(unknown.find("pass.wav 00:01:15 decoded"), std::string::npos) << unknown;
    EXPECT_EQ(drawn({{-1, 30, 0}}), "");
    EXPECT_EQ(drawn({{0.5, 15, 30}, {1, 30, 30}}), "");
    const std::string known = drawn({{0.5, 60, 120}, {1, 120, 120}});
    EXPECT_NE(known.find("100 %"), std::string::npos) << known;
    EXPECT_EQ(known.back(), '\r') << known;
}

} // namespace

namespace {

// How a file is spoilt before the tool reads it.
enum class Spoil
{
    BadSamples,    // a float WAV with one NaN, one infinity and one 1e30 among its samples
    StreamedSizes, // a WAV written to a pipe: its sizes 0xFFFFFFFF
    ZerosBefore,   // an MP3 with 417 zero bytes before its first frame
};

struct SpoiltCase
{
    const char *name;
    const char *file;
    Spoil spoil;
    const char *message; // part of standard error; empty: nothing there
};

class SpoiltFileTest : public DecodeToolTest, public testing::WithParamInterface<SpoiltCase>
{
};

// Files as recorders, pipes and faults leave them give every line, exit 0, and say what was
// odd only where something was lost.
TEST_P(SpoiltFileTest, GivesEveryLine)
{
    const auto &param = GetParam();
    siggen::Options options = comfortable(21);
    siggen::Signal signal = siggen::generate(options);
    const auto path = m_folder / param.file;
    if (param.spoil == Spoil::BadSamples) {
        // Between the lines, where only noise is lost.
        const auto gap = static_cast<std::size_t>(signal.truth[0].endS * signal.sampleRate) + 800;
        signal.samples[gap] = std::numeric_limits<float>::quiet_NaN();
        signal.samples[gap + 10] = std::numeric_limits<float>::infinity();
        signal.samples[gap + 20] = 1e30F;
    }
    {
        siggen::SoundFileWriter writer(path.string(), siggen::SoundFileWriter::formatFor(path),
                                       siggen::SampleType::Float, signal.sampleRate);
        ASSERT_TRUE(writer.write(signal.samples)) << writer.error();
    }
    std::string bytes = readFile(path);
    if (param.spoil == Spoil::StreamedSizes) {
        for (const std::size_t at : {std::size_t{4}, bytes.find("data") + 4})
            bytes.replace(at, 4, "\xFF\xFF\xFF\xFF");
    }
    if (param.spoil == Spoil::ZerosBefore)
        bytes.insert(0, std::string(417, '\0'));
    write(param.file, bytes);

    const auto result = run(std::string("--transcript ") + param.file);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(beaconLines(result.out), texts(signal.truth)) << result.out;
    if (std::string(param.message).empty())
        EXPECT_EQ(result.err, "");
    else
        EXPECT_NE(result.err.find(param.message), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpoiltFileTest,
    testing::Values(SpoiltCase{"BadSamples", "bad.wav", Spoil::BadSamples,
                               "bad.wav: 3 samples were not a number"},
                    SpoiltCase{"StreamedSizes", "pipe.wav", Spoil::StreamedSizes, ""},
                    SpoiltCase{"ZerosBefore", "zeros.mp3", Spoil::ZerosBefore, ""}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
