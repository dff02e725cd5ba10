/*
 * Builds receiver-like test audio for each column of Receivers and prints, per SNR step, how many
 * beacon lines the decoder and multimon-ng got exactly. runReceiver splits the step's lines into
 * files of four and keys them with keyLines. It then adds a second beacon, a carrier or traffic as
 * the column asks, then Gaussian noise scaled to the SNR and optionally passed through
 * receiverFilter, and applies agc to the whole sum last. Each file is decoded and matched against
 * its sent texts, and multimon-ng, when present, runs on the same samples.
 */
#include "bench/sensitivity/receivers.h"

#include "bench/sensitivity/decode_run.h"
#include "bench/sensitivity/multimon_runner.h"
#include "bench/sensitivity/sweep.h"
#include "tools/siggen/beacon_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace sensitivity {
namespace {

constexpr double BeaconHz = 1000;
constexpr double BeaconWpm = 20;
// Lines per generated file; a step of 20 lines takes five files.
constexpr int LinesPerFile = 4;

// What a column adds to a plain 20 WPM beacon in white noise.
struct Receiver
{
    const char *name;
    double carrierDb = -999;   // steady carrier this far above the beacon, 350 Hz above it
    double stationDb = -999;   // traffic at 18 WPM this far above the beacon, 420 Hz below it
    double gapWpm = 0;         // wide spacing
    double retuneHz = 0;       // every other line this far up
    double pauseS = 2;         // between lines
    bool agc = false;          // fast attack, 0.3 s release
    bool filtered = false;     // noise through 300-2,700 Hz
    bool secondBeacon = false; // another beacon at 16 WPM, 600 Hz above
};

// Positional initializers fill the fields in declaration order, so -999 and the defaults are
// written out up to the field a column changes; -999 leaves the carrier or station out.
const Receiver Receivers[] = {
    {"carrier 12 dB above", 12},
    {"station 6 dB weaker", -999, -6},
    {"station 6 dB stronger", -999, 6},
    {"wide spacing 20/8 WPM", -999, -999, 8},
    {"retune 180 Hz", -999, -999, 0, 180},
    {"pauses 30 s", -999, -999, 0, 0, 30},
    {"AGC", -999, 6, 0, 0, 2, true},
    {"300-2,700 Hz filter", -999, -999, 0, 0, 2, false, true},
    {"two beacons", -999, -999, 0, 0, 2, false, false, true},
};

void add(std::vector<float> &samples, const std::vector<float> &other)
{
    // Adds only over the shorter length; callers resize samples first when other may be longer.
    for (std::size_t i = 0; i < samples.size() && i < other.size(); ++i)
        samples[i] += other[i];
}

// Beacon lines one by one, each on its tone, from `startS`; returns their truth.
std::vector<siggen::TruthLine> keyLines(std::vector<float> &samples, siggen::Options options,
                                        int lines, double retuneHz, double startS)
{
    std::vector<siggen::TruthLine> truth;
    const double baseHz = options.toneHz;
    double at = startS;
    for (int i = 0; i < lines; ++i) {
        options.lineCount = 1;
        // A different seed for each line.
        options.seed += 17;
        // Odd-numbered lines move up by retuneHz: with 180 Hz the tones run 1000, 1180, 1000,
        // 1180.
        options.toneHz = baseHz + (i % 2 ? retuneHz : 0);
        // Each line is generated as a whole signal with silence until `at`, so adding it from
        // sample 0 places it in time; tailS 0 keeps trailing silence out.
        options.leadInS = at;
        options.tailS = 0;
        const siggen::Signal line = siggen::generate(options);
        if (line.samples.size() > samples.size())
            samples.resize(line.samples.size(), 0.0F);
        add(samples, line.samples);
        truth.push_back(line.truth.front());
        // The next line starts one pause after this one ends.
        at = line.truth.front().endS + options.layout.pauseS;
    }
    return truth;
}

// Biquad band edges of a receiver's filter: fourth-order high-pass at 300 Hz and low-pass at
// 2,700 Hz (two Butterworth sections each).
void receiverFilter(std::vector<float> &samples, double rate)
{
    // One second-order section run in place over the whole vector with its state starting at zero;
    // the feedback coefficients 2c and 1 - alpha are written out, and everything is divided by a0.
    const auto section = [&](bool highPass, double hz, double q) {
        const double w = 2 * std::numbers::pi * hz / rate;
        const double alpha = std::sin(w) / (2 * q);
        const double c = std::cos(w);
        const double b0 = highPass ? (1 + c) / 2 : (1 - c) / 2;
        const double b1 = highPass ? -(1 + c) : 1 - c;
        const double a0 = 1 + alpha;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto &sample : samples) {
            const double x = sample;
            const double y = (b0 * x + b1 * x1 + b0 * x2 + 2 * c * y1 - (1 - alpha) * y2) / a0;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            sample = static_cast<float>(y);
        }
    };
    // Each Q runs one high-pass and one low-pass section, so each band edge gets two cascaded
    // sections.
    for (const double q : {0.5412, 1.3066}) {
        section(true, 300, q);
        section(false, 2700, q);
    }
}

// A receiver's AGC: the gain follows the envelope, fast down (5 ms) and slowly up (0.3 s).
void agc(std::vector<float> &samples, double rate)
{
    // Per-sample smoothing factors: at 8000 Hz the attack spans 40 samples (about 0.025 per
    // sample) and the release 2,400 samples (about 0.0004).
    const double attack = 1 - std::exp(-1 / (0.005 * rate));
    const double release = 1 - std::exp(-1 / (0.3 * rate));
    double envelope = 1e-3;
    for (auto &sample : samples) {
        const double level = std::abs(static_cast<double>(sample));
        envelope += (level - envelope) * (level > envelope ? attack : release);
        // Scaled so that the envelope maps to 0.3; the 1e-4 floor caps the gain at 3,000 in
        // silence.
        sample = static_cast<float>(0.3 * static_cast<double>(sample) / std::max(envelope, 1e-4));
    }
}

StepResult runReceiver(const Settings &settings, const Receiver &receiver, double snr,
                       bool multimon, const std::filesystem::path &folder)
{
    StepResult step;
    step.corvessa.wrong = 0;
    step.multimon.available = multimon;
    const double rate = settings.rate;
    // Ceiling division: 22 lines at four per file give 6 files, the last one holding 2 lines.
    const int files = (settings.linesPerStep + LinesPerFile - 1) / LinesPerFile;
    for (int f = 0; f < files; ++f) {
        siggen::Options options;
        options.sampleRate = rate;
        options.wpm = BeaconWpm;
        options.gapWpm = receiver.gapWpm;
        options.toneHz = BeaconHz;
        // The generator adds no noise here; noise is made below so that receiverFilter can shape
        // it alone.
        options.noise = false;
        options.amplitude = 0.1;
        options.layout.pauseS = receiver.pauseS;
        // The seed depends on the file and not on the SNR, so every step keys the same lines.
        options.seed = settings.seed * 1000003ull + static_cast<unsigned long long>(f);
        const int lines = std::min(LinesPerFile, settings.linesPerStep - f * LinesPerFile);

        siggen::Signal signal;
        signal.sampleRate = rate;
        // The first beacon starts at 1.0 s and the second at 0.4 s, so the two overlap.
        signal.truth = keyLines(signal.samples, options, lines, receiver.retuneHz, 1.0);
        if (receiver.secondBeacon) {
            auto other = options;
            other.seed += 555;
            other.wpm = 16;
            other.gapWpm = 0;
            other.toneHz = BeaconHz + 600;
            std::vector<float> second;
            auto truth = keyLines(second, other, lines, 0, 0.4);
            signal.samples.resize(std::max(signal.samples.size(), second.size()), 0.0F);
            add(signal.samples, second);
            for (auto &line : truth)
                signal.truth.push_back(line);
        }
        // Appends one second of silence after the last line; duration includes it.
        signal.samples.resize(signal.samples.size() + static_cast<std::size_t>(rate), 0.0F);
        const auto duration = static_cast<double>(signal.samples.size()) / rate;
        if (receiver.carrierDb > -999) {
            // Example: 12 dB over 0.1 gives an amplitude of about 0.398.
            const double a = options.amplitude * std::pow(10.0, receiver.carrierDb / 20);
            const double w = 2 * std::numbers::pi * (BeaconHz + 350) / rate;
            for (std::size_t i = 0; i < signal.samples.size(); ++i)
                signal.samples[i] += static_cast<float>(a * std::sin(w * static_cast<double>(i)));
        }
        if (receiver.stationDb > -999) {
            siggen::Options traffic;
            traffic.seed = options.seed + 7;
            traffic.sampleRate = rate;
            traffic.content = siggen::Content::Traffic;
            // The traffic spans the whole file, the added second included.
            traffic.durationS = duration;
            traffic.wpm = 18;
            traffic.toneHz = BeaconHz - 420;
            traffic.noise = false;
            traffic.amplitude = options.amplitude * std::pow(10.0, receiver.stationDb / 20);
            traffic.leadInS = 0.3;
            add(signal.samples, siggen::generate(traffic).samples);
        }
        // Noise is drawn into its own vector so that receiverFilter touches only the noise; its
        // sigma sets the beacon's amplitude at `snr` over the noise.
        std::vector<float> noise(signal.samples.size());
        std::mt19937_64 random(options.seed * 31 + 1);
        std::normal_distribution<float> gaussian(
            0.0F, static_cast<float>(siggen::noiseSigmaFor(options.amplitude, snr, rate)));
        for (auto &n : noise)
            n = gaussian(random);
        if (receiver.filtered)
            receiverFilter(noise, rate);
        add(signal.samples, noise);
        // AGC acts on the full mix, so a strong station or carrier raises the envelope and lowers
        // the beacon's gain.
        if (receiver.agc)
            agc(signal.samples, rate);

        // Sent texts are kept as a set: a line decoded twice counts once, and any beacon text not
        // in the set counts as wrong.
        std::set<std::string> sent;
        for (const auto &line : signal.truth)
            sent.insert(line.text);
        step.corvessa.lines += static_cast<int>(signal.truth.size());
        step.multimon.lines += static_cast<int>(signal.truth.size());
        const Decoded decoded = decodeCorvessa(signal.samples, rate);
        std::set<std::string> found;
        for (const auto &event : decoded.events) {
            if (event.kind != cw::EventKind::Beacon)
                continue;
            if (sent.count(event.text))
                found.insert(event.text);
            else
                ++step.corvessa.wrong;
        }
        step.corvessa.exact += static_cast<int>(found.size());
        if (multimon) {
            // Tuned to the first line's tone and the beacon's speed, as an operator would.
            const std::string heard = multimonText(signal, BeaconHz, BeaconWpm, folder);
            for (const auto &line : signal.truth)
                if (heard.find(withoutBlanks(line.text)) != std::string::npos)
                    ++step.multimon.exact;
        }
    }
    return step;
}

} // namespace

void printReceiverSweep(const Settings &settings, bool multimon,
                        const std::filesystem::path &folder)
{
    std::printf("\nReceiver-like audio: beacon lines decoded exactly, %d per step and column, "
                "20 WPM at %.0f Hz,\n%g Hz audio. multimon-ng is tuned to the beacon's first tone "
                "and speed.\n\n",
                settings.linesPerStep, BeaconHz, settings.rate);
    std::printf("| SNR dB |");
    for (const auto &receiver : Receivers)
        std::printf(" %s: Corvessa | multimon-ng |", receiver.name);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < std::size(Receivers); ++i)
        std::printf("---|---|");
    std::printf("\n");
    for (const double snr : settings.snrs) {
        std::printf("| %+.1f |", snr);
        // Output is flushed after each cell so the table shows progress while long steps run.
        std::fflush(stdout);
        for (const auto &receiver : Receivers) {
            const StepResult step = runReceiver(settings, receiver, snr, multimon, folder);
            std::printf(" %s | %s |", cell(step.corvessa).c_str(), cell(step.multimon).c_str());
            std::fflush(stdout);
        }
        std::printf("\n");
    }
}

} // namespace sensitivity
