#include "audio/audio_format.h"

#include "audio/audio_reader.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace audio {
namespace {

bool startsWith(std::span<const unsigned char> head, std::string_view magic, std::size_t at = 0)
{
    if (head.size() < at + magic.size())
        return false;
    for (std::size_t i = 0; i < magic.size(); ++i)
        if (head[at + i] != static_cast<unsigned char>(magic[i]))
            return false;
    return true;
}

} // namespace

std::size_t mpegFrameLength(std::span<const unsigned char> head, std::size_t at)
{
    if (head.size() < at + 4)
        return 0;
    const unsigned b1 = head[at + 1];
    const unsigned b2 = head[at + 2];
    if (head[at] != 0xFF || (b1 & 0xE0) != 0xE0)
        return 0;
    const unsigned version = (b1 >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const unsigned layer = (b1 >> 1) & 3;   // 1: III, 2: II, 3: I
    const unsigned bitrateIndex = b2 >> 4;
    const unsigned rateIndex = (b2 >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    // Bit rates in kbit/s: MPEG-1 layers I, II, III, then MPEG-2/2.5 layer I, layers II/III.
    static constexpr std::array<std::array<unsigned, 15>, 5> Bitrates{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    }};
    static constexpr std::array<unsigned, 3> Rates{44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const unsigned table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const unsigned bitrate = Bitrates[table][bitrateIndex] * 1000;
    const unsigned rate = Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const unsigned padding = (b2 >> 1) & 1;
    if (layer == 3)
        return (12 * bitrate / rate + padding) * 4;
    const unsigned perFrame = layer == 1 && !mpeg1 ? 72 : 144;
    return perFrame * bitrate / rate + padding;
}

bool looksLikeAudio(std::span<const unsigned char> head)
{
    if ((startsWith(head, "RIFF") || startsWith(head, "RIFX") || startsWith(head, "RF64") ||
         startsWith(head, "BW64")) &&
        startsWith(head, "WAVE", 8))
        return true;
    if (startsWith(head, "FORM") && (startsWith(head, "AIFF", 8) || startsWith(head, "AIFC", 8)))
        return true;
    if (startsWith(head, "fLaC") || startsWith(head, "OggS") || startsWith(head, ".snd") ||
        startsWith(head, "caff") || startsWith(head, "ID3"))
        return true;
    // A bare MPEG stream: one header could be chance (UTF-16 text starts with FF FE), two in a row
    // at the right distance are not.
    const std::size_t length = mpegFrameLength(head, 0);
    return length > 0 && mpegFrameLength(head, length) > 0;
}

std::vector<std::size_t> soundStarts(std::span<const unsigned char> head)
{
    std::vector<std::size_t> starts;
    // A file cut inside its first MPEG frame: one header, and fewer bytes than that frame holds.
    // A UTF-16 byte order mark (FF FE) makes such a header too, so it never counts.
    const std::size_t first = mpegFrameLength(head, 0);
    if (first > head.size() && !startsWith(head, "\xFF\xFE"))
        starts.push_back(0);
    const std::size_t last = std::min(head.size(), MaxJunkBytes + 1);
    for (std::size_t at = 0; at < last; ++at)
        if ((at > 0 || starts.empty()) && looksLikeAudio(head.subspan(at)))
            starts.push_back(at);
    return starts;
}

bool looksLikeText(std::span<const unsigned char> head)
{
    // Tab, line feed, vertical tab, form feed, carriage return and escape are at home in a log.
    constexpr auto textControl = [](unsigned char c) {
        return (c >= 0x09 && c <= 0x0D) || c == 0x1B;
    };
    std::size_t controls = 0;
    std::size_t at = 0;
    while (at < head.size()) {
        const unsigned char c = head[at];
        if (c == 0)
            return false;
        if (c < 0x20 || c == 0x7F) {
            controls += !textControl(c);
            ++at;
            continue;
        }
        const std::size_t length = c < 0x80             ? 1
                                   : (c & 0xE0) == 0xC0 ? 2
                                   : (c & 0xF0) == 0xE0 ? 3
                                   : (c & 0xF8) == 0xF0 ? 4
                                                        : 0;
        if (length == 0 || (length == 2 && c < 0xC2) || (length == 4 && c > 0xF4))
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            if (at + i == head.size())
                return true; // cut off by the end of the head
            if ((head[at + i] & 0xC0) != 0x80)
                return false;
        }
        at += length;
    }
    // A stray control character or two is still text; a share of one in 64 is not.
    return controls * 64 <= head.size();
}

bool isAudioFile(const std::string &path)
{
    // Only regular files: peeking into a pipe or a device would take bytes nobody gets back.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(HeadBytes);
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::span head(reinterpret_cast<const unsigned char *>(buffer.data()),
                         static_cast<std::size_t>(file.gcount()));
    if (soundStarts(head).empty())
        return false;
    AudioReader reader(path);
    std::vector<float> block;
    if (reader.error().empty() && reader.read(block, 1024))
        return true;
    return !looksLikeText(head);
}

} // namespace audio
