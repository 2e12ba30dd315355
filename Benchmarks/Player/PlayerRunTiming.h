#pragma once
// What the benchmarks that boot the player in a child process share: the
// clocks they read, the child run that sends its figures back through a
// pipe, the shell's controller that attaches their timing delegate, and the
// median of their rounds.
//
// RunInChild (figures, body): forks; the child's standard output and error
// go to /dev/null and body (the write end of the pipe) runs there and must
// end the process (with status 0 once it has written exactly sizeof figures
// bytes); true when the parent read them and the child exited with 0.

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Classes/OmbraAppController.h"

namespace player_run_timing
{

// The CPU seconds a thread has run.
inline double ThreadSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec now{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return 0.0;
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <class Figures, class Body>
bool RunInChild(Figures& figures, Body&& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        body(channel[1]);
        _exit(1);  // the body ended without its figures
    }
    close(channel[1]);
    const bool read = child > 0 && ::read(channel[0], &figures, sizeof figures) == ssize_t(sizeof figures);
    close(channel[0]);
    int status = 0;
    const bool exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
    return read && exited && WEXITSTATUS(status) == 0;
}

// The shell's controller with a timing delegate of the benchmark's
// (constructed with the main thread and the pipe's write end).
template <class Delegate>
class TimingController final : public OmbraAppController
{
public:
    TimingController(pthread_t mainThread, int channel) : delegate(mainThread, channel) {}
    void ShouldAttachRenderDelegate() override { SetRenderDelegate(&delegate); }
    Delegate delegate;
};

}  // namespace player_run_timing
