/*
 * Runs the main sensitivity sweeps, where each Scenario is a set of generator options. runStep
 * generates the step's lines in files, decodes each file with the decoder under test, scores exact
 * and wrong lines, and runs multimon-ng on the same signal when available. printSweep walks the
 * SNR rows and scenario columns, prints each cell through cell as it finishes, and returns the
 * audio and decoding seconds summed over the "20 WPM" column only. scenarios gives the first
 * table's columns and impairedScenarios a second set, both built from default options with a few
 * fields changed.
 */
#include "bench/sensitivity/sweep.h"

#include "bench/sensitivity/decode_run.h"
#include "bench/sensitivity/multimon_runner.h"
#include "tools/siggen/line_score.h"

#include <algorithm>
#include <cstdio>

namespace sensitivity {

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    for (const double wpm : {12.0, 20.0, 30.0}) {
        siggen::Options options;
        options.wpm = wpm;
        options.lineCount = 4;
        // Names come from the fixed speed list; each speed uses four lines per file.
        list.push_back({wpm == 12 ? "12 WPM" : wpm == 20 ? "20 WPM" : "30 WPM", options, 4});
    }
    {
        siggen::Options options;
        options.driftHalfSpanHz = 150; // 300 Hz from end to end
        options.fadeDepthDb = 10;
        options.fadeRateHz = 0.15;
        options.jitter = 0.08;
        list.push_back({"drift 300 Hz, fading 10 dB, jitter 8 %", options, 4});
    }
    {
        siggen::Options options;
        options.toneHz = 1500;
        options.driftHzPerS = 100;
        // One line per file, so a step of 20 lines makes 20 files.
        list.push_back({"Doppler 100 Hz/s", options, 1});
    }
    return list;
}

std::vector<Scenario> impairedScenarios()
{
    std::vector<Scenario> list;
    // Captures list by reference and appends one fading column per call.
    const auto fading = [&](double depthDb, double rateHz) {
        siggen::Options options;
        options.fadeDepthDb = depthDb;
        options.fadeRateHz = rateHz;
        char name[64];
        std::snprintf(name, sizeof name, "fading %.0f dB at %g Hz", depthDb, rateHz);
        list.push_back({name, options, 4});
    };
    fading(10, 0.5);
    fading(10, 1);
    fading(15, 0.5);
    {
        siggen::Options options;
        options.nullDepthDb = 40;
        options.nullMinS = 0.04;
        options.nullMaxS = 0.1;
        options.nullEveryMinS = 0.4;
        options.nullEveryMaxS = 1;
        list.push_back({"nulls 40 dB, 40-100 ms every 0.4-1 s", options, 4});
    }
    {
        siggen::Options options;
        options.dropoutMinS = 0.03;
        options.dropoutMaxS = 0.2;
        options.dropoutEveryMinS = 1;
        options.dropoutEveryMaxS = 3;
        list.push_back({"dropouts 30-200 ms every 1-3 s", options, 4});
    }
    {
        siggen::Options options;
        options.jitter = 0.15;
        list.push_back({"jitter 15 %", options, 4});
    }
    {
        siggen::Options options;
        options.weight = 2.5;
        list.push_back({"weight 2.5", options, 4});
    }
    return list;
}

StepResult runStep(const Settings &settings, const Scenario &scenario, double snr, bool multimon,
                   const std::filesystem::path &folder)
{
    StepResult result;
    result.corvessa.wrong = 0;
    result.multimon.available = multimon;
    // Ceiling division: 20 lines at four per file make 5 files, and at one per file 20.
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

        result.corvessa.lines += static_cast<int>(signal.truth.size());
        result.multimon.lines += static_cast<int>(signal.truth.size());

        const Decoded decoded = decodeCorvessa(signal.samples, signal.sampleRate);
        result.audioSeconds += static_cast<double>(signal.samples.size()) / signal.sampleRate;
        result.decodeSeconds += decoded.seconds;
        const siggen::LineScore score = siggen::scoreLines(signal.truth, decoded.events);
        result.corvessa.exact += score.exact;
        result.corvessa.wrong += score.wrong;

        if (multimon) {
            // The tone in the middle of the file: what an operator would set.
            const double tone = signal.truth.empty() ? options.toneHz
                                                     : signal.truth[signal.truth.size() / 2].toneHz;
            const std::string heard = multimonText(signal, tone, options.wpm, folder);
            // A line counts when its blank-free text appears anywhere in multimon-ng's blank-free
            // output.
            for (const auto &line : signal.truth)
                if (heard.find(withoutBlanks(line.text)) != std::string::npos)
                    ++result.multimon.exact;
        }
    }
    return result;
}

std::string cell(const Score &score)
{
    // Unavailable scores print n/a and skip the division.
    if (!score.available)
        return "n/a";
    char text[48];
    // Example: 17 of 20 with 2 wrong prints "85 % (2 wrong)", and with none wrong just "85 %".
    if (score.wrong > 0)
        std::snprintf(text, sizeof text, "%.0f %% (%d wrong)", 100.0 * score.exact / score.lines,
                      score.wrong);
    else
        std::snprintf(text, sizeof text, "%.0f %%", 100.0 * score.exact / score.lines);
    return text;
}

StepResult printSweep(const Settings &settings, bool multimon, const std::filesystem::path &folder)
{
    // The default first table: scenarios() over settings.snrs.
    return printSweep(settings, multimon, folder, scenarios(), settings.snrs);
}

StepResult printSweep(const Settings &settings, bool multimon, const std::filesystem::path &folder,
                      const std::vector<Scenario> &columns, const std::vector<double> &snrs)
{
    std::printf("Beacon lines decoded exactly, %d per step and pass, %g Hz audio; SNR is key-down\n"
                "tone over white noise in 2,500 Hz. Corvessa gets no hints; multimon-ng gets a\n"
                "200 Hz band-pass at the true tone (mid-file) and the dit length.%s\n\n",
                settings.linesPerStep, settings.rate,
                multimon ? "" : " (sox or multimon-ng missing: n/a)");
    std::printf("| SNR dB |");
    for (const auto &scenario : columns)
        std::printf(" %s: Corvessa | multimon-ng |", scenario.name.c_str());
    std::printf("\n|---|");
    for (std::size_t i = 0; i < columns.size(); ++i)
        std::printf("---|---|");
    std::printf("\n");

    StepResult white20;
    for (const double snr : snrs) {
        std::printf("| %+.1f |", snr);
        std::fflush(stdout);
        for (const auto &scenario : columns) {
            const StepResult result = runStep(settings, scenario, snr, multimon, folder);
            // The timing total is matched by the column's name, so only the plain 20 WPM scenario
            // adds to it.
            if (scenario.name == "20 WPM") {
                white20.audioSeconds += result.audioSeconds;
                white20.decodeSeconds += result.decodeSeconds;
            }
            std::printf(" %s | %s |", cell(result.corvessa).c_str(), cell(result.multimon).c_str());
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    // Only the two time sums of white20 are filled; its other fields keep their defaults.
    return white20;
}

} // namespace sensitivity
