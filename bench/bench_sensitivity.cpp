// Sensitivity of the CW decoder against multimon-ng tuned by hand, on the same generated audio in
// one run: beacon lines decoded exactly per SNR step, false lines on noise and on traffic, speed,
// and peak memory over a two-hour recording. The pieces live in bench/sensitivity/.

#include "bench/sensitivity/busy_speed.h"
#include "bench/sensitivity/false_lines.h"
#include "bench/sensitivity/memory_child.h"
#include "bench/sensitivity/multimon_runner.h"
#include "bench/sensitivity/receivers.h"
#include "bench/sensitivity/settings.h"
#include "bench/sensitivity/sweep.h"
#include "tools/siggen/command_options.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char *Intro =
    "Usage: corvessa_sensitivity [OPTION ...]\n"
    "Beacon lines decoded exactly per SNR step (key-down tone over noise in 2,500 Hz) by\n"
    "Corvessa (no hints) and by multimon-ng given tone and speed, on the same audio.\n";

} // namespace

// A memory child started by this same program is handled first and returns its own exit status, so
// it never parses the options below; any other run parses the options, checks them, makes a
// scratch folder, prints the chosen tables and removes the folder again.
int main(int argc, char **argv)
{
    // A memory child is started by the program itself with two numbers.
    if (argc == 4 && (std::string(argv[1]) == sensitivity::ChildDecodeOption ||
                      std::string(argv[1]) == sensitivity::ChildGenerateOption)) {
        // The two numbers are read with atof, so text that is not a number becomes 0; the last
        // argument is true for the generating child and false for the decoding one.
        return sensitivity::memoryChild(std::atof(argv[2]), std::atof(argv[3]),
                                        std::string(argv[1]) == sensitivity::ChildGenerateOption);
    }

    // The settings keep their defaults unless an entry of the table below writes into them while
    // the command line is parsed.
    sensitivity::Settings settings;
    bool receiversOnly = false;
    bool speedOnly = false;
    bool help = false;
    // Each entry gives the option's name, the placeholder shown for its value (empty for a
    // switch), its help text and the setter that stores the value.
    const std::vector<siggen::CommandOption> table{
        {"lines", "N", "beacon lines per SNR step and pass (20)",
         siggen::integerInto(settings.linesPerStep)},
        {"rate", "HZ", "sample rate of the sweep (8000)", siggen::numberInto(settings.rate)},
        {"long", "", "30 minutes of noise and of traffic for false lines (default 5)",
         [&settings](const std::string &) {
             // Both --long and --false-minutes write the same field.
             settings.falseMinutes = 30;
             return true;
         }},
        {"false-minutes", "M", "minutes of noise and of traffic for false lines",
         siggen::numberInto(settings.falseMinutes)},
        {"memory-hours", "H", "length of the recording for peak memory (2; 0 skips)",
         siggen::numberInto(settings.memoryHours)},
        {"memory-rate", "HZ", "sample rate of that recording (48000)",
         siggen::numberInto(settings.memoryRate)},
        {"seed", "N", "random seed (1)", siggen::seedInto(settings.seed)},
        {"snr", "LIST", "comma-separated SNR steps in dB", siggen::numbersInto(settings.snrs)},
        {"impaired-snr", "LIST",
         "the same for the table of fading, nulls, dropouts, jitter and weight",
         siggen::numbersInto(settings.impairedSnrs)},
        {"receivers", "",
         "only the table of receiver-like audio (carrier, other station, wide spacing, retune, "
         "pauses, AGC, receiver filter, two beacons)",
         siggen::switchOn(receiversOnly)},
        {"speed", "",
         "only speed and memory: a busy band at 48 kHz on one core beside sox + multimon-ng, and "
         "peak memory",
         siggen::switchOn(speedOnly)},
        {"speed-minutes", "M", "length of the busy band timed for speed (10)",
         siggen::numberInto(settings.speedMinutes)},
        {"help", "", "show this help", siggen::switchOn(help)},
    };
    std::vector<std::string> operands;
    std::string error;
    const bool parsed = siggen::parseCommandLine(argc, argv, table, operands, error);
    if (help || !parsed || !operands.empty() || settings.linesPerStep < 1 || settings.rate < 8000 ||
        settings.rate > 48000 || settings.speedMinutes <= 0) {
        // With --help no error line is printed; the intro and the option table then go to stdout
        // and the exit status is 0.
        if (!help)
            std::fprintf(stderr, "corvessa_sensitivity: %s\n",
                         error.empty() ? "bad arguments" : error.c_str());
        std::fprintf(help ? stdout : stderr, "%s%s", Intro, siggen::optionHelp(table).c_str());
        return help ? 0 : 2;
    }

    // Whether multimon-ng can be found is decided once here and handed to every table.
    const bool multimon = sensitivity::haveMultimon();
    // The process id in the folder's name lets two runs at once keep their audio files apart.
    const fs::path folder =
        fs::temp_directory_path() / ("corvessa-sensitivity-" + std::to_string(getpid()));
    fs::create_directories(folder);

    // When both --speed and --receivers are given, only the speed and memory part runs.
    if (speedOnly) {
        sensitivity::printBusySpeed(settings, multimon, folder);
        if (settings.memoryHours > 0)
            sensitivity::printMemory(argv[0], settings);
        fs::remove_all(folder);
        return 0;
    }
    if (receiversOnly) {
        sensitivity::printReceiverSweep(settings, multimon, folder);
        fs::remove_all(folder);
        return 0;
    }
    // The first, plain sweep's result is kept for the speed line printed further down.
    const sensitivity::StepResult white20 = sensitivity::printSweep(settings, multimon, folder);
    std::printf("\nWhat a tumbling satellite, a recorder and a keyer do to the keying:\n\n");
    // The same sweep again, over the impaired scenarios and their own list of SNR steps.
    sensitivity::printSweep(settings, multimon, folder, sensitivity::impairedScenarios(),
                            settings.impairedSnrs);
    sensitivity::printReceiverSweep(settings, multimon, folder);
    sensitivity::printFalseLines(settings, multimon, folder);

    std::printf("\nSpeed: ");
    // A decode time of zero would leave nothing to divide by; for example 600 s of audio decoded
    // in 2 s prints 300 times faster than real time.
    if (white20.decodeSeconds > 0)
        std::printf("Corvessa decodes %.0f times faster than real time (20 WPM pass, %g Hz, "
                    "%.0f s of audio in %.1f s)\n",
                    white20.audioSeconds / white20.decodeSeconds, settings.rate,
                    white20.audioSeconds, white20.decodeSeconds);
    else
        std::printf("n/a\n");
    sensitivity::printBusySpeed(settings, multimon, folder);

    // A length of 0 hours skips the memory run in this path as in the speed-only one.
    if (settings.memoryHours > 0)
        sensitivity::printMemory(argv[0], settings);
    fs::remove_all(folder);
    return 0;
}
