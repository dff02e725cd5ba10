/*
 * Frame writer for JSON Lines; it holds the stream without flushing or closing it, so the stream
 * must outlive the writer.
 */
#pragma once

#include "cli/frame_writer.h"

namespace corvessa {

/// JSON Lines: one object per frame.
class JsonWriter : public FrameWriter
{
public:
    explicit JsonWriter(std::FILE *out) : m_out(out) {}
    void write(std::int64_t number, const TelemetryFrame &frame,
               const std::optional<AudioOrigin> &origin) override;
    bool finish(std::optional<std::string_view> satelliteLabel) override;

private:
    std::FILE *m_out;
};

} // namespace corvessa
