/*
 * Reads a sound file block by block through a read-ahead wrapper, feeds each block to the CW
 * decoder and hands the events decided so far to `onEvent` after every block, while a progress bar
 * on standard error follows the read-ahead's share. The bar lives in its own scope, so its line is
 * erased before any note about bad samples is printed. The decoder is finished and its last events
 * handed over even after a read fault, whose message is returned through `error`.
 */
#include "cli/audio_input.h"

#include "audio/audio_reader.h"
#include "audio/read_ahead.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace corvessa {
namespace {

// A one-line bar, redrawn only when the whole percentage changes.
class ProgressBar
{
public:
    ProgressBar(std::string name, bool shown) : m_name(std::move(name)), m_shown(shown) {}
    ~ProgressBar()
    {
        // Blanks out the name plus 40 columns, one more than the 39 the bar adds to the name.
        if (m_drawn)
            std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_name.size()) + 40, "");
    }

    void show(double share)
    {
        const int percent = static_cast<int>(share * 100);
        if (!m_shown || percent == m_percent)
            return;
        m_percent = percent;
        constexpr int Width = 30;
        // At 47 % this gives 47 * 30 / 100 = 14 '#' followed by 16 blanks.
        const int filled = percent * Width / 100;
        std::fprintf(stderr, "\r%s [%.*s%*s] %3d %%", m_name.c_str(), filled,
                     "##############################", Width - filled, "", percent);
        std::fflush(stderr);
        m_drawn = true;
    }

private:
    std::string m_name;
    bool m_shown;
    bool m_drawn = false;
    int m_percent = -1;
};

} // namespace

bool decodeAudioFile(const std::string &path, const cw::Hints &hints, bool progress,
                     const std::function<void(const cw::Event &)> &onEvent, std::string &error)
{
    audio::AudioReader reader(path);
    if (!reader.error().empty()) {
        error = reader.error();
        return false;
    }
    cw::Decoder decoder(reader.sampleRate(), hints);
    const auto handOver = [&] {
        for (const auto &event : decoder.takeEvents())
            onEvent(event);
    };
    {
        ProgressBar bar(path, progress && reader.durationS() > 60);
        audio::ReadAhead ahead(reader);
        std::vector<float> block;
        while (ahead.read(block)) {
            decoder.feed(block);
            handOver();
            bar.show(ahead.progress());
        }
    }
    if (const std::string note = reader.badSampleNote(); !note.empty())
        std::fprintf(stderr, "corvessa-decode: %s: %s\n", path.c_str(), note.c_str());
    // Whatever was heard before a fault is still decided and handed over.
    decoder.finish();
    handOver();
    error = reader.error();
    return error.empty();
}

} // namespace corvessa
