/*
 * Round-trips generated signals through SoundFileWriter and reads them back with libsndfile. Each
 * case checks the container type, channel count and sample rate. Lossless formats must match
 * sample by sample within a quantisation step; lossy ones only need to keep the length and the
 * tone level. A separate test checks that an unwritable path is reported and that later calls
 * fail.
 */
#include "tests/support/tone_dft.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <vector>

namespace siggen {
namespace {

struct RoundTripCase
{
    const char *name;
    const char *extension;
    SampleType type;
    int format;             // libsndfile's major format expected in the file
    double sampleTolerance; // largest difference per sample; < 0: lossy, compare the tone only
};

class RoundTripTest : public testing::TestWithParam<RoundTripCase>
{
protected:
    // TearDown removes the file even when an assertion ends the test early.
    void TearDown() override { std::filesystem::remove(m_path); }
    std::filesystem::path m_path;
};

TEST_P(RoundTripTest, FileReadsBackAsWritten)
{
    const auto &param = GetParam();
    m_path = std::filesystem::temp_directory_path() /
             (std::string("siggen_round_trip_") + param.name + param.extension);
    Options options;
    options.sampleRate = 22050;
    options.lineCount = 1;
    options.snrDb = 10;
    const Signal signal = generate(options);
    {
        // formatFor picks the format from the extension; the ".WAV" case shows that upper case is
        // accepted too.
        SoundFileWriter writer(m_path.string(), SoundFileWriter::formatFor(m_path.string()),
                               param.type, signal.sampleRate);
        ASSERT_EQ(writer.error(), "");
        ASSERT_TRUE(writer.write(signal.samples)) << writer.error();
        // The writer is closed and its scope ends before the file is opened for reading.
        ASSERT_TRUE(writer.close()) << writer.error();
    }

    SF_INFO info{};
    SNDFILE *file = sf_open(m_path.string().c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, param.format);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 22050);
    std::vector<float> read(static_cast<std::size_t>(info.frames));
    EXPECT_EQ(sf_readf_float(file, read.data(), info.frames), info.frames);
    sf_close(file);

    if (param.sampleTolerance >= 0) {
        ASSERT_EQ(read.size(), signal.samples.size());
        float worst = 0;
        for (std::size_t i = 0; i < read.size(); ++i)
            worst = std::max(worst, std::abs(read[i] - signal.samples[i]));
        // Int16 allows one step of 1/32768, float WAV must match exactly, and float FLAC must be
        // within 2^-23, one step of a 24-bit sample.
        EXPECT_LE(worst, param.sampleTolerance);
    } else {
        // Lossy coders pad and delay a little, but keep the length and the tone.
        EXPECT_NEAR(static_cast<double>(read.size()), static_cast<double>(signal.samples.size()),
                    0.01 * static_cast<double>(signal.samples.size()));
        const double ratio = corvessa::test::toneAmplitude(read, options.toneHz, 22050) /
                             corvessa::test::toneAmplitude(signal.samples, options.toneHz, 22050);
        // The tone level read back must be within 1 dB of what was written.
        EXPECT_NEAR(20 * std::log10(ratio), 0, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTripTest,
    testing::Values(RoundTripCase{"WavInt", ".wav", SampleType::Int16, SF_FORMAT_WAV, 1.0 / 32768},
                    RoundTripCase{"WavFloat", ".WAV", SampleType::Float, SF_FORMAT_WAV, 0},
                    RoundTripCase{"Flac", ".flac", SampleType::Int16, SF_FORMAT_FLAC, 1.0 / 32768},
                    RoundTripCase{"FlacFloat", ".flac", SampleType::Float, SF_FORMAT_FLAC,
                                  1.0 / (1 << 23)},
                    RoundTripCase{"Ogg", ".ogg", SampleType::Int16, SF_FORMAT_OGG, -1},
                    RoundTripCase{"Mp3", ".mp3", SampleType::Int16, SF_FORMAT_MPEG, -1}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(SoundFileWriterTest, UnwritablePathIsAnError)
{
    SoundFileWriter writer("/nonexistent-folder/x.wav", FileFormat::Wav, SampleType::Int16, 8000);
    // The error message names the path that failed.
    EXPECT_NE(writer.error().find("/nonexistent-folder/x.wav"), std::string::npos);
    const std::vector<float> samples(10, 0.1F);
    EXPECT_FALSE(writer.write(samples));
    // Once opening has failed, both write and close return false.
    EXPECT_FALSE(writer.close());
}

} // namespace
} // namespace siggen
