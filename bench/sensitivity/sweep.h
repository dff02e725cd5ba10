#pragma once

#include "bench/sensitivity/settings.h"
#include "tools/siggen/beacon_signal.h"

#include <filesystem>
#include <string>
#include <vector>

// Beacon lines decoded exactly per SNR step, Corvessa beside multimon-ng.
namespace sensitivity {

struct Scenario
{
    std::string name;
    siggen::Options options;
    int linesPerFile = 4;
};

struct Score
{
    int exact = 0;
    int wrong = -1; ///< beacon frames that are not a line sent; -1 when not measured
    int lines = 0;
    bool available = true;
};

struct StepResult
{
    Score corvessa;
    Score multimon;
    double audioSeconds = 0;
    double decodeSeconds = 0; ///< Corvessa's decoding time
};

/// The scenarios of the table's columns.
std::vector<Scenario> scenarios();
// The columns of the second table: what a tumbling satellite, a recorder and a keyer do to the
// keying (fast fading, deep nulls, dropouts of digital zero, timing jitter and weight).
std::vector<Scenario> impairedScenarios();

/// One scenario at one SNR: Settings::linesPerStep lines, the multimon-ng column when `multimon`.
StepResult runStep(const Settings &settings, const Scenario &scenario, double snr, bool multimon,
                   const std::filesystem::path &folder);

/// A table cell: "95 %" or "95 % (1 wrong)".
std::string cell(const Score &score);

/// Prints the whole table, row by row as each step is done. Returns the 20 WPM column's
/// audio and decoding seconds, for the speed line.
StepResult printSweep(const Settings &settings, bool multimon, const std::filesystem::path &folder);
// The same for `columns` at `snrs`.
StepResult printSweep(const Settings &settings, bool multimon, const std::filesystem::path &folder,
                      const std::vector<Scenario> &columns, const std::vector<double> &snrs);

} // namespace sensitivity
