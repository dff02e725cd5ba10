// Decodes arbitrary UTF-8 text whole and line by line, as the batch tool does: the two must
// agree, and neither may crash.

#include "decoder/beacon_decoder.h"
#include "decoder/frame_store.h"
#include "decoder/telemetry_frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace corvessa;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    // Kept static, so the store is built once per process and reused by every input; the checks
    // below compare against store.count() after decodeBeaconText has filled it from this text.
    static FrameStore store;
    const auto label = decodeBeaconText(text, store);

    std::int64_t count = 0;
    std::optional<std::string_view> lineLabel;
    // The loop runs while start <= size, so empty input and text ending in "\r\n" still get one
    // empty last line; find gives npos when no CRLF is left, and min turns that into the text's
    // end.
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find("\r\n", start), text.size());
        TelemetryFrame frame;
        if (decodeBeaconLine(text.substr(start, end - start), frame)) {
            ++count;
            // Frames in the store are numbered from 1, so the count-th decoded line must match the
            // count-th stored frame.
            if (count > store.count() || !(frame.identifier == store.frame(count).identifier))
                __builtin_trap();
            for (int channel = 1; channel <= 8; ++channel) {
                if (frame.value(channel) != store.value(count, channel))
                    __builtin_trap();
            }
            // lineLabel ends as the label of the last decoded frame whose identifier names a
            // satellite, and the whole-text decode must agree with it.
            if (const auto named = satelliteLabel(frame.identifier.view()))
                lineLabel = named;
        }
        // Skips the two CRLF bytes; after the last line start becomes size + 2 and the loop ends.
        start = end + 2;
    }
    if (count != store.count() || label != lineLabel)
        __builtin_trap();
    // The whole input goes through parseHexByte only to check that it does not crash; the result
    // is thrown away.
    static_cast<void>(parseHexByte(text));
    return 0;
}
