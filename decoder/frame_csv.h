#pragma once

#include <string>
#include <string_view>

namespace corvessa {

struct TelemetryFrame;

/// Column name of channel 1..8 in the CSV header, e.g. "bat_voltage_v".
std::string_view csvColumnName(int channel);

/// The CSV header line of decoded frames, without a line end.
std::string_view frameCsvHeader();

/// One CSV row of a frame, without a line end: frame number, identifier (quoted where RFC 4180
/// needs it) and the eight calibrated values in their shortest round-trip form.
void appendFrameCsvRow(std::string &out, long long frameNumber, const TelemetryFrame &frame);

} // namespace corvessa
