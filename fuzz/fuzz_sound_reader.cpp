// Reads arbitrary bytes as a file, as the batch tool and the window do: telling sound from text,
// then reading all the sound. Whatever the bytes, the reader must end, keep to its rates, deliver
// only finite samples within its bound, and never crash or leak.

#include "audio/audio_format.h"
#include "audio/audio_reader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// A file in memory, named by a path anything can open.
class MemoryFile
{
public:
    MemoryFile() : m_fd(::memfd_create("corvessa_fuzz_sound", 0)) {}
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    std::string hold(const std::uint8_t *data, std::size_t size) const
    {
        if (::ftruncate(m_fd, 0) != 0 ||
            ::pwrite(m_fd, data, size, 0) != static_cast<ssize_t>(size))
            __builtin_trap();
        return "/proc/self/fd/" + std::to_string(m_fd);
    }

private:
    int m_fd;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const MemoryFile file;
    const std::string path = file.hold(data, size);
    static_cast<void>(audio::isAudioFile(path));

    audio::AudioReader reader(path);
    const bool opened = reader.error().empty();
    if (opened && (reader.sampleRate() < audio::AudioReader::MinRate ||
                   reader.sampleRate() > audio::AudioReader::MaxRate || reader.channels() < 1))
        __builtin_trap();
    // Mixing and the anti-alias filter keep samples within a few times the largest allowed.
    constexpr float Bound = 4 * audio::AudioReader::MaxSampleMagnitude;
    std::vector<float> block;
    double lastProgress = 0;
    long long blocks = 0;
    while (reader.read(block, 4096)) {
        for (const float sample : block)
            if (!(std::fabs(sample) <= Bound))
                __builtin_trap();
        const double progress = reader.progress();
        if (progress < lastProgress || progress > 1)
            __builtin_trap();
        lastProgress = progress;
        // A few kB of input cannot hold hours of sound; a reader that never ends is a hang.
        if (++blocks > 1'000'000)
            __builtin_trap();
    }
    if (!opened && blocks > 0)
        __builtin_trap();
    if (reader.badSamples() < 0)
        __builtin_trap();
    return 0;
}
