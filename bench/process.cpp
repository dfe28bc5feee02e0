#include "bench/process.h"

#include <cerrno>
#include <fstream>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/run_program.h"

Child Spawn(const std::string& path, const std::vector<std::string>& args,
            const std::vector<std::string>& env, int in_fd, int out_fd)
{
    Child child;
    child.pid = SpawnProgram(path, args, env, in_fd, out_fd);
    return child;
}

std::int64_t BytesWritten(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::int64_t value;
    while (in >> key >> value) {
        if (key == "wchar:")
            return value;
    }
    return -1;
}

bool Reap(Child* child, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    rusage usage{};
    bool in_time = true;
    for (;;) {
        const pid_t r = wait4(child->pid, &status, WNOHANG, &usage);
        if (r == child->pid)
            break;
        if (r < 0 && errno != EINTR)
            return false;
        if (in_time && std::chrono::steady_clock::now() > deadline) {
            kill(child->pid, SIGKILL);
            in_time = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status))
        child->exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        child->signal = WTERMSIG(status);
    child->max_rss_kib = usage.ru_maxrss;
    return in_time;
}

bool Drain(int fd, std::string* out)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            if (out)
                out->append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        return false; // end of file, or EIO once the slave side is closed
    }
}
