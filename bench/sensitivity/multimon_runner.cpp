/*
 * Runs sox and multimon-ng as a shell pipeline, band-passed around a tone, and turns their output
 * into text that can be matched against sent lines. multimonText and multimonBandText write a
 * signal to a WAV file in the given folder and call multimonFileText. That function builds the
 * command, reads everything the pipeline prints and strips the blanks, and countBeaconLike then
 * scans the result.
 */
#include "bench/sensitivity/multimon_runner.h"

#include "decoder/beacon_line.h"
#include "tools/siggen/sound_file_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sensitivity {

std::string withoutBlanks(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

namespace {

bool haveTool(const char *name)
{
    // command -v exits with 0 only when the shell finds the tool.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

bool haveMultimon()
{
    return haveTool("sox") && haveTool("multimon-ng");
}

std::string multimonFileText(const std::filesystem::path &wav, double lowHz, double highHz,
                             double wpm)
{
    // Dit length in milliseconds: 1200 / 20 WPM gives 60 ms.
    const double ditMs = 1200 / wpm;
    char command[1024];
    std::snprintf(command, sizeof command,
                  "sox -D '%s' -t raw -e signed-integer -b 16 -c 1 -r 22050 - sinc %.0f-%.0f "
                  "2>/dev/null | multimon-ng -q -t raw -a MORSE_CW -d %.0f -g %.0f - 2>/dev/null",
                  wav.c_str(), std::max(lowHz, 10.0), highHz, ditMs, ditMs);
    std::string output;
    // If popen fails the result is empty, as if nothing was heard.
    if (FILE *pipe = popen(command, "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return withoutBlanks(output);
}

std::string multimonBandText(const siggen::Signal &signal, double lowHz, double highHz, double wpm,
                             const std::filesystem::path &folder)
{
    const std::filesystem::path wav = folder / "multimon.wav";
    siggen::SoundFileWriter writer(wav.string(), siggen::FileFormat::Wav, siggen::SampleType::Int16,
                                   signal.sampleRate);
    writer.write(signal.samples);
    writer.close();
    const double middle = (lowHz + highHz) / 2;
    // Example: lowHz = highHz = 1000 gives a half-width of 100 and a band of 900 to 1100 Hz.
    const double halfWidth = std::max((highHz - lowHz) / 2, TunedHalfWidthHz);
    return multimonFileText(wav, middle - halfWidth, middle + halfWidth, wpm);
}

std::string multimonText(const siggen::Signal &signal, double toneHz, double wpm,
                         const std::filesystem::path &folder)
{
    return multimonBandText(signal, toneHz, toneHz, wpm, folder);
}

int countBeaconLike(const std::string &compactText)
{
    int count = 0;
    const std::string_view text = compactText;
    for (std::size_t at = 0; at + corvessa::BeaconLineLength <= text.size();) {
        if (corvessa::isKeyedBeaconLine(text.substr(at, corvessa::BeaconLineLength))) {
            ++count;
            // After a match the scan jumps a whole line length, so overlapping matches count once;
            // otherwise it moves on by one character.
            at += corvessa::BeaconLineLength;
        } else {
            ++at;
        }
    }
    return count;
}

} // namespace sensitivity
