#include "cli/sound_file_decoding.h"

#include "audio/audio_reader.h"
#include "audio/read_ahead.h"

#include <vector>

namespace corvessa {

SoundResult decodeSoundFile(const std::string &path, const cw::Hints &hints,
                            const std::function<void(const cw::Event &)> &onEvent,
                            const std::function<void(const SoundProgress &)> &onProgress,
                            const std::atomic<bool> *stop)
{
    SoundResult result;
    audio::AudioReader reader(path);
    if (!reader.error().empty()) {
        result.error = reader.error();
        return result;
    }
    result.opened = true;
    const auto stopped = [stop] { return stop != nullptr && stop->load(); };
    cw::Decoder decoder(reader.sampleRate(), hints);
    const auto handOver = [&] {
        for (const auto &event : decoder.takeEvents())
            onEvent(event);
    };
    const double lengthS = reader.durationS();
    std::size_t samples = 0;
    {
        audio::ReadAhead ahead(reader);
        std::vector<float> block;
        while (!stopped() && ahead.read(block)) {
            decoder.feed(block);
            samples += block.size();
            result.decodedS = static_cast<double>(samples) / reader.sampleRate();
            handOver();
            if (onProgress)
                onProgress({lengthS > 0 ? ahead.progress() : -1, result.decodedS, lengthS});
        }
    }
    if (stopped()) {
        result.stopped = true;
        return result;
    }
    // Whatever was heard before a fault is still decided and handed over.
    decoder.finish();
    handOver();
    result.error = reader.error();
    result.badSampleNote = reader.badSampleNote();
    return result;
}

} // namespace corvessa
