#pragma once

#include "tools/siggen/beacon_signal.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

// Command-line options declared once in a table and parsed with getopt_long, for the generator
// and the benchmarks: "--wpm 20", "--wpm=20" and "--" all work, a bad value is an error.
namespace siggen {

struct CommandOption
{
    std::string name;  ///< long name, without the dashes
    std::string value; ///< the value's name in the help ("HZ"); empty for a switch
    std::string help;
    /// Takes the value (empty for a switch); false when the value is bad.
    std::function<bool(const std::string &value)> apply;
};

/// Setters for option values: false unless the whole text is a number (an integer for the
/// integer forms).
std::function<bool(const std::string &)> numberInto(double &target);
std::function<bool(const std::string &)> integerInto(int &target);
std::function<bool(const std::string &)> seedInto(unsigned long long &target);
/// A switch: sets `target` when given.
std::function<bool(const std::string &)> switchOn(bool &target);
/// A comma-separated list of numbers ("10,0,-3").
std::function<bool(const std::string &)> numbersInto(std::vector<double> &target);

/// The options that shape a generated signal (seed, rate, SNR, speed, tone, drift, fading,
/// jitter, weight, layout, content), writing into `options`, which must outlive the table.
std::vector<CommandOption> signalOptions(Options &options);

/// Parses the arguments after the program's name against `table`; the other arguments, in
/// order, go to `operands`. False with `error` set on an unknown option, a missing value or a
/// bad one.
bool parseCommandLine(int argc, char **argv, std::span<const CommandOption> table,
                      std::vector<std::string> &operands, std::string &error);

/// One help line per option: "  --wpm N            speed, PARIS".
std::string optionHelp(std::span<const CommandOption> table);

} // namespace siggen
