// Sensitivity of the CW decoder against multimon-ng tuned by hand, on the same generated audio in
// one run: beacon lines decoded exactly per SNR step, false lines on noise and on traffic, speed,
// and peak memory over a two-hour recording. The pieces live in bench/sensitivity/.

#include "bench/sensitivity/false_lines.h"
#include "bench/sensitivity/memory_child.h"
#include "bench/sensitivity/multimon_runner.h"
#include "bench/sensitivity/settings.h"
#include "bench/sensitivity/sweep.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void usage()
{
    std::puts(
        "Usage: corvessa_sensitivity [--lines N] [--rate HZ] [--long] [--false-minutes M]\n"
        "                            [--memory-hours H] [--memory-rate HZ] [--seed N]\n"
        "                            [--snr LIST] [--impaired-snr LIST]\n"
        "Beacon lines decoded exactly per SNR step (key-down tone over noise in 2,500 Hz) by\n"
        "Corvessa (no hints) and by multimon-ng given tone and speed, on the same audio.\n"
        "  --lines N          beacon lines per SNR step and pass (20)\n"
        "  --long             30 minutes of noise and of traffic for false lines (default 5)\n"
        "  --snr LIST         comma-separated SNR steps in dB\n"
        "  --impaired-snr LIST  the same for the table of fading, nulls, dropouts, jitter, weight\n"
        "  --memory-hours H   length of the recording for peak memory (2; 0 skips)");
}

} // namespace

int main(int argc, char **argv)
{
    sensitivity::Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == sensitivity::ChildDecodeOption || arg == sensitivity::ChildGenerateOption) {
            const double hours = std::stod(value());
            return sensitivity::memoryChild(hours, std::stod(value()),
                                            arg == sensitivity::ChildGenerateOption);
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
        else if (arg == "--snr" || arg == "--impaired-snr") {
            auto &snrs = arg == "--snr" ? settings.snrs : settings.impairedSnrs;
            snrs.clear();
            std::string list = value() + ",";
            for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos;
                 at = comma + 1)
                snrs.push_back(std::stod(list.substr(at, comma - at)));
        } else {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    const bool multimon = sensitivity::haveMultimon();
    const fs::path folder =
        fs::temp_directory_path() / ("corvessa-sensitivity-" + std::to_string(getpid()));
    fs::create_directories(folder);

    const sensitivity::StepResult white20 = sensitivity::printSweep(settings, multimon, folder);
    std::printf("\nWhat a tumbling satellite, a recorder and a keyer do to the keying:\n\n");
    sensitivity::printSweep(settings, multimon, folder, sensitivity::impairedScenarios(),
                            settings.impairedSnrs);
    sensitivity::printFalseLines(settings, multimon, folder);

    std::printf("\nSpeed: ");
    if (white20.decodeSeconds > 0)
        std::printf("Corvessa decodes %.0f times faster than real time (20 WPM pass, %g Hz, "
                    "%.0f s of audio in %.1f s)\n",
                    white20.audioSeconds / white20.decodeSeconds, settings.rate,
                    white20.audioSeconds, white20.decodeSeconds);
    else
        std::printf("n/a\n");

    if (settings.memoryHours > 0)
        sensitivity::printMemory(argv[0], settings);
    fs::remove_all(folder);
    return 0;
}
