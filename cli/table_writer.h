#pragma once

#include "cli/frame_writer.h"

#include <string>

namespace corvessa {

/// Aligned columns for people: a heading line, one row per frame as it is decoded, then the
/// satellite of the last identified line.
///
/// The columns have fixed widths, wide enough for any value a channel can take, so each row is
/// written at once and memory stays flat however long the input. The identifier is made safe
/// for a terminal: control and invisible characters are shown as escapes such as "\x1B".
class TableWriter : public FrameWriter
{
public:
    /// Writes the heading line to out, which is not owned.
    explicit TableWriter(std::FILE *out);

    void write(std::int64_t number, const TelemetryFrame &frame,
               const std::optional<AudioOrigin> &origin) override;
    bool finish(std::optional<std::string_view> satelliteLabel) override;

private:
    std::FILE *m_out;
    std::string m_line;
};

/// The identifier as the table shows it: printable characters as they are, a backslash doubled,
/// C0 controls, DEL and bytes that are no UTF-8 as "\xHH", other controls and invisible
/// formatting characters as "\uHHHH" or "\UHHHHHHHH".
std::string terminalSafeText(std::string_view utf8);

} // namespace corvessa
