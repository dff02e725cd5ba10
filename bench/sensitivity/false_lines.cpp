/*
 * Prints a table of beacon lines reported where none were sent. For white noise alone and for
 * ordinary CW traffic, each settings.falseMinutes long, it shows the decoder's wrong and doubtful
 * beacon counts and, when available, multimon-ng's beacon-like lines.
 */
#include "bench/sensitivity/false_lines.h"

#include "bench/sensitivity/decode_run.h"
#include "bench/sensitivity/multimon_runner.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/line_score.h"

#include <cstdio>
#include <string>

namespace sensitivity {

void printFalseLines(const Settings &settings, bool multimon, const std::filesystem::path &folder)
{
    std::printf("\nFalse beacon lines in %g minutes of audio (%g Hz):\n\n", settings.falseMinutes,
                settings.rate);
    std::printf(
        "| audio | Corvessa frames | Corvessa doubtful | multimon-ng beacon-like lines |\n");
    std::printf("|---|---|---|---|\n");
    for (const bool traffic : {false, true}) {
        siggen::Options options;
        // Both passes use the same seed, so they differ only in content.
        options.seed = settings.seed + 77;
        options.sampleRate = settings.rate;
        options.durationS = settings.falseMinutes * 60;
        options.content = traffic ? siggen::Content::Traffic : siggen::Content::Noise;
        options.snrDb = 6;
        const siggen::Signal signal = siggen::generate(options);
        const Decoded decoded = decodeCorvessa(signal.samples, signal.sampleRate);
        const std::string heard =
            multimon
                ? std::to_string(countBeaconLike(multimonText(signal, options.toneHz, 20, folder)))
                : "n/a";
        // Nothing was sent: every beacon is false.
        const siggen::LineScore score = siggen::scoreLines({}, decoded.events);
        std::printf("| %s | %d | %d | %s |\n",
                    traffic ? "CW traffic at 20 WPM, +6 dB" : "white noise only", score.wrong,
                    score.doubtful, heard.c_str());
    }
}

} // namespace sensitivity
