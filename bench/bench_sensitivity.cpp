// Sensitivity of the CW decoder against multimon-ng tuned by hand, on the same generated audio in
// one run: beacon lines decoded exactly per SNR step, false lines on noise and on traffic, speed,
// and peak memory over a two-hour recording.

#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"

#if CORVESSA_HAVE_CW
#include "cw/cw_decoder.h"
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Settings
{
    int linesPerStep = 20;
    double rate = 8000;
    double falseMinutes = 5;
    double memoryHours = 2;
    double memoryRate = 48000;
    unsigned long long seed = 1;
    std::vector<double> snrs{10, 7, 4, 1, -2, -3.5, -5, -6.5, -8, -9.5};
};

struct Scenario
{
    const char *name;
    siggen::Options options;
    int linesPerFile;
};

struct Score
{
    int exact = 0;
    int wrong = -1; // beacon frames that are not a line sent; -1 when not measured
    int lines = 0;
    bool available = true;
};

struct Decoded
{
    std::vector<std::string> beacons;
    int doubtful = 0;
    double seconds = 0; // decoding time
};

std::string withoutBlanks(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

bool haveTool(const char *name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Corvessa's decoder on the samples, without hints, fed in blocks as from a file.
Decoded decodeCorvessa([[maybe_unused]] const std::vector<float> &samples,
                       [[maybe_unused]] double rate)
{
    Decoded decoded;
#if CORVESSA_HAVE_CW
    const auto start = Clock::now();
    cw::Decoder decoder(rate);
    constexpr std::size_t Block = 4096;
    const auto collect = [&] {
        for (const auto &event : decoder.takeEvents()) {
            if (event.kind == cw::EventKind::Beacon)
                decoded.beacons.push_back(event.text);
            else if (event.kind == cw::EventKind::Doubtful)
                ++decoded.doubtful;
        }
    };
    for (std::size_t at = 0; at < samples.size(); at += Block) {
        decoder.feed(std::span(samples).subspan(at, std::min(Block, samples.size() - at)));
        collect();
    }
    decoder.finish();
    collect();
    decoded.seconds = std::chrono::duration<double>(Clock::now() - start).count();
#endif
    return decoded;
}

// multimon-ng given the tone and speed: band-pass 200 Hz wide at the tone, 22,050 Hz raw s16.
// Returns its output without blanks.
std::string decodeMultimon(const fs::path &wav, double toneHz, double wpm)
{
    const double ditMs = 1200 / wpm;
    char command[1024];
    std::snprintf(command, sizeof command,
                  "sox '%s' -t raw -e signed-integer -b 16 -c 1 -r 22050 - sinc %.0f-%.0f "
                  "2>/dev/null | multimon-ng -q -t raw -a MORSE_CW -d %.0f -g %.0f - 2>/dev/null",
                  wav.c_str(), std::max(toneHz - 100, 10.0), toneHz + 100, ditMs, ditMs);
    std::string output;
    if (FILE *pipe = popen(command, "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return withoutBlanks(output);
}

int countBeaconLike(const std::string &compactText)
{
    static const std::regex Beacon("ON0[0-9]TR[0-9A-F]{16}");
    return static_cast<int>(
        std::distance(std::sregex_iterator(compactText.begin(), compactText.end(), Beacon),
                      std::sregex_iterator()));
}

struct Totals
{
    double audioSeconds = 0;
    double decodeSeconds = 0;
};

struct StepResult
{
    Score corvessa;
    Score multimon;
};

StepResult runStep(const Settings &settings, const Scenario &scenario, double snr, bool multimon,
                   const fs::path &folder, Totals &totals)
{
    StepResult result;
    result.corvessa.available = CORVESSA_HAVE_CW != 0;
    result.corvessa.wrong = 0;
    result.multimon.available = multimon;
    const int files = (settings.linesPerStep + scenario.linesPerFile - 1) / scenario.linesPerFile;
    for (int f = 0; f < files; ++f) {
        siggen::Options options = scenario.options;
        options.sampleRate = settings.rate;
        options.snrDb = snr;
        options.lineCount =
            std::min(scenario.linesPerFile, settings.linesPerStep - f * scenario.linesPerFile);
        // Same seeds at every SNR step: the steps differ in noise only.
        options.seed = settings.seed * 1000003ull + static_cast<unsigned long long>(f);
        const siggen::Signal signal = siggen::generate(options);

        std::set<std::string> sent;
        for (const auto &line : signal.truth)
            sent.insert(line.text);
        result.corvessa.lines += static_cast<int>(signal.truth.size());
        result.multimon.lines += static_cast<int>(signal.truth.size());

        const Decoded decoded = decodeCorvessa(signal.samples, signal.sampleRate);
        totals.audioSeconds += static_cast<double>(signal.samples.size()) / signal.sampleRate;
        totals.decodeSeconds += decoded.seconds;
        std::set<std::string> found;
        for (const auto &text : decoded.beacons) {
            if (sent.count(text))
                found.insert(text);
            else
                ++result.corvessa.wrong;
        }
        result.corvessa.exact += static_cast<int>(found.size());

        if (multimon) {
            const fs::path wav = folder / "step.wav";
            siggen::SoundFileWriter writer(wav.string(), siggen::FileFormat::Wav,
                                           siggen::SampleType::Int16, signal.sampleRate);
            writer.write(signal.samples);
            writer.close();
            // The tone in the middle of the file: what an operator would set.
            const double tone = signal.truth.empty() ? options.toneHz
                                                     : signal.truth[signal.truth.size() / 2].toneHz;
            const std::string heard = decodeMultimon(wav, tone, options.wpm);
            for (const auto &line : signal.truth)
                if (heard.find(withoutBlanks(line.text)) != std::string::npos)
                    ++result.multimon.exact;
        }
    }
    return result;
}

std::string cell(const Score &score)
{
    if (!score.available)
        return "n/a";
    char text[48];
    if (score.wrong > 0)
        std::snprintf(text, sizeof text, "%.0f %% (%d wrong)", 100.0 * score.exact / score.lines,
                      score.wrong);
    else
        std::snprintf(text, sizeof text, "%.0f %%", 100.0 * score.exact / score.lines);
    return text;
}

// Noise only or ordinary traffic: beacon lines that should not be there.
void falseLines(const Settings &settings, bool multimon, const fs::path &folder)
{
    std::printf("\nFalse beacon lines in %g minutes of audio (%g Hz):\n\n", settings.falseMinutes,
                settings.rate);
    std::printf(
        "| audio | Corvessa frames | Corvessa doubtful | multimon-ng beacon-like lines |\n");
    std::printf("|---|---|---|---|\n");
    for (const bool traffic : {false, true}) {
        siggen::Options options;
        options.seed = settings.seed + 77;
        options.sampleRate = settings.rate;
        options.durationS = settings.falseMinutes * 60;
        options.content = traffic ? siggen::Content::Traffic : siggen::Content::Noise;
        options.snrDb = 6;
        const siggen::Signal signal = siggen::generate(options);
        const Decoded decoded = decodeCorvessa(signal.samples, signal.sampleRate);
        std::string heard = "n/a";
        if (multimon) {
            const fs::path wav = folder / "false.wav";
            siggen::SoundFileWriter writer(wav.string(), siggen::FileFormat::Wav,
                                           siggen::SampleType::Int16, signal.sampleRate);
            writer.write(signal.samples);
            writer.close();
            heard = std::to_string(countBeaconLike(decodeMultimon(wav, options.toneHz, 20)));
        }
        std::printf(
            "| %s | %s | %s | %s |\n", traffic ? "CW traffic at 20 WPM, +6 dB" : "white noise only",
            CORVESSA_HAVE_CW ? std::to_string(decoded.beacons.size()).c_str() : "n/a",
            CORVESSA_HAVE_CW ? std::to_string(decoded.doubtful).c_str() : "n/a", heard.c_str());
    }
}

// In a fresh process: a long recording generated and (unless `generateOnly`) decoded block by
// block. Prints decoded beacon lines and decoding seconds.
int memoryChild(double hours, double rate, [[maybe_unused]] bool generateOnly)
{
    siggen::Options options;
    options.sampleRate = rate;
    options.snrDb = 3;
    options.lineCount = static_cast<int>(hours * 3600 / 22.5);
    siggen::BeaconSignal source(options);
    std::vector<float> block(4096);
    std::size_t beacons = 0;
#if CORVESSA_HAVE_CW
    std::unique_ptr<cw::Decoder> decoder;
    if (!generateOnly)
        decoder = std::make_unique<cw::Decoder>(rate);
#endif
    double decodeSeconds = 0;
    while (const std::size_t n = source.read(block)) {
#if CORVESSA_HAVE_CW
        if (decoder) {
            const auto before = Clock::now();
            decoder->feed(std::span(block).first(n));
            for (const auto &event : decoder->takeEvents())
                beacons += event.kind == cw::EventKind::Beacon;
            decodeSeconds += std::chrono::duration<double>(Clock::now() - before).count();
        }
#endif
    }
#if CORVESSA_HAVE_CW
    if (decoder) {
        decoder->finish();
        for (const auto &event : decoder->takeEvents())
            beacons += event.kind == cw::EventKind::Beacon;
    }
#endif
    std::printf("%zu %zu %.3f %.1f\n", beacons, source.truth().size(), decodeSeconds,
                source.durationS());
    return 0;
}

struct ChildReport
{
    long maxRssKb = 0;
    std::string output;
};

ChildReport runChild(const char *self, const Settings &settings, bool generateOnly)
{
    ChildReport report;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return report;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        const std::string hours = std::to_string(settings.memoryHours);
        const std::string rate = std::to_string(settings.memoryRate);
        execl(self, self, generateOnly ? "--child-generate" : "--child-decode", hours.c_str(),
              rate.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        report.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    report.maxRssKb = usage.ru_maxrss;
    return report;
}

void usage()
{
    std::puts(
        "Usage: corvessa_sensitivity [--lines N] [--rate HZ] [--long] [--false-minutes M]\n"
        "                            [--memory-hours H] [--memory-rate HZ] [--seed N]\n"
        "                            [--snr LIST]\n"
        "Beacon lines decoded exactly per SNR step (key-down tone over noise in 2,500 Hz) by\n"
        "Corvessa (no hints) and by multimon-ng given tone and speed, on the same audio.\n"
        "  --lines N          beacon lines per SNR step and pass (20)\n"
        "  --long             30 minutes of noise and of traffic for false lines (default 5)\n"
        "  --snr LIST         comma-separated SNR steps in dB\n"
        "  --memory-hours H   length of the recording for peak memory (2; 0 skips)");
}

} // namespace

int main(int argc, char **argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--child-decode" || arg == "--child-generate") {
            const double hours = std::stod(value());
            return memoryChild(hours, std::stod(value()), arg == "--child-generate");
        }
        if (arg == "--lines")
            settings.linesPerStep = std::stoi(value());
        else if (arg == "--rate")
            settings.rate = std::stod(value());
        else if (arg == "--long")
            settings.falseMinutes = 30;
        else if (arg == "--false-minutes")
            settings.falseMinutes = std::stod(value());
        else if (arg == "--memory-hours")
            settings.memoryHours = std::stod(value());
        else if (arg == "--memory-rate")
            settings.memoryRate = std::stod(value());
        else if (arg == "--seed")
            settings.seed = std::stoull(value());
        else if (arg == "--snr") {
            settings.snrs.clear();
            std::string list = value() + ",";
            for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos;
                 at = comma + 1)
                settings.snrs.push_back(std::stod(list.substr(at, comma - at)));
        } else {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    const bool multimon = haveTool("sox") && haveTool("multimon-ng");
    const fs::path folder =
        fs::temp_directory_path() / ("corvessa-sensitivity-" + std::to_string(getpid()));
    fs::create_directories(folder);

    std::vector<Scenario> scenarios;
    for (const double wpm : {12.0, 20.0, 30.0}) {
        siggen::Options options;
        options.wpm = wpm;
        options.lineCount = 4;
        scenarios.push_back({wpm == 12 ? "12 WPM" : wpm == 20 ? "20 WPM" : "30 WPM", options, 4});
    }
    {
        siggen::Options options;
        options.driftHalfSpanHz = 150; // 300 Hz from end to end
        options.fadeDepthDb = 10;
        options.fadeRateHz = 0.15;
        options.jitter = 0.08;
        scenarios.push_back({"drift 300 Hz, fading 10 dB, jitter 8 %", options, 4});
    }
    {
        siggen::Options options;
        options.toneHz = 1500;
        options.driftHzPerS = 100;
        scenarios.push_back({"Doppler 100 Hz/s", options, 1});
    }

    std::printf("Beacon lines decoded exactly, %d per step and pass, %g Hz audio; SNR is key-down\n"
                "tone over white noise in 2,500 Hz. Corvessa gets no hints; multimon-ng gets a\n"
                "200 Hz band-pass at the true tone (mid-file) and the dit length.%s\n\n",
                settings.linesPerStep, settings.rate,
                multimon ? "" : " (sox or multimon-ng missing: n/a)");
    std::printf("| SNR dB |");
    for (const auto &scenario : scenarios)
        std::printf(" %s: Corvessa | multimon-ng |", scenario.name);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < scenarios.size(); ++i)
        std::printf("---|---|");
    std::printf("\n");

    Totals white20;
    for (const double snr : settings.snrs) {
        std::printf("| %+.1f |", snr);
        std::fflush(stdout);
        for (const auto &scenario : scenarios) {
            Totals totals;
            const StepResult result = runStep(settings, scenario, snr, multimon, folder, totals);
            if (std::string(scenario.name) == "20 WPM") {
                white20.audioSeconds += totals.audioSeconds;
                white20.decodeSeconds += totals.decodeSeconds;
            }
            std::printf(" %s | %s |", cell(result.corvessa).c_str(), cell(result.multimon).c_str());
            std::fflush(stdout);
        }
        std::printf("\n");
    }

    falseLines(settings, multimon, folder);

    std::printf("\nSpeed: ");
    if (CORVESSA_HAVE_CW && white20.decodeSeconds > 0)
        std::printf("Corvessa decodes %.0f times faster than real time (20 WPM pass, %g Hz, "
                    "%.0f s of audio in %.1f s)\n",
                    white20.audioSeconds / white20.decodeSeconds, settings.rate,
                    white20.audioSeconds, white20.decodeSeconds);
    else
        std::printf("n/a\n");

    if (settings.memoryHours > 0) {
        const ChildReport alone = runChild(argv[0], settings, true);
        const ChildReport decoding = runChild(argv[0], settings, false);
        unsigned long beacons = 0;
        unsigned long lines = 0;
        double seconds = 0;
        double duration = 0;
        std::sscanf(decoding.output.c_str(), "%lu %lu %lf %lf", &beacons, &lines, &seconds,
                    &duration);
        std::printf("Memory: a %.1f-hour recording at %g Hz fed block by block: peak RSS %.1f MB "
                    "decoding, %.1f MB generating alone",
                    duration / 3600, settings.memoryRate,
                    static_cast<double>(decoding.maxRssKb) / 1024,
                    static_cast<double>(alone.maxRssKb) / 1024);
        if (CORVESSA_HAVE_CW && seconds > 0)
            std::printf("; %lu of %lu lines at +3 dB, decoded %.0f times faster than real time",
                        beacons, lines, duration / seconds);
        std::printf("\n");
    }
    fs::remove_all(folder);
    return 0;
}
