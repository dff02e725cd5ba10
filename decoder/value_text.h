#pragma once

#include <string>

namespace corvessa {

/// The text a person reads for a channel value:
/// channel 1 is its OBC mode name or the shortest general form of the number ("2", not "2.0");
/// channels 2-8 have exactly one decimal, rounded half away from zero on the value's shortest
/// decimal form (3.05 gives "3.1"). decimalSeparator replaces the ".".
std::string valueText(int channel, double value, char32_t decimalSeparator = U'.');

/// The shortest decimal text that reads back to the same double ("3", "1007.8740157480315").
std::string shortestText(double value);

} // namespace corvessa
