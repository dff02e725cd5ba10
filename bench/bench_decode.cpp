// Decoding a whole text against the bound of looking at every byte once (memchr for line ends).

#include "decoder/beacon_decoder.h"
#include "decoder/frame_store.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

namespace {

using namespace corvessa;

// Beacon lines as operators type them, with a noise line now and then; cut at `size` bytes.
std::string beaconText(std::size_t size)
{
    static constexpr std::array<std::string_view, 5> Lines{
        "ON01TR 02 A2 80 2C 16 6F 71 78", "on02tr 01 b4 90 30 18 64 66 6a",
        "ON01TR02A3812D146F7179",         "qsb, lost the end of this one: ON01TR 02 A1",
        "ON02TR 02 B6 91 30 18 66 68 6C",
    };
    std::string text;
    text.reserve(size + 64);
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += Lines[i % Lines.size()];
        text += "\r\n";
    }
    text.resize(size);
    return text;
}

std::size_t linesSize(std::size_t lines)
{
    std::string text = beaconText(lines * 64);
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines; ++i)
        at = text.find("\r\n", at) + 2;
    return at;
}

void BM_Decode(benchmark::State &state)
{
    const std::string text = beaconText(static_cast<std::size_t>(state.range(0)));
    FrameStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeBeaconText(text, store));
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = static_cast<double>(store.count());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_MemchrScan(benchmark::State &state)
{
    const std::string text = beaconText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t lines = 0;
        const char *p = text.data();
        const char *const end = p + text.size();
        while (const void *found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            p = static_cast<const char *>(found) + 1;
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

int main(int argc, char **argv)
{
    // The same two sizes for both: 1 MiB, and exactly 100,000 lines.
    const auto oneMebibyte = std::int64_t{1} << 20;
    const auto hundredThousandLines = static_cast<std::int64_t>(linesSize(100000));
    for (const auto size : {oneMebibyte, hundredThousandLines}) {
        benchmark::RegisterBenchmark("BM_Decode", BM_Decode)->Arg(size);
        benchmark::RegisterBenchmark("BM_MemchrScan", BM_MemchrScan)->Arg(size);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
