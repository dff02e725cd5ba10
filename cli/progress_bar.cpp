#include "cli/progress_bar.h"

#include "cli/terminal_safe_text.h"
#include "cli/transcript.h"

#include <algorithm>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace corvessa {

namespace {

// Files shorter than this decode in a moment: no bar.
constexpr double ShortFileS = 60;
// Redrawing the time decoded more often than this shows nothing new to the eye.
constexpr auto RedrawInterval = std::chrono::milliseconds(100);
constexpr int WidestBar = 30;
constexpr int NarrowestBar = 10;

std::size_t characterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The end of `name` in at most `width` characters, "…" in front when cut.
std::string fitted(const std::string &name, std::size_t width)
{
    if (characterCount(name) <= width)
        return name;
    if (width == 0)
        return {};
    std::size_t keep = width - 1;
    std::size_t at = name.size();
    while (at > 0 && keep > 0) {
        --at;
        if ((name[at] & 0xC0) != 0x80)
            --keep;
    }
    while (at < name.size() && (name[at] & 0xC0) == 0x80)
        ++at;
    return "\u2026" + name.substr(at);
}

} // namespace

ProgressBar::ProgressBar(std::FILE *out, std::string_view name, int columns)
    : m_out(out), m_name(name), m_columns(columns)
{
}

ProgressBar::~ProgressBar()
{
    if (m_drawn.empty())
        return;
    std::fprintf(m_out, "\r%*s\r", static_cast<int>(characterCount(m_drawn)), "");
    std::fflush(m_out);
}

std::string ProgressBar::line(std::string_view name, const SoundProgress &progress, int columns)
{
    // The last column is left free: a terminal that wraps there would scroll on every redraw.
    const auto room = static_cast<std::size_t>(std::max(columns - 1, 1));
    std::string tail;
    if (progress.share >= 0) {
        const int percent = std::clamp(static_cast<int>(progress.share * 100), 0, 100);
        const int width = std::clamp(static_cast<int>(room) - 24, NarrowestBar, WidestBar);
        const int filled = percent * width / 100;
        tail = " [" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(width - filled), ' ') + "] ";
        const std::string number = std::to_string(percent);
        tail += std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + " %";
    } else {
        tail = " " + clockText(progress.decodedS).substr(0, 8) + " decoded";
    }
    const std::size_t tailWidth = characterCount(tail);
    if (tailWidth >= room)
        return fitted(tail.substr(1), room);
    return fitted(terminalSafeText(name), room - tailWidth) + tail;
}

void ProgressBar::show(const SoundProgress &progress)
{
    const bool worth =
        progress.lengthS > ShortFileS || (progress.lengthS <= 0 && progress.decodedS >= ShortFileS);
    if (!worth)
        return;
    // The percentage changes at most a hundred times; the time decoded, many times a second.
    const auto now = std::chrono::steady_clock::now();
    if (progress.share < 0 && !m_drawn.empty() && now - m_drawnAt < RedrawInterval)
        return;
    std::string text = line(m_name, progress, m_columns);
    if (text == m_drawn)
        return;
    const std::size_t before = characterCount(m_drawn);
    const std::size_t after = characterCount(text);
    std::fprintf(m_out, "\r%s%*s", text.c_str(),
                 static_cast<int>(before > after ? before - after : 0), "");
    std::fflush(m_out);
    m_drawn = std::move(text);
    m_drawnAt = now;
}

int terminalColumns(int fd)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char *columns = std::getenv("COLUMNS")) {
        const int value = std::atoi(columns);
        if (value > 0)
            return value;
    }
    return 80;
}

} // namespace corvessa
