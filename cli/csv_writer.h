#pragma once

#include "cli/frame_writer.h"
#include "decoder/frame_csv.h"

#include <string>

namespace corvessa {

/// Comma-separated values: a header line, then one row per frame.
class CsvWriter : public FrameWriter
{
public:
    /// With `time`, each row ends with the frame's UTC time (column "utc").
    explicit CsvWriter(std::FILE *out, CsvTime time = CsvTime::Without);
    void write(std::int64_t number, const TelemetryFrame &frame,
               const std::optional<AudioOrigin> &origin) override;
    bool finish(std::optional<std::string_view> satelliteLabel) override;

private:
    std::FILE *m_out;
    CsvTime m_time;
    std::string m_row;
};

} // namespace corvessa
