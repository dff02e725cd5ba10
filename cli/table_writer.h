#pragma once

#include "cli/frame_writer.h"
#include "cli/terminal_safe_text.h"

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

} // namespace corvessa
