#pragma once

#include "bench/sensitivity/settings.h"

#include <string>

// Peak memory over a long recording, measured in a fresh process so nothing else counts.
namespace sensitivity {

/// The child's side: generates `hours` of a busy band (BusyAudio) at `rate` block by block and,
/// unless `generateOnly`, decodes it. Prints "beacons lines decodeSeconds durationSeconds".
int memoryChild(double hours, double rate, bool generateOnly);

/// The parent's side: runs `self` as a memory child and prints the memory line.
void printMemory(const char *self, const Settings &settings);

/// The command-line switches that make the program a memory child.
inline constexpr const char *ChildDecodeOption = "--child-decode";
inline constexpr const char *ChildGenerateOption = "--child-generate";

} // namespace sensitivity
