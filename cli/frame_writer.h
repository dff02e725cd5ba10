#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace corvessa {

struct TelemetryFrame;

/// Where a frame decoded from sound was heard.
struct AudioOrigin
{
    double timeS = 0;      ///< start of the beacon line, seconds from the start of its file
    double confidence = 0; ///< 0 to 1
};

/// Writes decoded frames to a stream in one of the batch tool's formats.
class FrameWriter
{
public:
    virtual ~FrameWriter() = default;
    /// Called for every frame, in order, as it is decoded; `origin` is set for frames from sound.
    virtual void write(std::int64_t number, const TelemetryFrame &frame,
                       const std::optional<AudioOrigin> &origin) = 0;
    /// Called once after the last frame with the label of the last identified line.
    /// Returns false when the output could not be completed.
    virtual bool finish(std::optional<std::string_view> satelliteLabel) = 0;
};

} // namespace corvessa
