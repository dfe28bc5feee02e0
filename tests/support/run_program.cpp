/*
 * Starts programs by fork and execve and collects how they ended. Each start here goes through
 * SpawnProgram; RunProgramAt adds files for the two output streams, and RunProgramAsNobody a copy
 * and the loss of root's rights. Files rather than pipes let the parent wait first and read
 * afterwards, as the child never blocks on a full pipe. Whoever calls SpawnProgram or StartProgram
 * must call WaitProgram too, or the ended child stays a zombie.
 */
#include "tests/support/run_program.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    // A variable given in extra replaces the test's own: getenv would find
    // whichever came first.
    const auto overridden = [&extra](const char* e) {
        for (const std::string& x : extra) {
            const std::size_t eq = x.find('=');
            // The "=" is compared too, so "A=1" replaces A but leaves AB alone. Each entry of
            // extra must therefore contain one.
            if (std::strncmp(e, x.c_str(), eq + 1) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LPTPAD_", 7) != 0 && !overridden(*e))
            env.emplace_back(*e);
    }
    // Added after the filter, so a test can still set LPTPAD_ variables of its own.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into strings, which must outlive them and stay unchanged until execve; the
// null at the end is what execve stops at.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

pid_t SpawnProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, int stdin_fd, int stdout_fd, int stderr_fd,
                   ChildSetup setup)
{
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envv = Environment(env);
    // Built before the fork: in a child of a process with threads, allocating memory could wait
    // for ever on a lock another thread held.
    std::vector<char*> a = Pointers(argv);
    std::vector<char*> e = Pointers(envv);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies dup2 makes are not close-on-exec, so streams 0 to 2 survive execve while the
        // originals opened with O_CLOEXEC do not.
        dup2(stdin_fd, 0);
        dup2(stdout_fd, 1);
        dup2(stderr_fd >= 0 ? stderr_fd : open("/dev/null", O_WRONLY), 2);
        setsid(); // away from the test's own terminal, if any
        if (setup)
            setup();
        execve(a[0], a.data(), e.data());
        // Reached only when execve fails, with the code a shell gives for a command not found.
        // _exit keeps the child from writing out the test's buffered output a second time.
        _exit(127);
    }
    return pid;
}

std::string BuiltProgram()
{
    return LPTPAD_PROGRAM;
}

pid_t StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   int stdin_fd, int stdout_fd, int stderr_fd, ChildSetup setup)
{
    return SpawnProgram(LPTPAD_PROGRAM, args, env, stdin_fd, stdout_fd, stderr_fd, setup);
}

void WaitProgram(pid_t pid, ProgramRun* run)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // Only one field is filled: a program ended by SIGTERM leaves exit_code at -1 and signal at
    // 15.
    if (WIFEXITED(status))
        run->exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run->signal = WTERMSIG(status);
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const char* stdin_path)
{
    return RunProgramAt(LPTPAD_PROGRAM, args, env, stdin_path);
}

ProgramRun RunProgramAt(const std::string& path, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, const char* stdin_path,
                        ChildSetup setup)
{
    const std::string out_path = TempPath("stdout");
    const std::string err_path = TempPath("stderr");
    const int in = open(stdin_path, O_RDONLY | O_CLOEXEC);
    // Mode 0600 does not hinder a child that becomes nobody, since it inherits the file already
    // open.
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    const pid_t pid = SpawnProgram(path, args, env, in, out, err, setup);
    close(in);
    close(out);
    close(err);
    ProgramRun run;
    // The files are read only after the program has ended, so its own output is complete.
    WaitProgram(pid, &run);
    run.out = ReadFile(out_path);
    run.err = ReadFile(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return run;
}

void DropToNobody()
{
    // The order matters: after setuid the right to change groups is gone. A failure ends the child
    // with 126, so the program never runs with root's rights by mistake.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        _exit(126);
}

std::string SetIdFolder(const std::string& name, std::string* why)
{
    const std::string dir = TempPath(name);
    // Clears what an earlier call with the same name left. The folder returned is the caller's to
    // remove.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    struct statvfs fs {};
    // chmod sets the mode whatever the umask took from it.
    if (chmod(dir.c_str(), 0755) != 0 || statvfs(dir.c_str(), &fs) != 0 ||
        (fs.f_flag & ST_NOSUID)) {
        std::filesystem::remove_all(dir);
        *why = dir + " is mounted nosuid";
        return "";
    }
    return dir;
}

ProgramRun RunProgramAsNobody(const std::string& path, const std::vector<std::string>& args,
                              const std::vector<std::string>& env)
{
    if (geteuid() != 0)
        return RunProgramAt(path, args, env);
    const std::string copy = TempPath("as-nobody");
    // Both streams close at the end of this statement; execve would refuse a copy still open for
    // writing. Only the bytes are copied, not set-id bits or file capabilities.
    std::ofstream(copy, std::ios::binary) << std::ifstream(path, std::ios::binary).rdbuf();
    chmod(copy.c_str(), 0755);
    ProgramRun run = RunProgramAt(copy, args, env, "/dev/null", DropToNobody);
    unlink(copy.c_str());
    return run;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as "".
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string JoinedContinuations(std::string text)
{
    // "no port\n  found" becomes "no port found"; each replacement shortens the text, so the loop
    // ends.
    for (std::size_t at; (at = text.find("\n  ")) != std::string::npos;)
        text.replace(at, 3, " ");
    return text;
}

std::string TempPath(const std::string& name)
{
    // An empty TMPDIR counts as unset. The process id keeps tests running side by side apart, but
    // the same name in one process gives the same path: "stdout" in process 42 is
    // /tmp/lptpad-test-42-stdout each time.
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/lptpad-test-" +
                       std::to_string(getpid()) + "-" + name;
    return path;
}
