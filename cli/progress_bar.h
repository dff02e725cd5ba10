#pragma once

#include "cli/sound_file_decoding.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace corvessa {

/// The batch tool's one-line progress report on a terminal for a sound file: its name, then a
/// bar and the percentage when the file's length is known, else the time decoded so far. The
/// line is kept within the terminal's width, so redrawing never scrolls.
class ProgressBar
{
public:
    /// Draws on `out` (not owned), a terminal `columns` wide; `name` as the user gave it.
    ProgressBar(std::FILE *out, std::string_view name, int columns);
    /// Erases the line drawn, if any.
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    /// Redraws for the progress now; files under a minute are decoded too fast to need a bar.
    void show(const SoundProgress &progress);

    /// The text of the line for `progress`, at most `columns` - 1 characters wide, the name made
    /// safe for a terminal.
    static std::string line(std::string_view name, const SoundProgress &progress, int columns);

private:
    std::FILE *m_out;
    std::string m_name;
    int m_columns;
    std::string m_drawn;
    std::chrono::steady_clock::time_point m_drawnAt;
};

/// Width of the terminal on file descriptor `fd` in characters: as the terminal says, else
/// $COLUMNS, else 80.
int terminalColumns(int fd);

} // namespace corvessa
