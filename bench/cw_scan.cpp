// A quick scan of the CW decoder for tuning: beacon lines decoded exactly over SNR for one
// generated scenario, with every event listed on request. Not a test; prints a table.
//
//   cw_scan [SIGNAL OPTIONS, as corvessa-siggen's] [--files N] [--snr LIST] [--events]
//
// --carrier adds a steady carrier DB above the beacon 350 Hz above its tone, --station
// another station keying traffic DB above the beacon 420 Hz below it, --second-beacon another
// beacon 600 Hz above it (its lines count too); --agc runs the sum through a receiver's AGC
// (attack and release times); --hint-* give the decoder the beacon's tone or speed.

#include "cw/cw_decoder.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/command_options.h"
#include "tools/siggen/line_score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <string>
#include <vector>

// Generates files for every SNR step, adds the chosen extra signals and the receiver's AGC,
// decodes each file, scores its lines against what was sent and prints one table row per step.
int main(int argc, char **argv)
{
    // These defaults are set before the signal option table is built, so options given on the
    // command line override them.
    siggen::Options options;
    options.sampleRate = 8000;
    options.lineCount = 4;
    std::vector<double> snrs{10, 0, -3};
    int files = 5;
    bool events = false;
    // -999 dB stands for no carrier; any value given above it switches the carrier on.
    double carrierDb = -999;
    double stationDb = -999;
    bool secondBeacon = false;
    bool hintTone = false;
    bool hintWpm = false;
    // Either left empty or given two positive numbers; any other count or value is rejected at the
    // argument check.
    std::vector<double> agc; // attack, release: seconds
    options.fadeRateHz = 0.15;
    // The entries of this table write straight into options when the command line is parsed.
    std::vector<siggen::CommandOption> table = siggen::signalOptions(options);
    // The SNR is swept here: one list instead of the signal's single value.
    std::erase_if(table, [](const siggen::CommandOption &entry) { return entry.name == "snr"; });
    table.push_back({"files", "N", "files per SNR step (5)", siggen::integerInto(files)});
    table.push_back(
        {"snr", "LIST", "comma-separated SNR steps in dB (10,0,-3)", siggen::numbersInto(snrs)});
    table.push_back(
        {"events", "", "list every event and the lines sent", siggen::switchOn(events)});
    // Each switch entry sets its bool when the option is present.
    const auto flag = [](bool &target) { return siggen::switchOn(target); };
    table.push_back({"carrier", "DB", "a steady carrier this far above the beacon, 350 Hz above it",
                     siggen::numberInto(carrierDb)});
    table.push_back({"station", "DB", "another station keying traffic, 420 Hz below the beacon",
                     siggen::numberInto(stationDb)});
    table.push_back({"second-beacon", "", "another beacon 600 Hz above", flag(secondBeacon)});
    table.push_back({"agc", "A,R",
                     "a receiver's AGC on the sum: attack and release in seconds (e.g. 0.005,0.3)",
                     siggen::numbersInto(agc)});
    table.push_back({"hint-tone", "", "give the decoder the beacon's tone", flag(hintTone)});
    table.push_back({"hint-wpm", "", "give the decoder the beacon's speed", flag(hintWpm)});
    std::vector<std::string> operands;
    std::string error;
    // A parse error, a stray operand, fewer than 1 file per step, a sample rate outside 8000 to
    // 48000 Hz or a malformed AGC pair prints the help and exits with status 2.
    if (!siggen::parseCommandLine(argc, argv, table, operands, error) || !operands.empty() ||
        files < 1 || options.sampleRate < 8000 || options.sampleRate > 48000 ||
        (!agc.empty() && (agc.size() != 2 || agc[0] <= 0 || agc[1] <= 0))) {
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
        // Each file of a step gets its own seed, spaced by 1000; with seed 1 the files use 1,
        // 1001, 2001 and so on, and each SNR step reuses the same seeds.
        for (int f = 0; f < files; ++f) {
            auto o = options;
            o.snrDb = snr;
            o.seed = options.seed + static_cast<unsigned long long>(f) * 1000;
            auto signal = siggen::generate(o);
            // The extra signals are scaled to the beacon tone's own amplitude, read from a second
            // BeaconSignal built with the same options; an empty file gives 0.
            const double amplitude = signal.samples.empty() ? 0 : [&] {
                siggen::BeaconSignal probe(o);
                return probe.toneAmplitude();
            }();
            // Generates another signal without noise at the same rate, with a 0.3 s lead-in and no
            // tail, at db relative to the beacon tone (6 dB multiplies the amplitude by about 2),
            // adds it sample by sample over the shorter of the two lengths and returns its sent
            // lines.
            const auto add = [&](siggen::Options other, double db) {
                other.sampleRate = o.sampleRate;
                other.noise = false;
                other.amplitude = amplitude * std::pow(10.0, db / 20);
                other.leadInS = 0.3;
                other.tailS = 0;
                const auto extra = siggen::generate(other);
                for (std::size_t i = 0; i < signal.samples.size() && i < extra.samples.size(); ++i)
                    signal.samples[i] += extra.samples[i];
                return extra.truth;
            };
            // The carrier's step per sample is w radians; for a 700 Hz beacon at 8000 Hz the
            // carrier sits at 1050 Hz and w is about 0.825.
            if (carrierDb > -999) {
                const double w = 2 * std::numbers::pi * (o.toneHz + 350) / o.sampleRate;
                const double a = amplitude * std::pow(10.0, carrierDb / 20);
                for (std::size_t i = 0; i < signal.samples.size(); ++i)
                    signal.samples[i] +=
                        static_cast<float>(a * std::sin(w * static_cast<double>(i)));
            }
            // The other station keys traffic at 18 WPM over the whole file's length, with a seed
            // of its own.
            if (stationDb > -999) {
                siggen::Options other;
                other.seed = o.seed + 7;
                other.content = siggen::Content::Traffic;
                other.durationS = static_cast<double>(signal.samples.size()) / o.sampleRate;
                other.wpm = 18;
                other.toneHz = o.toneHz - 420;
                add(other, stationDb);
            }
            // The second beacon sends as many lines as the first at 16 WPM; its lines are added to
            // the truth so that it is scored like the first beacon.
            if (secondBeacon) {
                siggen::Options other;
                other.seed = o.seed + 11;
                other.lineCount = o.lineCount;
                other.wpm = 16;
                other.toneHz = o.toneHz + 600;
                const double endS = static_cast<double>(signal.samples.size()) / o.sampleRate;
                for (const auto &line : add(other, 0))
                    if (line.endS + 1 < endS) // lines cut off by the file's end do not count
                        signal.truth.push_back(line);
            }
            // A one-pole follower: attack 0.005 s at 8000 Hz gives 1 - exp(-1/40), about 0.025 per
            // sample, and release 0.3 s gives 1 - exp(-1/2400), about 0.0004, so the envelope
            // rises quickly on a key-down and falls slowly after it.
            if (!agc.empty()) {
                // The gain follows the envelope, fast down and slowly up.
                const double attack = 1 - std::exp(-1 / (agc[0] * o.sampleRate));
                const double release = 1 - std::exp(-1 / (agc[1] * o.sampleRate));
                // The envelope starts small, and the 1e-4 floor below limits the gain to 0.3 /
                // 1e-4 = 3000 on silence.
                double envelope = 1e-3;
                for (auto &sample : signal.samples) {
                    const double level = std::abs(static_cast<double>(sample));
                    envelope += (level - envelope) * (level > envelope ? attack : release);
                    // Each sample is scaled so the envelope is held near 0.3.
                    sample = static_cast<float>(0.3 * static_cast<double>(sample) /
                                                std::max(envelope, 1e-4));
                }
            }
            // A hint of 0 gives the decoder nothing; with --hint-tone or --hint-wpm it gets the
            // values the signal was made with.
            cw::Hints given;
            given.toneHz = hintTone ? o.toneHz : 0;
            given.wpm = hintWpm ? o.wpm : 0;
            const std::clock_t start = std::clock(); // processor time: fair on a busy machine
            cw::Decoder decoder(signal.sampleRate, given);
            decoder.feed(signal.samples);
            decoder.finish();
            const auto found = decoder.takeEvents();
            // The time covers making the decoder, feeding the samples, finishing and taking the
            // events, not the signal's generation.
            seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            audio += static_cast<double>(signal.samples.size()) / signal.sampleRate;
            // The events found are scored against the sent lines, including the second beacon's
            // when it was added.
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
        // Exact lines are shown as a percentage of lines sent, and the speed as seconds of audio
        // over processor seconds spent decoding, summed over the step's files.
        std::printf("| %+.1f | %.0f %% | %d | %d | %d | %.0f |\n", snr, 100.0 * exact / lines,
                    lines, wrong, doubtful, audio / seconds);
        // Flushing lets each row appear as soon as its step is done, even when the output goes to
        // a pipe.
        std::fflush(stdout);
    }
    return 0;
}
