// The batch tool's input path: cutting a log into lines, alone and after reading it through its
// byte order mark (UTF-8 passed on, UTF-16 converted), on the same text in one run.

#include "cli/line_splitter.h"
#include "cli/text_transcoder.h"

#include <array>
#include <benchmark/benchmark.h>
#include <string>
#include <string_view>

namespace {

using namespace corvessa;

constexpr std::size_t LogSize = 8 << 20;
constexpr std::size_t ChunkSize = 1 << 16;

std::string beaconLog()
{
    static constexpr std::array<std::string_view, 4> Lines{
        "ON01TR 02 A2 80 2C 16 6F 71 78", "on02tr 01 b4 90 30 18 64 66 6a",
        "qsb, lost the end of this one: ON01TR 02 A1", "ON02TR02B69130186668 6C"};
    std::string text;
    for (std::size_t i = 0; text.size() < LogSize; ++i) {
        text += Lines[i % Lines.size()];
        text += "\r\n";
    }
    return text;
}

std::string utf16Le(std::string_view ascii)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Feeds bytes in the tool's chunk size; with transcode, through a TextTranscoder first.
void splitLog(benchmark::State &state, const std::string &bytes, bool transcode)
{
    for (auto _ : state) {
        LineSplitter splitter;
        TextTranscoder transcoder;
        std::size_t lines = 0;
        const auto onLine = [&lines](std::string_view) { ++lines; };
        for (std::size_t at = 0; at < bytes.size(); at += ChunkSize) {
            const auto chunk = std::string_view(bytes).substr(at, ChunkSize);
            splitter.feed(transcode ? transcoder.feed(chunk) : chunk, onLine);
        }
        splitter.feed(transcoder.finish(), onLine);
        splitter.finish(onLine);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_SplitUtf8(benchmark::State &state)
{
    splitLog(state, beaconLog(), false);
}

void BM_TranscodeAndSplitUtf8(benchmark::State &state)
{
    splitLog(state, beaconLog(), true);
}

void BM_TranscodeAndSplitUtf16(benchmark::State &state)
{
    splitLog(state, utf16Le(beaconLog()), true);
}

} // namespace

BENCHMARK(BM_SplitUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranscodeAndSplitUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranscodeAndSplitUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
