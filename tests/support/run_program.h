// Runs the built program as a user would, with its own environment and
// standard streams, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

struct ProgramRun {
    int exit_code = -1; // -1 when ended by a signal
    int signal = 0;
    std::string out; // standard output, written to a regular file
    std::string err;
};

// Variables named in env ("NAME=VALUE") are set on top of the test's own
// environment, from which every LPTPAD_ variable is removed first.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const char* stdin_path = "/dev/null");

// Runs in the child just before the program is started, after its
// descriptors and its session are set up: a signal disposition, a limit or
// a closed descriptor that the program is to find at start.
using ChildSetup = void (*)();

// The same with any program at path in place of the built one, and setup
// run in the child.
ProgramRun RunProgramAt(const std::string& path, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, const char* stdin_path = "/dev/null",
                        ChildSetup setup = nullptr);

// The program at path run as an ordinary user: from root, as nobody with no
// groups, from a copy in the temporary folder (the build tree may be where
// nobody can reach it).  A run that would reach for the machine's own ports
// is then refused them by the kernel, as any ordinary user is.
ProgramRun RunProgramAsNobody(const std::string& path, const std::vector<std::string>& args,
                              const std::vector<std::string>& env);

// A ChildSetup: the ordinary user nobody, with no groups.
void DropToNobody();

// A fresh folder in the temporary one that nobody may enter, for set-id
// copies of a program (the build tree may be where nobody cannot reach),
// or "" with *why when its file system ignores set-id bits.
[[nodiscard]] std::string SetIdFolder(const std::string& name, std::string* why);

// Starts path with args and the given descriptors as its standard input,
// output and error (/dev/null when stderr_fd is -1), in a session of its
// own; env is applied as for RunProgram.  Returns the process id.
pid_t SpawnProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, int stdin_fd, int stdout_fd,
                   int stderr_fd = -1, ChildSetup setup = nullptr);

// Starts the built program with the given descriptors as its standard input and
// output and error (/dev/null when stderr_fd is -1); returns its process id.
// Descriptors the caller keeps should be close-on-exec, or the program holds
// them open too (a pipe's write end would then never see end of file).
pid_t StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   int stdin_fd, int stdout_fd, int stderr_fd = -1, ChildSetup setup = nullptr);

// The path of the built program.
std::string BuiltProgram();

// Waits for pid; fills exit_code or signal.
void WaitProgram(pid_t pid, ProgramRun* run);

std::string ReadFile(const std::string& path);

// LPTPAD.COM breaks a diagnostic at blanks into lines of at most 79
// columns, each after the first indented by two blanks: text with those
// continuations joined, as the Linux build writes each diagnostic.
[[nodiscard]] std::string JoinedContinuations(std::string text);
std::string TempPath(const std::string& name);
