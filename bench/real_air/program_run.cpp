/*
 * Runs an external program by path and captures what it prints. The child sends its standard
 * output and error into two pipes and replaces itself with execv. The parent drains both pipes
 * with poll until each ends, then reaps the child and keeps its exit code only when it exited
 * normally.
 */
#include "bench/real_air/program_run.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace realair {

ProgramRun runProgram(const std::vector<std::string> &arguments)
{
    ProgramRun run;
    int out[2];
    int err[2];
    // An empty argument list or a failed pipe returns the default run, with exitStatus -1 and no
    // output.
    if (arguments.empty() || pipe(out) != 0)
        return run;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (const int end : {out[0], out[1], err[0], err[1]})
            close(end);
        execv(argv[0], argv.data());
        // Exit code 127 from the child marks an execv that failed, for example a path that does
        // not exist.
        _exit(127);
    }
    // The parent's copies of the write ends must be closed, or the reads below would never see end
    // of file.
    close(out[1]);
    close(err[1]);
    // Both streams at once, so that neither fills its pipe while the other is read.
    std::array<pollfd, 2> ends{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    std::array<std::string *, 2> into{&run.output, &run.errors};
    // A failed fork leaves nothing to read, so the loop is skipped.
    int open = child > 0 ? 2 : 0;
    while (open > 0) {
        if (poll(ends.data(), ends.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = read(ends[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(ends[i].fd);
                ends[i].fd = -1;
                --open;
            }
        }
    }
    for (const auto &end : ends)
        if (end.fd >= 0)
            close(end.fd);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}

} // namespace realair
