/*
 * Measures the peak resident memory of generating and decoding hours of busy-band audio by
 * rerunning the program as a child process. printMemory starts the child twice through runChild,
 * once generating only and once decoding, using the switches from the header. In the child,
 * memoryChild feeds BusyAudio to the decoder block by block and prints its counts, times and the
 * kernel's peak resident size on standard output. The parent reads that output through a pipe and
 * parses it.
 */
#include "bench/sensitivity/memory_child.h"

#include "bench/sensitivity/busy_audio.h"
#include "cw/cw_decoder.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sensitivity {

namespace {

// The beacon's SNR over the long recording: near the decoder's limit, where most is held.
constexpr double MemorySnrDb = 3;

struct ChildReport
{
    long maxRssKb = 0;
    std::string output;
};

// The process's own peak resident memory, kB, from the kernel's high-water mark of its address
// space. The resource usage of a forked child would count the parent's pages as well: a child
// starts as a copy of the parent, and its peak outlives the exec.
long peakKb()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    // Returns 0 when the file cannot be opened or has no VmHWM line.
    long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

ChildReport runChild(const char *self, const Settings &settings, bool generateOnly)
{
    ChildReport report;
    int pipeEnds[2];
    // Without a pipe nothing is run, and the report keeps zero memory and empty output.
    if (pipe(pipeEnds) != 0)
        return report;
    const pid_t child = fork();
    if (child == 0) {
        // The child's standard output goes into the pipe; the child closes the read end because
        // only the parent reads.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        const std::string hours = std::to_string(settings.memoryHours);
        const std::string rate = std::to_string(settings.memoryRate);
        execl(self, self, generateOnly ? ChildGenerateOption : ChildDecodeOption, hours.c_str(),
              rate.c_str(), static_cast<char *>(nullptr));
        // Reached only when execl fails; _exit stops the child from running the parent's code or
        // flushing its buffers.
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once the child's copy closes at exit.
    close(pipeEnds[1]);
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        report.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Skips the first four printed fields and takes the fifth, the child's peakKb value.
    std::sscanf(report.output.c_str(), "%*s %*s %*s %*s %ld", &report.maxRssKb);
    return report;
}

} // namespace

int memoryChild(double hours, double rate, bool generateOnly)
{
    BusyBand band;
    band.snrDb = MemorySnrDb;
    // A fixed seed of 1 gives both children the same audio.
    BusyAudio source(band, rate, hours * 3600, 1);
    std::vector<float> block(4096);
    std::size_t beacons = 0;
    std::unique_ptr<cw::Decoder> decoder;
    if (!generateOnly)
        decoder = std::make_unique<cw::Decoder>(rate);
    double decodeSeconds = 0;
    while (const std::size_t n = source.read(block)) {
        // Only feed and takeEvents are timed, so generation time stays out of the decoding speed.
        if (decoder) {
            const auto before = std::chrono::steady_clock::now();
            decoder->feed(std::span(block).first(n));
            for (const auto &event : decoder->takeEvents())
                beacons += event.kind == cw::EventKind::Beacon;
            decodeSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        }
    }
    if (decoder) {
        // finish lets the decoder report what it still holds at the end of the audio.
        decoder->finish();
        for (const auto &event : decoder->takeEvents())
            beacons += event.kind == cw::EventKind::Beacon;
    }
    std::printf("%zu %zu %.3f %.1f %ld\n", beacons, source.truth().size(), decodeSeconds,
                source.durationS(), peakKb());
    return 0;
}

void printMemory(const char *self, const Settings &settings)
{
    const ChildReport alone = runChild(self, settings, true);
    const ChildReport decoding = runChild(self, settings, false);
    unsigned long beacons = 0;
    unsigned long lines = 0;
    double seconds = 0;
    double duration = 0;
    // Counts and times come from the decoding run only; the generate-only run supplies just its
    // peak memory.
    std::sscanf(decoding.output.c_str(), "%lu %lu %lf %lf", &beacons, &lines, &seconds, &duration);
    std::printf("Memory: a %.1f-hour recording of a busy band at %g Hz fed block by block: peak "
                "RSS %.1f MB "
                "decoding, %.1f MB generating alone",
                duration / 3600, settings.memoryRate, static_cast<double>(decoding.maxRssKb) / 1024,
                static_cast<double>(alone.maxRssKb) / 1024);
    // Example: 7,200 s of audio decoded in 36 s prints 200 times faster than real time.
    if (seconds > 0)
        std::printf("; %lu of %lu lines at %+g dB, decoded %.0f times faster than real time",
                    beacons, lines, MemorySnrDb, duration / seconds);
    std::printf("\n");
}

} // namespace sensitivity
