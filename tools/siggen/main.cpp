// corvessa-siggen: writes synthetic beacon audio with known content, for tests and tuning.

#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/command_options.h"
#include "tools/siggen/sound_file_writer.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed before the option table, to stdout for --help and to stderr after a usage error.
constexpr std::string_view Intro =
    "Usage: corvessa-siggen [OPTION ...] OUTPUT\n"
    "Write synthetic Morse beacon audio (WAV, FLAC, OGG Vorbis or MP3 by the extension)\n"
    "and print what was sent: start and end in seconds, tone in Hz, and the line.\n"
    "Defaults: 48000 Hz, +20 dB, 20 WPM, 1000 Hz, 3 random lines, fading 0.15 Hz.\n\n";

} // namespace

int main(int argc, char **argv)
{
    siggen::Options options;
    // Set before the table is built and parsed, so --fade-rate still overrides this tool's
    // default.
    options.fadeRateHz = 0.15;
    siggen::SampleType type = siggen::SampleType::Int16;
    std::string format;
    bool help = false;

    // Tool-only options are appended after the signal options, so their rows and codes follow
    // those of signalOptions.
    std::vector<siggen::CommandOption> table = siggen::signalOptions(options);
    table.push_back({"float", "", "float samples (FLAC: 24 bits) instead of 16-bit integers",
                     [&type](const std::string &) {
                         type = siggen::SampleType::Float;
                         return true;
                     }});
    table.push_back({"format", "F", "wav, flac, ogg or mp3, whatever the extension",
                     [&format](const std::string &text) {
                         format = text;
                         // The text is stored even when rejected, but a rejection stops parsing
                         // with an error, so a rejected format is never used.
                         return text == "wav" || text == "flac" || text == "ogg" || text == "mp3";
                     }});
    table.push_back({"help", "", "show this help", siggen::switchOn(help)});
    const auto usageError = [&table](const std::string &message) {
        std::fprintf(stderr, "corvessa-siggen: %s\n%s%s", message.c_str(), Intro.data(),
                     siggen::optionHelp(table).c_str());
        // Exit status 2 marks a usage error; a failed write returns 1.
        return 2;
    };

    std::vector<std::string> operands;
    std::string error;
    if (!siggen::parseCommandLine(argc, argv, table, operands, error))
        return usageError(error);
    // Checked before the operand count, so --help works without an output file.
    if (help) {
        std::printf("%s%s", Intro.data(), siggen::optionHelp(table).c_str());
        return 0;
    }
    if (operands.size() != 1)
        return usageError(operands.empty() ? "no output file given" : "one output file only");
    const std::string &output = operands.front();
    // Each option is parsed on its own, so the combined limits are checked here. A rate from 1000
    // to 384000 Hz and a positive speed are required; every other value is passed on as given.
    if (options.sampleRate < 1000 || options.sampleRate > 384000 || options.wpm <= 0)
        return usageError("sample rate or speed out of range");

    // An explicit --format wins over the extension. An accepted name other than flac, ogg or mp3
    // can only be wav.
    const siggen::FileFormat fileFormat = format.empty()
                                              ? siggen::SoundFileWriter::formatFor(output)
                                          : format == "flac" ? siggen::FileFormat::Flac
                                          : format == "ogg"  ? siggen::FileFormat::OggVorbis
                                          : format == "mp3"  ? siggen::FileFormat::Mp3
                                                             : siggen::FileFormat::Wav;

    siggen::BeaconSignal signal(options);
    siggen::SoundFileWriter writer(output, fileFormat, type, options.sampleRate);
    std::vector<float> block(8192);
    // Stops at the first write error, or when read returns 0 at the end of the signal. The last
    // block is trimmed to the count read.
    while (writer.error().empty()) {
        const std::size_t count = signal.read(block);
        if (count == 0)
            break;
        writer.write(std::span(block).first(count));
    }
    if (!writer.close()) {
        std::fprintf(stderr, "corvessa-siggen: %s\n", writer.error().c_str());
        return 1;
    }
    // The truth is printed only after the file closed without error, tab-separated: start, end,
    // tone and line.
    for (const auto &line : signal.truth())
        std::printf("%.3f\t%.3f\t%.1f\t%s\n", line.startS, line.endS, line.toneHz,
                    line.text.c_str());
    return 0;
}
