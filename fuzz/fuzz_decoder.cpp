// Decodes arbitrary text both block-wise and plainly: the two must agree, and neither may crash.

#include "decoder/beacon_decoder.h"
#include "decoder/frame_store.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace corvessa;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    static FrameStore blockStore;
    static FrameStore plainStore;

    setBlockDecoding(true);
    const auto blockLabel = decodeBeaconText(text, blockStore);
    setBlockDecoding(false);
    const auto plainLabel = decodeBeaconText(text, plainStore);

    if (blockLabel != plainLabel || blockStore.count() != plainStore.count())
        __builtin_trap();
    for (std::int64_t n = 1; n <= plainStore.count(); ++n) {
        if (blockStore.frame(n).identifier.view() != plainStore.frame(n).identifier.view())
            __builtin_trap();
        for (int channel = 1; channel <= 8; ++channel) {
            if (blockStore.value(n, channel) != plainStore.value(n, channel))
                __builtin_trap();
        }
    }
    static_cast<void>(parseHexByte(text));
    return 0;
}
