#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace corvessa {

struct TelemetryFrame;

/// Whether appendFrameCsv starts a file with the header line.
enum class CsvHeader : bool
{
    Without,
    With
};

/// Whether appendFrameCsv adds a last column, "utc", with each frame's time.
enum class CsvTime : bool
{
    Without,
    With
};

/// Appends CSV lines, each ended by LF, to out: the header line when asked for ("frame",
/// "identifier", then each channel's key), then one row per frame, numbered from firstNumber:
/// the number, the identifier (quoted where RFC 4180 needs it) and the eight calibrated values
/// in their shortest round-trip form. The whole file is the header and the frames from 1 on.
/// With `time`, a last column "utc" holds the frame's time in ISO 8601 (empty when unknown).
void appendFrameCsv(std::string &out, CsvHeader header, std::int64_t firstNumber,
                    std::span<const TelemetryFrame> frames, CsvTime time = CsvTime::Without);

} // namespace corvessa
