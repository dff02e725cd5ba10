#include "audio/audio_format.h"
#include "audio/audio_reader.h"
#include "audio/read_ahead.h"
#include "tests/support/tone_dft.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sndfile.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace audio {
namespace {

namespace fs = std::filesystem;

// A folder of its own per test, removed afterwards.
class TempFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto *test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("corvessa_audio_") + test->test_suite_name() + "_" + test->name();
        for (char &c : name)
            if (c == '/')
                c = '_';
        m_folder = fs::temp_directory_path() / name;
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path file(const std::string &name) const { return m_folder / name; }

    fs::path m_folder;
};

// Writes `channels` channels: the signal in the first, silence in the others.
void writeFile(const fs::path &path, const std::vector<float> &mono, int rate, int channels,
               int format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto width = static_cast<std::size_t>(channels);
    std::vector<float> frames(4096 * width);
    for (std::size_t at = 0; at < mono.size(); at += 4096) {
        const std::size_t count = std::min<std::size_t>(4096, mono.size() - at);
        std::fill(frames.begin(), frames.end(), 0.0F);
        for (std::size_t i = 0; i < count; ++i)
            frames[i * width] = mono[at + i];
        sf_writef_float(file, frames.data(), static_cast<sf_count_t>(count));
    }
    sf_close(file);
}

struct ReadAll
{
    std::vector<float> samples;
    std::string error;
    double rate = 0;
    double duration = 0;
    bool progressRose = true;
    double lastProgress = 0;
};

// Everything the file gives, read directly or through a ReadAhead of the given depth.
ReadAll readAll(const fs::path &path, std::size_t aheadDepth = 0)
{
    AudioReader reader(path.string());
    ReadAll result;
    result.rate = reader.sampleRate();
    result.duration = reader.durationS();
    std::optional<ReadAhead> ahead;
    if (aheadDepth > 0)
        ahead.emplace(reader, aheadDepth);
    std::vector<float> block;
    while (ahead ? ahead->read(block) : reader.read(block, 4096)) {
        result.samples.insert(result.samples.end(), block.begin(), block.end());
        const double progress = ahead ? ahead->progress() : reader.progress();
        result.progressRose = result.progressRose && progress >= result.lastProgress;
        result.lastProgress = progress;
    }
    result.error = reader.error();
    return result;
}

// Amplitude of the tone at `hz` over key-down spans of the truth's first line.
double toneAmplitude(const std::vector<float> &samples, double rate, double hz, double fromS,
                     double toS)
{
    return corvessa::test::toneAmplitude(samples, hz, rate, static_cast<std::size_t>(fromS * rate),
                                         static_cast<std::size_t>(toS * rate));
}

struct FormatCase
{
    const char *name;
    const char *file;
    int rate;
    int channels;
    int format;
};

class AudioFormatTest : public TempFolder, public testing::WithParamInterface<FormatCase>
{
};

// Every supported kind of file reads as one mono stream at the file's rate that keeps the tone's
// level (mixed down by the channel count) and the file's length.
TEST_P(AudioFormatTest, ReadsAsMonoAtTheFilesRate)
{
    const auto &param = GetParam();
    siggen::Options options;
    options.sampleRate = param.rate;
    options.noise = false;
    options.amplitude = 0.5;
    options.lines = {"TTTTT"}; // long key-down spans
    options.content = siggen::Content::Traffic;
    options.wpm = 10;
    const siggen::Signal signal = siggen::generate(options);
    const fs::path path = file(param.file);
    writeFile(path, signal.samples, param.rate, param.channels, param.format);

    const ReadAll read = readAll(path);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.rate, param.rate);
    const double seconds = static_cast<double>(signal.samples.size()) / param.rate;
    EXPECT_NEAR(read.duration, seconds, 0.01 * seconds);
    EXPECT_NEAR(static_cast<double>(read.samples.size()) / read.rate, seconds, 0.01 * seconds);
    EXPECT_TRUE(read.progressRose);
    EXPECT_DOUBLE_EQ(read.lastProgress, 1.0);

    // The first dash (3.6 s into the traffic: lead-in 1 s), its middle 0.2 s.
    const auto &truth = signal.truth.at(0);
    const double amplitude = toneAmplitude(read.samples, read.rate, options.toneHz,
                                           truth.startS + 0.1, truth.startS + 0.3);
    EXPECT_NEAR(20 * std::log10(amplitude * param.channels / 0.5), 0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AudioFormatTest,
    testing::Values(
        FormatCase{"Wav16", "a.wav", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{"WavFloatStereo", "a.wav", 22050, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        FormatCase{"Wav8k", "a.wav", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        FormatCase{"Wav24Quad", "a.wav", 44100, 4, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        FormatCase{"Flac", "a.flac", 16000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        FormatCase{"OggVorbis", "a.ogg", 48000, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        FormatCase{"Mp3Stereo", "a.mp3", 44100, 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        FormatCase{"Wav96k", "a.wav", 96000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{"Flac88k", "a.flac", 88200, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        FormatCase{"Wav192k", "a.wav", 192000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        FormatCase{"NamedAsText", "pass.txt", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16}),
    [](const auto &row) { return std::string(row.param.name); });

struct FaultCase
{
    const char *name;
    const char *file;
    int format;        // 0: the bytes below instead of a sound file; -1: no file
    std::string bytes; // contents when format is 0
    double keepShare;  // share of the file kept (< 1: cut short)
    int rate;
    std::size_t samples; // samples in the sound file
    const char *message; // part of the expected error
    double deliveredS;   // at least this much sound still comes out before the error
};

class AudioFaultTest : public TempFolder, public testing::WithParamInterface<FaultCase>
{
};

TEST_P(AudioFaultTest, NamesTheFileAndWhatIsWrong)
{
    const auto &param = GetParam();
    const fs::path path = file(param.file);
    if (param.format == 0) {
        std::ofstream(path, std::ios::binary) << param.bytes;
    } else if (param.format > 0) {
        siggen::Options options;
        options.sampleRate = param.rate;
        options.content = siggen::Content::Noise;
        options.durationS = static_cast<double>(param.samples) / param.rate;
        writeFile(path, siggen::generate(options).samples, param.rate, 1, param.format);
        if (param.keepShare < 1)
            fs::resize_file(path, static_cast<std::uintmax_t>(
                                      static_cast<double>(fs::file_size(path)) * param.keepShare));
    }
    const ReadAll read = readAll(path);
    EXPECT_NE(read.error.find(path.string() + ": "), std::string::npos) << read.error;
    EXPECT_NE(read.error.find(param.message), std::string::npos) << read.error;
    if (param.deliveredS > 0)
        EXPECT_GE(static_cast<double>(read.samples.size()) / read.rate, param.deliveredS);
    else
        EXPECT_TRUE(read.samples.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AudioFaultTest,
    testing::Values(FaultCase{"TextLogNamedWav", "log.wav", 0, "ON01TR 00 A0 7F 28 14 6E 70 78\n",
                              1, 0, 0, "not a sound file", 0},
                    FaultCase{"EmptyFile", "empty.wav", 0, "", 1, 0, 0, "empty", 0},
                    FaultCase{"Missing", "missing.wav", -1, "", 1, 0, 0, "", 0},
                    FaultCase{"NoSamples", "none.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "", 1,
                              8000, 0, "no samples", 0},
                    FaultCase{"OneSample", "one.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "", 1, 8000,
                              1, "single sample", 0},
                    FaultCase{"RateTooLow", "low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "", 1,
                              4000, 4000, "below 8000 Hz", 0},
                    FaultCase{"RateTooHigh", "high.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "", 1,
                              1000000, 10000, "above 768000 Hz", 0},
                    FaultCase{"TruncatedWav", "cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "", 0.5,
                              8000, 80000, "truncated", 4.9},
                    FaultCase{"TruncatedFlac", "cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "",
                              0.5, 8000, 80000, "after", 3},
                    FaultCase{"TruncatedOgg", "cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "", 0.5,
                              8000, 80000, "truncated", 3},
                    FaultCase{"TruncatedMp3", "cut.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                              "", 0.5, 8000, 80000, "truncated", 3}),
    [](const auto &row) { return std::string(row.param.name); });

std::string readBytes(const fs::path &path)
{
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeBytes(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void putLittle32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Ogg's page checksum: CRC-32, polynomial 0x04C11DB7, no reflection, over the page with the
// checksum field zero.
std::uint32_t oggCrc(std::string_view page)
{
    std::uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ 0x04C11DB7U : crc << 1;
    }
    return crc;
}

// Where each Ogg page starts.
std::vector<std::size_t> oggPages(const std::string &bytes)
{
    std::vector<std::size_t> pages;
    for (std::size_t at = 0; at + 27 <= bytes.size();) {
        pages.push_back(at);
        const auto segments = static_cast<unsigned char>(bytes[at + 26]);
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(bytes[at + 27 + i]);
        at += 27 + segments + body;
    }
    return pages;
}

// The edits that make a well-formed file odd, as recorders and the world leave them.
enum class Edit
{
    None,
    WavSizesZero,      // a recorder killed before it wrote its sizes
    WavSizesAllOnes,   // written to a pipe
    WavSizesSox,       // sox writing to a pipe
    WavDataSizeZero,   // only the data chunk's size left at zero
    OggWithoutEos,     // the last page whole, its end-of-stream flag clear (SatNOGS)
    OggCutInsidePage,  // the file ends inside the last page
    ZerosBefore,       // 417 zero bytes before the first frame
    JunkBefore,        // 1,500 bytes of other junk before the first frame
    Mp3CutInsideFrame, // the last frame cut in two
    JunkInside,        // 3,000 bytes in the middle overwritten
};

std::string edited(std::string bytes, Edit edit)
{
    switch (edit) {
    case Edit::None:
        break;
    case Edit::WavSizesZero:
    case Edit::WavSizesAllOnes:
    case Edit::WavSizesSox: {
        const std::uint32_t size = edit == Edit::WavSizesZero      ? 0
                                   : edit == Edit::WavSizesAllOnes ? 0xFFFFFFFF
                                                                   : 0x7FFFF000;
        putLittle32(bytes, 4, size);
        putLittle32(bytes, bytes.find("data") + 4, size);
        break;
    }
    case Edit::WavDataSizeZero:
        putLittle32(bytes, bytes.find("data") + 4, 0);
        break;
    case Edit::OggWithoutEos: {
        const std::size_t last = oggPages(bytes).back();
        bytes[last + 5] = static_cast<char>(bytes[last + 5] & ~4);
        putLittle32(bytes, last + 22, 0);
        putLittle32(bytes, last + 22, oggCrc(std::string_view(bytes).substr(last)));
        break;
    }
    case Edit::OggCutInsidePage: {
        const std::size_t last = oggPages(bytes).back();
        bytes.resize(last + (bytes.size() - last) / 2);
        break;
    }
    case Edit::ZerosBefore:
        bytes.insert(0, std::string(417, '\0'));
        break;
    case Edit::JunkBefore: {
        std::string junk(1500, '\0');
        for (std::size_t i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<char>((i * 37 + 11) % 0xF0); // never a frame's sync byte
        bytes.insert(0, junk);
        break;
    }
    case Edit::Mp3CutInsideFrame:
        bytes.resize(bytes.size() - 100);
        break;
    case Edit::JunkInside:
        for (std::size_t i = 0; i < 3000; ++i)
            bytes[bytes.size() / 2 + i] = static_cast<char>(i * 101 % 251);
        break;
    }
    return bytes;
}

struct OddCase
{
    const char *name;
    const char *file;
    int format;
    Edit edit;
    const char *message;   // part of the expected error; empty: read to the end without one
    double deliveredShare; // at least this share of the sound comes out
};

class OddFileTest : public TempFolder, public testing::WithParamInterface<OddCase>
{
};

// Files as recorders, pipes and the air leave them are read for all the sound they hold; one
// that is cut short says so, and how far it got.
TEST_P(OddFileTest, ReadsAllTheSoundItHolds)
{
    const auto &param = GetParam();
    siggen::Options options;
    options.sampleRate = 8000;
    options.content = siggen::Content::Noise;
    options.durationS = 10;
    const fs::path path = file(param.file);
    writeFile(path, siggen::generate(options).samples, 8000, 1, param.format);
    writeBytes(path, edited(readBytes(path), param.edit));

    EXPECT_TRUE(isAudioFile(path.string()));
    const ReadAll read = readAll(path);
    if (std::string(param.message).empty())
        EXPECT_EQ(read.error, "");
    else
        EXPECT_NE(read.error.find(path.string() + ": " + param.message), std::string::npos)
            << read.error;
    EXPECT_GE(static_cast<double>(read.samples.size()) / 8000, param.deliveredShare * 10);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OddFileTest,
    testing::Values(OddCase{"WavSizesZero", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                            Edit::WavSizesZero, "", 1},
                    OddCase{"WavSizesAllOnes", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                            Edit::WavSizesAllOnes, "", 1},
                    OddCase{"WavSizesSox", "a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                            Edit::WavSizesSox, "", 1},
                    OddCase{"WavDataSizeZero", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                            Edit::WavDataSizeZero, "", 1},
                    OddCase{"OggWithoutEos", "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                            Edit::OggWithoutEos, "", 0.99},
                    OddCase{"OggCutInsidePage", "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                            Edit::OggCutInsidePage, "truncated: the file ends after", 0.5},
                    OddCase{"Mp3AfterZeros", "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                            Edit::ZerosBefore, "", 0.99},
                    OddCase{"Mp3AfterJunk", "a.bin", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                            Edit::JunkBefore, "", 0.99},
                    OddCase{"Mp3CutInsideFrame", "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                            Edit::Mp3CutInsideFrame, "truncated: the file ends after", 0.9},
                    OddCase{"FlacAfterZeros", "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                            Edit::ZerosBefore, "", 1},
                    OddCase{"WavAfterJunk", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                            Edit::JunkBefore, "", 1}),
    [](const auto &row) { return std::string(row.param.name); });

// Cut before its first sound, a file says so rather than what a library makes of it.
class CutEarlyTest : public TempFolder, public testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P(CutEarlyTest, SaysItIsCutShort)
{
    const auto [format, keep] = GetParam();
    siggen::Options options;
    options.sampleRate = 8000;
    options.content = siggen::Content::Noise;
    options.durationS = 10;
    const fs::path path = file("cut");
    writeFile(path, siggen::generate(options).samples, 8000, 1, format);
    writeBytes(path, readBytes(path).substr(0, static_cast<std::size_t>(keep)));

    EXPECT_TRUE(isAudioFile(path.string()));
    const ReadAll read = readAll(path);
    EXPECT_NE(read.error.find(path.string() + ": truncated"), std::string::npos) << read.error;
}

INSTANTIATE_TEST_SUITE_P(Files, CutEarlyTest,
                         testing::Combine(testing::Values(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                                          SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                                          SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                                                          SF_FORMAT_WAV | SF_FORMAT_PCM_16),
                                          testing::Values(60, 350, 600)));

// Standard error's bytes while it lives.
class StderrCapture
{
public:
    explicit StderrCapture(const fs::path &path) : m_path(path), m_saved(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    std::string text()
    {
        restore();
        return readBytes(m_path);
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    fs::path m_path;
    int m_saved;
};

// Damaged and cut MPEG files are Corvessa's to report: the decoder's own notes stay off the
// terminal.
TEST_F(TempFolder, DamagedMpegLeavesStandardErrorAlone)
{
    siggen::Options options;
    options.sampleRate = 8000;
    options.content = siggen::Content::Noise;
    options.durationS = 10;
    const fs::path whole = file("whole.mp3");
    writeFile(whole, siggen::generate(options).samples, 8000, 1,
              SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const std::string bytes = readBytes(whole);
    const std::vector<std::pair<std::string, std::string>> files{
        {"junk_before.mp3", edited(bytes, Edit::JunkBefore)},
        {"junk_inside.mp3", edited(bytes, Edit::JunkInside)},
        {"cut_frame.mp3", edited(bytes, Edit::Mp3CutInsideFrame)},
        {"cut_half.mp3", bytes.substr(0, bytes.size() / 2)},
        {"cut_350.mp3", bytes.substr(0, 350)}};
    for (const auto &[name, content] : files)
        writeBytes(file(name), content);

    StderrCapture capture(file("stderr.txt"));
    std::vector<ReadAll> reads;
    for (const auto &[name, content] : files) {
        static_cast<void>(isAudioFile(file(name).string()));
        reads.push_back(readAll(file(name)));
    }
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(reads[0].error, "");
    // The frames the junk replaced are lost; the decoder finds its way to the rest.
    EXPECT_GE(static_cast<double>(reads[1].samples.size()) / 8000, 8.0) << reads[1].error;
    EXPECT_NE(reads[4].error.find("truncated"), std::string::npos) << reads[4].error;
}

// One sample that is no number, or is far beyond any recording's level, is read as silence and
// counted; the samples around it are untouched.
TEST_F(TempFolder, BadSamplesAreCountedAndReadAsSilence)
{
    std::vector<float> samples(16000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25F * std::sin(0.3F * static_cast<float>(i));
    const std::vector<std::pair<std::size_t, float>> bad{
        {4000, std::numeric_limits<float>::quiet_NaN()},
        {5000, std::numeric_limits<float>::infinity()},
        {6000, -std::numeric_limits<float>::infinity()},
        {7000, 1e30F},
        {8000, -1e10F}};
    std::vector<float> expected = samples;
    for (const auto &[at, value] : bad) {
        samples[at] = value;
        expected[at] = 0;
    }
    samples[9000] = 40000; // a file scaled like 16-bit integers is still sound
    expected[9000] = 40000;
    const fs::path path = file("bad.wav");
    writeFile(path, samples, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    AudioReader reader(path.string());
    std::vector<float> all;
    std::vector<float> block;
    while (reader.read(block, 1000))
        all.insert(all.end(), block.begin(), block.end());
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(all, expected);
    EXPECT_EQ(reader.badSamples(), 5);
    EXPECT_DOUBLE_EQ(reader.firstBadS(), 0.5);
    EXPECT_EQ(reader.badSampleNote().rfind("5 samples were", 0), 0) << reader.badSampleNote();
}

// Reading ahead on a thread hands out the same samples and the same fault, however deep.
class ReadAheadTest : public TempFolder, public testing::WithParamInterface<std::size_t>
{
};

TEST_P(ReadAheadTest, DeliversWhatTheReaderDelivers)
{
    siggen::Options options;
    options.sampleRate = 8000;
    options.content = siggen::Content::Noise;
    options.durationS = 10;
    const auto samples = siggen::generate(options).samples;
    for (const auto &[name, format, keepShare] :
         {std::tuple{"whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1.0},
          std::tuple{"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5},
          std::tuple{"cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.5}}) {
        SCOPED_TRACE(name);
        const fs::path path = file(name);
        writeFile(path, samples, 8000, 1, format);
        if (keepShare < 1)
            fs::resize_file(path, static_cast<std::uintmax_t>(
                                      static_cast<double>(fs::file_size(path)) * keepShare));
        const ReadAll direct = readAll(path);
        const ReadAll ahead = readAll(path, GetParam());
        EXPECT_EQ(ahead.samples, direct.samples);
        EXPECT_EQ(ahead.error, direct.error);
        EXPECT_EQ(ahead.error.empty(), keepShare == 1);
        EXPECT_TRUE(ahead.progressRose);
        EXPECT_EQ(ahead.lastProgress, direct.lastProgress);
    }
}

// A caller that stops early does not wait for the rest of the file.
TEST_P(ReadAheadTest, StopsWithTheCaller)
{
    siggen::Options options;
    options.sampleRate = 48000;
    options.content = siggen::Content::Noise;
    options.durationS = 60;
    const fs::path path = file("long.wav");
    writeFile(path, siggen::generate(options).samples, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    AudioReader reader(path.string());
    std::vector<float> block;
    {
        ReadAhead ahead(reader, GetParam());
        ASSERT_TRUE(ahead.read(block));
    }
    // The reader stopped a few blocks in, and is the caller's again.
    EXPECT_LT(reader.progress(), 0.5);
    ASSERT_TRUE(reader.read(block));
}

INSTANTIATE_TEST_SUITE_P(Depths, ReadAheadTest, testing::Values(1, 3, 8));

} // namespace
} // namespace audio
