#include "audio/audio_format.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace audio {
namespace {

struct SniffCase
{
    const char *name;
    std::vector<unsigned char> head;
    bool audio;
};

std::vector<unsigned char> bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Two MPEG-1 layer III frame headers, 128 kbit/s at 44.1 kHz (417 bytes apart), or only the first.
std::vector<unsigned char> mpegFrames(bool second)
{
    std::vector<unsigned char> head(600, 0);
    head[0] = 0xFF;
    head[1] = 0xFB;
    head[2] = 0x90;
    if (second) {
        head[417] = 0xFF;
        head[418] = 0xFB;
        head[419] = 0x90;
    }
    return head;
}

class SniffTest : public testing::TestWithParam<SniffCase>
{
};

TEST_P(SniffTest, TellsSoundFromText)
{
    EXPECT_EQ(looksLikeAudio(GetParam().head), GetParam().audio);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, SniffTest,
    testing::Values(
        SniffCase{"Wav", bytes(std::string("RIFF\x24\0\0\0WAVEfmt ", 16)), true},
        SniffCase{"RiffNotWave", bytes(std::string("RIFF\x24\0\0\0AVI LIST", 16)), false},
        SniffCase{"Flac", bytes("fLaC\0\0\0\x22"), true},
        SniffCase{"Ogg", bytes("OggS\0\x02"), true},
        SniffCase{"Mp3Tagged", bytes("ID3\x04\0\0\0\0\0\0"), true},
        SniffCase{"Mp3Frames", mpegFrames(true), true},
        SniffCase{"OneFrameHeaderOnly", mpegFrames(false), false},
        SniffCase{"Aiff", bytes(std::string("FORM\0\0\0\0AIFFCOMM", 16)), true},
        SniffCase{"BeaconLog", bytes("ON01TR 00 A0 7F 28 14 6E 70 78\nON02TR ..."), false},
        SniffCase{"LogStartingLikeATag", bytes("RIFF is not a WAVE file\n"), false},
        // UTF-16 text: FF FE and '#' make one plausible MPEG header.
        SniffCase{"Utf16Text", bytes(std::string("\xFF\xFE#\0 \0O\0N\0", 10)), false},
        SniffCase{"Empty", {}, false}),
    [](const auto &row) { return std::string(row.param.name); });

struct FileKindCase
{
    const char *name;
    std::string bytes;
    bool sound;
};

class FileKindTest : public testing::TestWithParam<FileKindCase>
{
};

// A log that merely starts like sound is text when no sound decoder reads it; bytes that are
// no text and start like sound are sound, for the reader to say what is wrong with them.
TEST_P(FileKindTest, SoundOnlyWhenADecoderReadsItOrItIsNoText)
{
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("corvessa_file_kind_") + GetParam().name);
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    EXPECT_EQ(isAudioFile(path.string()), GetParam().sound);
    std::filesystem::remove(path);
}

const std::string BeaconLines =
    "\nON01TR 00 A0 7F 28 14 6E 70 78\nON02TR 02 A2 7F 28 14 6E 70 78\n";

std::string mpegCutInFirstFrame()
{
    const auto frames = mpegFrames(true);
    return {frames.begin(), frames.begin() + 300};
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileKindTest,
    testing::Values(FileKindCase{"Ogg", "OggS pass of 13 December" + BeaconLines, false},
                    FileKindCase{"Flac", "fLaC" + BeaconLines, false},
                    FileKindCase{"Id3", "ID3 tags below" + BeaconLines, false},
                    FileKindCase{"Caf", "caff" + BeaconLines, false},
                    FileKindCase{"Au", ".snd notes" + BeaconLines, false},
                    FileKindCase{"Wav", "RIFF1234WAVE" + BeaconLines, false},
                    FileKindCase{"Aiff", "FORM1234AIFF" + BeaconLines, false},
                    FileKindCase{"JunkThenOggText", std::string(300, ' ') + "OggS" + BeaconLines,
                                 false},
                    FileKindCase{"CutFlac", std::string("fLaC\0\0\0\x22\x10\0", 10), true},
                    FileKindCase{"CutWav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0", 18), true},
                    FileKindCase{"Mp3CutInFirstFrame", mpegCutInFirstFrame(), true},
                    FileKindCase{"Utf16Log", std::string("\xFF\xFE#\0 \0O\0N\0", 10), false}),
    [](const auto &row) { return std::string(row.param.name); });

// A pipe is never opened to look inside: that would take its bytes (or, with no writer, wait
// for ever).
TEST(AudioFileTest, PipesAreNotSound)
{
    const auto path = std::filesystem::temp_directory_path() / "corvessa_audio_format_fifo";
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(isAudioFile(path.string()));
    std::filesystem::remove(path);
}

} // namespace
} // namespace audio
