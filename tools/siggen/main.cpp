// corvessa-siggen: writes synthetic beacon audio with known content, for tests and tuning.

#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view Usage =
    "Usage: corvessa-siggen [OPTION ...] OUTPUT\n"
    "Write synthetic Morse beacon audio (WAV, FLAC, OGG Vorbis or MP3 by the extension)\n"
    "and print what was sent: start and end in seconds, tone in Hz, and the line.\n"
    "\n"
    "  --seed N          random seed (1)\n"
    "  --rate HZ         sample rate (48000)\n"
    "  --snr DB          key-down tone over noise in 2,500 Hz (20)\n"
    "  --no-noise        no noise at all\n"
    "  --amplitude A     tone amplitude (automatic: tone and noise fit in full scale)\n"
    "  --wpm N           speed, PARIS (20)\n"
    "  --gap-wpm N       wide spacing: letter and word gaps as at this speed (as --wpm)\n"
    "  --tone HZ         tone (1000)\n"
    "  --drift HZ        S-shaped drift from tone-HZ to tone+HZ over the file (0)\n"
    "  --drift-rate HZ/S linear drift, zero at the middle of the file (0)\n"
    "  --fade DB         fading depth (0)\n"
    "  --fade-rate HZ    fading cycles per second (0.15)\n"
    "  --nulls DB        nulls of the tone this deep, 40-100 ms, every 0.4-1 s (0: none)\n"
    "  --dropouts MS     digital zero, 30 ms to MS long, every 1-3 s (0: none)\n"
    "  --jitter F        element length jitter, standard deviation as a fraction (0)\n"
    "  --weight W        ratio of on to off lengths (1)\n"
    "  --rise MS         raised-cosine rise and fall time (5)\n"
    "  --lead-in S       silence before the first element (1)\n"
    "  --tail S          silence after the last element (1)\n"
    "  --lines N         number of random beacon lines (3)\n"
    "  --line TEXT       send this line (repeatable) instead of random ones\n"
    "  --no-pair-gaps    no word gaps between the byte pairs\n"
    "  --no-id-gap       no word gap after the identifier\n"
    "  --prefix TEXT     sent before every line, e.g. \"DE ON01TR\"\n"
    "  --separator S     between lines: pause, bt (=) or ar (+) (pause)\n"
    "  --pause S         pause between lines (2)\n"
    "  --traffic         ordinary Morse traffic instead of beacon lines (--line or random)\n"
    "  --noise-only      noise only\n"
    "  --duration S      length of random traffic and of noise only (60)\n"
    "  --float           float samples (FLAC: 24 bits) instead of 16-bit integers\n"
    "  --format F        wav, flac, ogg or mp3, whatever the extension\n"
    "  --help            show this help\n";

int usageError(const std::string &message)
{
    std::fprintf(stderr, "corvessa-siggen: %s\n%s", message.c_str(), Usage.data());
    return 2;
}

bool toNumber(const std::string &text, double &value)
{
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

} // namespace

int main(int argc, char **argv)
{
    siggen::Options options;
    options.fadeRateHz = 0.15;
    siggen::SampleType type = siggen::SampleType::Int16;
    std::string output;
    std::string format;

    using Setter = std::function<bool(const std::string &)>;
    const auto number = [](double &target) {
        return Setter([&target](const std::string &text) { return toNumber(text, target); });
    };
    double lineCount = options.lineCount;
    auto seed = static_cast<double>(options.seed);
    double riseMs = options.riseS * 1000;
    double dropoutMs = 0;
    const std::map<std::string, Setter> valued{
        {"--seed", number(seed)},
        {"--rate", number(options.sampleRate)},
        {"--snr", number(options.snrDb)},
        {"--amplitude", number(options.amplitude)},
        {"--wpm", number(options.wpm)},
        {"--gap-wpm", number(options.gapWpm)},
        {"--tone", number(options.toneHz)},
        {"--drift", number(options.driftHalfSpanHz)},
        {"--drift-rate", number(options.driftHzPerS)},
        {"--fade", number(options.fadeDepthDb)},
        {"--fade-rate", number(options.fadeRateHz)},
        {"--nulls", number(options.nullDepthDb)},
        {"--dropouts", number(dropoutMs)},
        {"--jitter", number(options.jitter)},
        {"--weight", number(options.weight)},
        {"--rise", number(riseMs)},
        {"--lead-in", number(options.leadInS)},
        {"--tail", number(options.tailS)},
        {"--lines", number(lineCount)},
        {"--pause", number(options.layout.pauseS)},
        {"--duration", number(options.durationS)},
        {"--line",
         [&](const std::string &text) {
             options.lines.push_back(text);
             return true;
         }},
        {"--prefix",
         [&](const std::string &text) {
             options.layout.prefix = text;
             return true;
         }},
        {"--separator",
         [&](const std::string &text) {
             if (text == "pause")
                 options.layout.separator = siggen::Separator::LongPause;
             else if (text == "bt")
                 options.layout.separator = siggen::Separator::Break;
             else if (text == "ar")
                 options.layout.separator = siggen::Separator::EndOfMessage;
             else
                 return false;
             return true;
         }},
        {"--format",
         [&](const std::string &text) {
             format = text;
             return text == "wav" || text == "flac" || text == "ogg" || text == "mp3";
         }},
    };
    const std::map<std::string, std::function<void()>> flags{
        {"--no-noise", [&] { options.noise = false; }},
        {"--no-pair-gaps", [&] { options.layout.pairGaps = false; }},
        {"--no-id-gap", [&] { options.layout.identifierGap = false; }},
        {"--traffic", [&] { options.content = siggen::Content::Traffic; }},
        {"--noise-only", [&] { options.content = siggen::Content::Noise; }},
        {"--float", [&] { type = siggen::SampleType::Float; }},
    };

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage.data(), stdout);
            return 0;
        }
        if (const auto flag = flags.find(arg); flag != flags.end()) {
            flag->second();
        } else if (const auto option = valued.find(arg); option != valued.end()) {
            if (i + 1 >= argc)
                return usageError(arg + " needs a value");
            if (!option->second(argv[++i]))
                return usageError("bad value for " + arg + ": " + argv[i]);
        } else if (arg.starts_with("--") || !output.empty()) {
            return usageError("unexpected argument " + arg);
        } else {
            output = arg;
        }
    }
    if (output.empty())
        return usageError("no output file given");
    if (options.sampleRate < 1000 || options.sampleRate > 384000 || options.wpm <= 0)
        return usageError("sample rate or speed out of range");
    options.seed = static_cast<unsigned long long>(seed);
    options.lineCount = static_cast<int>(lineCount);
    options.riseS = riseMs / 1000;
    options.dropoutMaxS = dropoutMs / 1000;

    const siggen::FileFormat fileFormat = format.empty()
                                              ? siggen::SoundFileWriter::formatFor(output)
                                          : format == "flac" ? siggen::FileFormat::Flac
                                          : format == "ogg"  ? siggen::FileFormat::OggVorbis
                                          : format == "mp3"  ? siggen::FileFormat::Mp3
                                                             : siggen::FileFormat::Wav;

    siggen::BeaconSignal signal(options);
    siggen::SoundFileWriter writer(output, fileFormat, type, options.sampleRate);
    std::vector<float> block(8192);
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
    for (const auto &line : signal.truth())
        std::printf("%.3f\t%.3f\t%.1f\t%s\n", line.startS, line.endS, line.toneHz,
                    line.text.c_str());
    return 0;
}
