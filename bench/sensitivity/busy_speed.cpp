/*
 * Measures how fast the decoder reads a long busy band on one core, beside sox and multimon-ng
 * tuned to the beacon alone. BusyAudio is drained block by block into a 16-bit WAV file. The
 * process then pins itself to its current core with OneCore and times the decoder on that file
 * against its own processor time, and times the external pipeline against the processor time of
 * the children it waited for. Both are scored against the beacon lines BusyAudio reports as sent,
 * printed as one table row each, and checked against the two musts before the WAV file is removed.
 */
#include "bench/sensitivity/busy_speed.h"

#include "bench/sensitivity/busy_audio.h"
#include "bench/sensitivity/multimon_runner.h"
#include "cli/sound_file_decoding.h"
#include "tools/siggen/line_score.h"
#include "tools/siggen/sound_file_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace sensitivity {

namespace {

// The musts: the whole band decoded this many times faster than real time on one core, taking
// at most this many times the processor time of sox and multimon-ng on the beacon's tone alone.
constexpr double MinTimesRealTime = 200;
// Ratio of the decoder's processor time to the external pipeline's: 3.0 s against 1.0 s still
// meets it, 3.1 s does not.
constexpr double MaxTimesMultimon = 3;

// Sample rate of the busy band and of the WAV file written from it.
constexpr double BusyRate = 48000;

// Elapsed steady-clock seconds and user plus system processor seconds over the same piece of work.
struct Timing
{
    double wallS = 0;
    double cpuS = 0;
};

double seconds(const timeval &time)
{
    // Example: 2 s and 500000 µs give 2.5 s.
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Processor time so far, user and system added, for RUSAGE_SELF or RUSAGE_CHILDREN; only the
// difference of two calls is used.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Times `work`: wall clock and the processor time of this process (all its threads) or of the
// children it waited for.
template <typename Work> Timing timed(int who, Work &&work)
{
    // Processor time is read around the clock readings, so the difference covers the work and
    // little else.
    const double cpuBefore = cpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            cpuSeconds(who) - cpuBefore};
}

// Keeps this thread, and the threads and processes it starts, on the core it runs on, until
// destroyed.
class OneCore
{
public:
    // Records the current affinity so it can be put back, then narrows it to the one CPU this
    // thread is on now; threads and child processes started afterwards inherit the narrowed set.
    OneCore()
    {
        m_restore = sched_getaffinity(0, sizeof m_before, &m_before) == 0;
        // sched_getcpu gives -1 on failure, and clamping to 0 then pins to CPU 0.
        m_cpu = std::max(sched_getcpu(), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(static_cast<std::size_t>(m_cpu), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore()
    {
        // The affinity is restored only when the earlier query succeeded; after a failed query the
        // one-core affinity stays in place.
        if (m_restore)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    OneCore(const OneCore &) = delete;
    OneCore &operator=(const OneCore &) = delete;

    int cpu() const { return m_cpu; }

private:
    cpu_set_t m_before{};
    bool m_restore = false;
    int m_cpu = 0;
};

// The last column is audio seconds per processor second; zero processor time prints 0 rather than
// dividing by it.
void printRow(const char *who, int exact, std::size_t sent, const Timing &timing, double audioS)
{
    std::printf("| %s | %d of %zu | %.2f | %.2f | %.0f |\n", who, exact, sent, timing.wallS,
                timing.cpuS, timing.cpuS > 0 ? audioS / timing.cpuS : 0);
}

} // namespace

void printBusySpeed(const Settings &settings, bool multimon, const std::filesystem::path &folder)
{
    const BusyBand band;
    BusyAudio audio(band, BusyRate, settings.speedMinutes * 60, settings.seed);
    const std::filesystem::path wav = folder / "busy.wav";
    {
        siggen::SoundFileWriter writer(wav.string(), siggen::FileFormat::Wav,
                                       siggen::SampleType::Int16, BusyRate);
        std::vector<float> block(8192);
        // read returns 0 only once the audio is used up, which ends the loop; a short last block
        // is written with just its n samples.
        while (const std::size_t n = audio.read(block))
            writer.write(std::span(block).first(n));
        writer.close();
    }
    const double audioS = audio.durationS();
    const auto &sent = audio.truth();

    // Pinned only after the file is written, so generation is neither timed nor restricted, and
    // both decoders run on the same core.
    const OneCore core;
    std::vector<cw::Event> events;
    corvessa::SoundResult result;
    // Events are only collected through the callback; scoring happens afterwards, outside the
    // timed work.
    const Timing corvessa = timed(RUSAGE_SELF, [&] {
        result = corvessa::decodeSoundFile(wav.string(), {},
                                           [&events](const cw::Event &e) { events.push_back(e); });
    });
    const siggen::LineScore score = siggen::scoreLines(sent, events);
    std::string heard;
    const Timing tuned =
        multimon
            ? timed(RUSAGE_CHILDREN,
                    [&] {
                        heard = multimonFileText(wav, band.beaconHz - TunedHalfWidthHz,
                                                 band.beaconHz + TunedHalfWidthHz, band.beaconWpm);
                    })
            : Timing{};
    // A line counts for multimon-ng when its text, without blanks, appears anywhere in
    // multimon-ng's blank-free output.
    int multimonExact = 0;
    for (const auto &line : sent)
        multimonExact += heard.find(withoutBlanks(line.text)) != std::string::npos;

    std::printf(
        "\nSpeed on one core (CPU %d): %.1f minutes of a busy band at %g Hz, 16-bit WAV: "
        "a %g WPM beacon at %g Hz, %+g dB;\nanother station keying traffic at %g Hz, "
        "%g WPM, %+g dB beside the beacon; a steady carrier at %g Hz, %+g dB beside it.\n\n",
        core.cpu(), audioS / 60, BusyRate, band.beaconWpm, band.beaconHz, band.snrDb,
        band.stationHz, band.stationWpm, band.stationDb, band.carrierHz, band.carrierDb);
    std::printf("| decoding | beacon lines exact | wall s | CPU s | times real time (CPU) |\n");
    std::printf("|---|---|---|---|---|\n");
    printRow("Corvessa, whole band, no hints", score.exact, sent.size(), corvessa, audioS);
    if (multimon)
        printRow("sox + multimon-ng, the beacon's tone alone", multimonExact, sent.size(), tuned,
                 audioS);
    // A read error means the timings cover less audio than audioS, so it is reported below the
    // table.
    if (!result.error.empty())
        std::printf("\nThe recording was not read to its end: %s\n", result.error.c_str());

    // Example: 600 s of audio in 2.5 processor seconds is 240 times real time, which meets 200.
    const double timesRealTime = corvessa.cpuS > 0 ? audioS / corvessa.cpuS : 0;
    std::printf("\nMust, at least %.0f times real time on one core: %.0f, %s\n", MinTimesRealTime,
                timesRealTime, timesRealTime >= MinTimesRealTime ? "met" : "NOT MET");
    // The ratio is skipped when multimon-ng did not run or reported no processor time, so it never
    // divides by zero.
    if (multimon && tuned.cpuS > 0) {
        const double ratio = corvessa.cpuS / tuned.cpuS;
        std::printf("Must, within %.0f times the CPU time of sox + multimon-ng: %.2f times, %s\n",
                    MaxTimesMultimon, ratio, ratio <= MaxTimesMultimon ? "met" : "NOT MET");
    }
    // The WAV file is deleted whatever the results were.
    std::filesystem::remove(wav);
}

} // namespace sensitivity
