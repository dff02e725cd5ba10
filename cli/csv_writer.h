#pragma once

#include "cli/frame_writer.h"

#include <string>

namespace corvessa {

/// Comma-separated values: a header line, then one row per frame.
class CsvWriter : public FrameWriter
{
public:
    explicit CsvWriter(std::FILE *out);
    void write(std::int64_t number, const TelemetryFrame &frame,
               const std::optional<AudioOrigin> &origin) override;
    bool finish(std::optional<std::string_view> satelliteLabel) override;

private:
    std::FILE *m_out;
    std::string m_row;
};

} // namespace corvessa
