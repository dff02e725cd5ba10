/*
 * Feeds a sound file block by block through a read-ahead into the CW decoder, passing decided
 * events and progress to the caller after each block and counting the time the decoder reports the
 * hints unheard. Unless stopped, the decoder is then finished and any read fault and notes are
 * collected.
 */
#include "cli/sound_file_decoding.h"

#include "audio/audio_reader.h"
#include "audio/read_ahead.h"

#include <cmath>
#include <vector>

namespace corvessa {

std::string unheardHintNote(const cw::Hints &hints)
{
    std::string hinted;
    if (hints.toneHz > 0)
        hinted = "tone hinted (" + std::to_string(std::lround(hints.toneHz)) + " Hz)";
    if (hints.wpm > 0)
        hinted += (hinted.empty() ? "speed hinted (" : " or the speed hinted (") +
                  std::to_string(std::lround(hints.wpm)) + " WPM)";
    // With both hints set this reads "the tone hinted (600 Hz) or the speed hinted (20 WPM)"; with
    // only a speed it reads "the speed hinted (20 WPM)".
    return "nothing keyed near the " + hinted + " for most of the recording";
}

SoundResult decodeSoundFile(const std::string &path, const cw::Hints &hints,
                            const std::function<void(const cw::Event &)> &onEvent,
                            const std::function<void(const SoundProgress &)> &onProgress,
                            const std::atomic<bool> *stop)
{
    SoundResult result;
    audio::AudioReader reader(path);
    // A file that cannot be opened returns here with opened still false and nothing decoded.
    if (!reader.error().empty()) {
        result.error = reader.error();
        return result;
    }
    result.opened = true;
    const auto stopped = [stop] { return stop != nullptr && stop->load(); };
    cw::Decoder decoder(reader.sampleRate(), hints);
    // Drains the decoder's pending events so each reaches onEvent in the order decided.
    const auto handOver = [&] {
        for (const auto &event : decoder.takeEvents())
            onEvent(event);
    };
    const double lengthS = reader.durationS();
    std::size_t samples = 0;
    double unheardS = 0; // decoded while nothing keyed near the hints
    {
        audio::ReadAhead ahead(reader);
        std::vector<float> block;
        while (!stopped() && ahead.read(block)) {
            decoder.feed(block);
            samples += block.size();
            // For example, 4800 samples at 48000 Hz add 0.1 s; the running total is recomputed
            // from the sample count rather than summed.
            const double blockS = static_cast<double>(block.size()) / reader.sampleRate();
            result.decodedS = static_cast<double>(samples) / reader.sampleRate();
            if (decoder.status().hintUnheard)
                unheardS += blockS;
            handOver();
            // The share is -1 whenever the length is unknown, as SoundProgress expects.
            if (onProgress)
                onProgress({lengthS > 0 ? ahead.progress() : -1, result.decodedS, lengthS});
        }
    }
    // A stopped run skips finish(), so events still pending are never decided and no read error is
    // reported.
    if (stopped()) {
        result.stopped = true;
        return result;
    }
    // Whatever was heard before a fault is still decided and handed over.
    decoder.finish();
    handOver();
    result.error = reader.error();
    result.badSampleNote = reader.badSampleNote();
    // A wrong hint hears only the other signals' junk: say so when it kept the beacon away from
    // most of the file.
    if (unheardS > 0.5 * result.decodedS)
        result.hintNote = unheardHintNote(hints);
    return result;
}

} // namespace corvessa
