// Reads arbitrary bytes as a settings file: it must never crash, hang or throw.

#include "settings/settings.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    corvessa::Settings settings;
    corvessa::readSettings(in, settings);
    // The path comes from one line of the input, so it can never be longer than the input.
    if (settings.imagePath.size() > size)
        __builtin_trap();
    return 0;
}
