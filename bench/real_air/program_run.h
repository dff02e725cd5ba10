#pragma once

#include <string>
#include <vector>

namespace realair {

/// What a program run to its end printed and how it ended.
struct ProgramRun
{
    int exitStatus = -1; ///< -1 when it could not be started or was killed by a signal
    std::string output;  ///< standard output
    std::string errors;  ///< standard error
};

/// Runs the program `arguments[0]` with the arguments that follow, without a shell (any file name
/// is taken as it is), and collects both of its output streams.
ProgramRun runProgram(const std::vector<std::string> &arguments);

} // namespace realair
