#pragma once

#include "cli/frame_writer.h"

#include <string>

namespace corvessa {

/// Aligned columns for people, headed by the satellite of the last identified line.
///
/// The heading and the width of the frame column are known only at the end, so the frames are
/// spooled to a temporary file meanwhile: memory stays flat however long the input.
class TableWriter : public FrameWriter
{
public:
    explicit TableWriter(std::FILE *out);
    ~TableWriter() override;
    TableWriter(const TableWriter &) = delete;
    TableWriter &operator=(const TableWriter &) = delete;

    void write(std::int64_t number, const TelemetryFrame &frame,
               const std::optional<AudioOrigin> &origin) override;
    bool finish(std::optional<std::string_view> satelliteLabel) override;

private:
    std::FILE *m_out;
    std::FILE *m_spool;
    std::int64_t m_count = 0;
    bool m_spoolFailed = false;
};

} // namespace corvessa
