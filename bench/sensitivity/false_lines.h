#pragma once

#include "bench/sensitivity/settings.h"

#include <filesystem>

namespace sensitivity {

/// Prints the table of beacon lines found in noise only and in ordinary CW traffic, where none
/// should be.
void printFalseLines(const Settings &settings, bool multimon, const std::filesystem::path &folder);

} // namespace sensitivity
