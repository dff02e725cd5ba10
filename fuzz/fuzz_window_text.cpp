// Decodes arbitrary UTF-16 text as the window hands it over (blocks ended by U+2029, U+2028
// inside them), block-wise and plainly: the two must agree, and neither may crash.

#include "decoder/beacon_decoder.h"
#include "decoder/block_decoding.h"
#include "decoder/frame_store.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace corvessa;
    // Two bytes a code unit, lone surrogates and all; an odd last byte is left out.
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    static FrameStore blockStore;
    static FrameStore plainStore;

    std::optional<std::string_view> blockLabel;
    {
        const BlockDecodingScope mode(true);
        blockLabel = decodeBeaconText(text, u'\u2029', blockStore);
    }
    std::optional<std::string_view> plainLabel;
    {
        const BlockDecodingScope mode(false);
        plainLabel = decodeBeaconText(text, u'\u2029', plainStore);
    }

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
    return 0;
}
