// Drives the CW decoder through its public API with a script read from the input: blocks of
// arbitrary floats (NaN, infinities, huge and denormal values), keyed tones, silence and hint
// changes, at any block size. Whatever it is fed, the events it reports must come in time order,
// each ending no earlier than it starts, with finite values; memory is bounded by the fuzzer's
// -rss_limit_mb.

#include "cw/cw_decoder.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

class Script
{
public:
    Script(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    std::uint8_t byte() { return done() ? 0 : m_data[m_at++]; }
    float anyFloat()
    {
        std::array<std::uint8_t, 4> bits{byte(), byte(), byte(), byte()};
        float value = 0;
        std::memcpy(&value, bits.data(), sizeof value);
        return value;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

bool finite(const cw::Event &event)
{
    return std::isfinite(event.startS) && std::isfinite(event.endS) &&
           std::isfinite(event.confidence) && std::isfinite(event.toneHz) &&
           std::isfinite(event.wpm);
}

class Checker
{
public:
    void take(cw::Decoder &decoder)
    {
        for (const auto &event : decoder.takeEvents()) {
            if (!finite(event) || event.endS < event.startS || event.startS < m_lastStartS ||
                event.confidence < 0 || event.confidence > 1 || event.startS < 0)
                __builtin_trap();
            m_lastStartS = event.startS;
        }
        const cw::Status status = decoder.status();
        if (std::isnan(status.toneHz) || std::isnan(status.wpm) || std::isnan(status.levelDb) ||
            std::isnan(status.snrDb))
            __builtin_trap();
    }

private:
    double m_lastStartS = 0;
};

constexpr std::array<double, 8> Rates{8000, 11025, 16000, 22050, 44100, 48000, 96000, 192000};
// Sound per input at most: enough for a few Morse characters and the decoder's searches, short
// enough to run a few inputs a second under the sanitizers.
constexpr double MostSeconds = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Script script(data, size);
    const double rate = Rates[script.byte() % Rates.size()];
    cw::Decoder decoder(rate);
    Checker checker;
    std::vector<float> block;
    double phase = 0;
    std::size_t fed = 0;
    const auto most = static_cast<std::size_t>(MostSeconds * rate);
    while (!script.done() && fed < most) {
        block.clear();
        switch (script.byte() % 5) {
        case 0: { // raw floats, as they come
            const std::size_t count = script.byte();
            for (std::size_t i = 0; i < count && !script.done(); ++i)
                block.push_back(script.anyFloat());
            break;
        }
        case 1: { // a keyed tone: 150 to 3,500 Hz, 1 to 256 ms, any amplitude
            const double hz = 150 + 13.1 * script.byte();
            const auto count = static_cast<std::size_t>((1 + script.byte()) * rate / 1000);
            const float amplitude = script.anyFloat();
            for (std::size_t i = 0; i < count; ++i) {
                block.push_back(amplitude * static_cast<float>(std::sin(phase)));
                phase = std::fmod(phase + 2 * std::numbers::pi * hz / rate, 2 * std::numbers::pi);
            }
            break;
        }
        case 2: { // one value held: silence, a denormal, a step
            const auto count = static_cast<std::size_t>((1 + script.byte()) * rate / 1000);
            block.assign(count, script.anyFloat());
            break;
        }
        case 3: { // hints changed while running, or freed
            const std::uint8_t wpm = script.byte();
            const std::uint8_t tone = script.byte();
            cw::Hints hints;
            hints.wpm = wpm % 2 == 0 ? 0 : 10 + (wpm % 26);
            hints.toneHz = tone % 2 == 0 ? 0 : 150 + 13.1 * tone;
            decoder.setHints(hints);
            break;
        }
        default:
            checker.take(decoder);
            break;
        }
        // Any split of a block is allowed.
        const std::size_t split = block.empty() ? 0 : script.byte() % (block.size() + 1);
        decoder.feed(std::span(block).first(split));
        decoder.feed(std::span(block).subspan(split));
        fed += block.size();
    }
    checker.take(decoder);
    decoder.finish();
    checker.take(decoder);
    return 0;
}
