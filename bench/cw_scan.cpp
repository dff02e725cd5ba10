// A quick scan of the CW decoder for tuning: beacon lines decoded exactly over SNR for one
// generated scenario, with every event listed on request. Not a test; prints a table.
//
//   cw_scan [SIGNAL OPTIONS, as corvessa-siggen's] [--files N] [--snr LIST] [--events]

#include "cw/cw_decoder.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/command_options.h"
#include "tools/siggen/line_score.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    siggen::Options options;
    options.sampleRate = 8000;
    options.lineCount = 4;
    std::vector<double> snrs{10, 0, -3};
    int files = 5;
    bool events = false;
    options.fadeRateHz = 0.15;
    std::vector<siggen::CommandOption> table = siggen::signalOptions(options);
    // The SNR is swept here: one list instead of the signal's single value.
    std::erase_if(table, [](const siggen::CommandOption &entry) { return entry.name == "snr"; });
    table.push_back({"files", "N", "files per SNR step (5)", siggen::integerInto(files)});
    table.push_back(
        {"snr", "LIST", "comma-separated SNR steps in dB (10,0,-3)", siggen::numbersInto(snrs)});
    table.push_back(
        {"events", "", "list every event and the lines sent", [&events](const std::string &) {
             events = true;
             return true;
         }});
    std::vector<std::string> operands;
    std::string error;
    if (!siggen::parseCommandLine(argc, argv, table, operands, error) || !operands.empty() ||
        files < 1 || options.sampleRate < 8000 || options.sampleRate > 48000) {
        std::fprintf(stderr, "cw_scan: %s\nOptions:\n%s",
                     error.empty() ? "bad arguments" : error.c_str(),
                     siggen::optionHelp(table).c_str());
        return 2;
    }
    std::printf("| SNR dB | exact | lines | wrong beacons | doubtful | x real time "
                "|\n|---|---|---|---|---|---|\n");
    for (const double snr : snrs) {
        int exact = 0;
        int lines = 0;
        int wrong = 0;
        int doubtful = 0;
        double audio = 0;
        double seconds = 0;
        for (int f = 0; f < files; ++f) {
            auto o = options;
            o.snrDb = snr;
            o.seed = options.seed + static_cast<unsigned long long>(f) * 1000;
            const auto signal = siggen::generate(o);
            const std::clock_t start = std::clock(); // processor time: fair on a busy machine
            cw::Decoder decoder(signal.sampleRate);
            decoder.feed(signal.samples);
            decoder.finish();
            const auto found = decoder.takeEvents();
            seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            audio += static_cast<double>(signal.samples.size()) / signal.sampleRate;
            const siggen::LineScore score = siggen::scoreLines(signal.truth, found);
            lines += score.sent;
            exact += score.exact;
            wrong += score.wrong;
            doubtful += score.doubtful;
            if (events)
                for (const auto &event : found)
                    std::printf("  %s %7.2f-%7.2f %.3f %6.1f Hz %4.1f WPM %s\n",
                                event.kind == cw::EventKind::Beacon     ? "B"
                                : event.kind == cw::EventKind::Doubtful ? "D"
                                                                        : "T",
                                event.startS, event.endS, event.confidence, event.toneHz, event.wpm,
                                event.text.c_str());
            if (events)
                for (const auto &truth : signal.truth)
                    std::printf("  truth %7.2f-%7.2f %s\n", truth.startS, truth.endS,
                                truth.text.c_str());
        }
        std::printf("| %+.1f | %.0f %% | %d | %d | %d | %.0f |\n", snr, 100.0 * exact / lines,
                    lines, wrong, doubtful, audio / seconds);
        std::fflush(stdout);
    }
    return 0;
}
