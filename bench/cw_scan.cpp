// A quick scan of the CW decoder for tuning: beacon lines decoded exactly over SNR for one
// generated scenario, with every event listed on request. Not a test; prints a table.
//
//   cw_scan [--wpm W] [--tone HZ] [--rate HZ] [--lines N] [--snr LIST] [--s-curve HZ]
//           [--doppler HZ/S] [--fade DB] [--fade-rate HZ] [--nulls DB] [--null-ms MIN,MAX]
//           [--null-every MIN,MAX] [--dropout-ms MIN,MAX] [--jitter F] [--weight W] [--prefix TEXT]
//           [--unspaced] [--separator pause|bt|ar] [--seed N] [--events] [--gap-wpm W]
//           [--carrier DB] [--station DB] [--second-beacon] [--hint-tone] [--hint-wpm]
//
// --carrier adds a steady carrier DB above the beacon 350 Hz above its tone, --station
// another station keying traffic DB above the beacon 420 Hz below it, --second-beacon another
// beacon 600 Hz above it (its lines count too); --hint-* give the decoder the beacon's tone or
// speed.

#include "cw/cw_decoder.h"
#include "tools/siggen/beacon_signal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <sstream>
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
    double carrierDb = -999;
    double stationDb = -999;
    bool secondBeacon = false;
    bool hintTone = false;
    bool hintWpm = false;
    double fadeRate = 0.15;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        // "MIN,MAX" into two numbers, scaled.
        const auto range = [&](double &low, double &high, double scale) {
            const auto text = value();
            const auto comma = text.find(',');
            low = std::stod(text.substr(0, comma)) * scale;
            high = comma == std::string::npos ? low : std::stod(text.substr(comma + 1)) * scale;
        };
        if (arg == "--wpm")
            options.wpm = std::stod(value());
        else if (arg == "--tone")
            options.toneHz = std::stod(value());
        else if (arg == "--rate")
            options.sampleRate = std::stod(value());
        else if (arg == "--files")
            files = std::stoi(value());
        else if (arg == "--lines")
            options.lineCount = std::stoi(value());
        else if (arg == "--s-curve")
            options.driftHalfSpanHz = std::stod(value());
        else if (arg == "--doppler")
            options.driftHzPerS = std::stod(value());
        else if (arg == "--fade") {
            options.fadeDepthDb = std::stod(value());
        } else if (arg == "--fade-rate")
            fadeRate = std::stod(value());
        else if (arg == "--nulls")
            options.nullDepthDb = std::stod(value());
        else if (arg == "--null-ms")
            range(options.nullMinS, options.nullMaxS, 0.001);
        else if (arg == "--null-every")
            range(options.nullEveryMinS, options.nullEveryMaxS, 1);
        else if (arg == "--dropout-ms")
            range(options.dropoutMinS, options.dropoutMaxS, 0.001);
        else if (arg == "--jitter")
            options.jitter = std::stod(value());
        else if (arg == "--weight")
            options.weight = std::stod(value());
        else if (arg == "--prefix")
            options.layout.prefix = value();
        else if (arg == "--unspaced")
            options.layout.pairGaps = options.layout.identifierGap = false;
        else if (arg == "--separator") {
            const auto v = value();
            options.layout.separator = v == "bt"   ? siggen::Separator::Break
                                       : v == "ar" ? siggen::Separator::EndOfMessage
                                                   : siggen::Separator::LongPause;
        } else if (arg == "--seed")
            options.seed = std::stoull(value());
        else if (arg == "--events")
            events = true;
        else if (arg == "--gap-wpm")
            options.gapWpm = std::stod(value());
        else if (arg == "--carrier")
            carrierDb = std::stod(value());
        else if (arg == "--station")
            stationDb = std::stod(value());
        else if (arg == "--second-beacon")
            secondBeacon = true;
        else if (arg == "--hint-tone")
            hintTone = true;
        else if (arg == "--hint-wpm")
            hintWpm = true;
        else if (arg == "--snr") {
            snrs.clear();
            std::stringstream list(value());
            std::string item;
            while (std::getline(list, item, ','))
                snrs.push_back(std::stod(item));
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    options.fadeRateHz = fadeRate;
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
            auto signal = siggen::generate(o);
            const double amplitude = signal.samples.empty() ? 0 : [&] {
                siggen::BeaconSignal probe(o);
                return probe.toneAmplitude();
            }();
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
            if (carrierDb > -999) {
                const double w = 2 * std::numbers::pi * (o.toneHz + 350) / o.sampleRate;
                const double a = amplitude * std::pow(10.0, carrierDb / 20);
                for (std::size_t i = 0; i < signal.samples.size(); ++i)
                    signal.samples[i] +=
                        static_cast<float>(a * std::sin(w * static_cast<double>(i)));
            }
            if (stationDb > -999) {
                siggen::Options other;
                other.seed = o.seed + 7;
                other.content = siggen::Content::Traffic;
                other.durationS = static_cast<double>(signal.samples.size()) / o.sampleRate;
                other.wpm = 18;
                other.toneHz = o.toneHz - 420;
                add(other, stationDb);
            }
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
            cw::Hints given;
            given.toneHz = hintTone ? o.toneHz : 0;
            given.wpm = hintWpm ? o.wpm : 0;
            const std::clock_t start = std::clock(); // processor time: fair on a busy machine
            cw::Decoder decoder(signal.sampleRate, given);
            decoder.feed(signal.samples);
            decoder.finish();
            const auto found = decoder.takeEvents();
            seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            audio += static_cast<double>(signal.samples.size()) / signal.sampleRate;
            lines += static_cast<int>(signal.truth.size());
            for (const auto &event : found) {
                if (events)
                    std::printf("  %s %7.2f-%7.2f %.3f %6.1f Hz %4.1f WPM %s\n",
                                event.kind == cw::EventKind::Beacon     ? "B"
                                : event.kind == cw::EventKind::Doubtful ? "D"
                                                                        : "T",
                                event.startS, event.endS, event.confidence, event.toneHz, event.wpm,
                                event.text.c_str());
                if (event.kind == cw::EventKind::Doubtful)
                    ++doubtful;
                if (event.kind != cw::EventKind::Beacon)
                    continue;
                bool match = false;
                for (const auto &truth : signal.truth)
                    match = match ||
                            (truth.text == event.text && std::abs(truth.startS - event.startS) < 1);
                match ? ++exact : ++wrong;
            }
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
