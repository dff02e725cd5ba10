#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace corvessa {

struct TelemetryFrame;

/// Writes decoded frames to a stream in one of the batch tool's formats.
class FrameWriter
{
public:
    virtual ~FrameWriter() = default;
    /// Called for every frame, in order, as it is decoded.
    virtual void write(std::int64_t number, const TelemetryFrame &frame) = 0;
    /// Called once after the last frame with the label of the last identified line.
    /// Returns false when the output could not be completed.
    virtual bool finish(std::optional<std::string_view> satelliteLabel) = 0;
};

} // namespace corvessa
