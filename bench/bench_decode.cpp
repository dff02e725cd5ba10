// Decoding 100,000 beacon lines along each path a program runs, block-wise and plain side by
// side, against the bound of looking at every byte once (memchr for line ends).
//
// Paths: the window's (its raw UTF-16 text, blocks ended by U+2029), the batch tool's (the line
// splitter, then decodeBeaconLine for every line), and a UTF-8 text with CR LF line ends.

#include "cli/line_splitter.h"
#include "decoder/beacon_decoder.h"
#include "decoder/block_decoding.h"
#include "decoder/frame_store.h"
#include "decoder/telemetry_frame.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <utility>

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

// Bytes of the first `lines` lines of beaconText, line ends included.
std::size_t linesSize(std::size_t lines)
{
    std::string text = beaconText(lines * 64);
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines; ++i)
        at = text.find("\r\n", at) + 2;
    return at;
}

// The text as the window's input box hands it over: UTF-16 with U+2029 after each line.
std::u16string windowText(const std::string &text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += u'\u2029';
            ++i;
        } else {
            out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
        }
    }
    return out;
}

// Arguments: the text size in bytes, then 1 to ask for block-wise decoding or 0 for plain.
void BM_WindowText(benchmark::State &state)
{
    const std::u16string text = windowText(beaconText(static_cast<std::size_t>(state.range(0))));
    const BlockDecodingScope mode(state.range(1) != 0);
    state.SetLabel(mode.blockWise() ? "block-wise" : "plain");
    FrameStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeBeaconText(text, u'\u2029', store));
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = static_cast<double>(store.count());
}

void BM_BatchToolLines(benchmark::State &state)
{
    const std::string text = beaconText(static_cast<std::size_t>(state.range(0)));
    const BlockDecodingScope mode(state.range(1) != 0);
    state.SetLabel(mode.blockWise() ? "block-wise" : "plain");
    std::int64_t frames = 0;
    for (auto _ : state) {
        LineSplitter splitter;
        TelemetryFrame frame;
        frames = 0;
        const auto onLine = [&](std::string_view line) {
            if (decodeBeaconLine(line, frame))
                ++frames;
        };
        splitter.feed(text, onLine);
        splitter.finish(onLine);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_Utf8Text(benchmark::State &state)
{
    const std::string text = beaconText(static_cast<std::size_t>(state.range(0)));
    const BlockDecodingScope mode(state.range(1) != 0);
    state.SetLabel(mode.blockWise() ? "block-wise" : "plain");
    FrameStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeBeaconText(text, store));
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = static_cast<double>(store.count());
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
}

} // namespace

int main(int argc, char **argv)
{
    const auto size = static_cast<std::int64_t>(linesSize(100000));
    using Function = void (*)(benchmark::State &);
    const std::array<std::pair<const char *, Function>, 3> paths{{
        {"BM_WindowText", BM_WindowText},
        {"BM_BatchToolLines", BM_BatchToolLines},
        {"BM_Utf8Text", BM_Utf8Text},
    }};
    for (const auto &[name, function] : paths)
        benchmark::RegisterBenchmark(name, function)
            ->Args({size, 1})
            ->Args({size, 0})
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MemchrScan", BM_MemchrScan)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
