// Runs a helper program of the tests in a process of its own, with the fault library preloaded
// when faults are asked for, its standard output and error caught whole, and a time limit, so
// that a reader that never finishes fails its test instead of hanging it.
#pragma once

#include "foundation/tests/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

// The faults of one run, in the fault library's terms; none when ranges is empty. The reads in
// the ranges are interrupted interruptions times per range, or as the pattern says; with neither,
// they fail as on a bad disk.
struct ProbeFaults
{
    std::string file;
    std::string ranges;
    int interruptions = 1;
    std::string pattern;
};

struct ProbeRun
{
    int status = -1; // the exit status, 128 + the signal that ended it, or -1 when it timed out
    std::string out;
    std::string err;
};

namespace probe_process {

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace probe_process

// Runs program with arguments; its streams go to files of dir, removed afterwards. A run that
// has not ended after seconds is killed with every process it started, and gets status -1.
inline ProbeRun RunProbe(const TempDir& dir, const std::string& program,
                         const std::vector<std::string>& arguments, const ProbeFaults& faults,
                         const std::string& faultLibrary, int seconds = 60)
{
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        settings.emplace_back(*entry);
    }
    if (!faults.ranges.empty())
    {
        settings.push_back("LD_PRELOAD=" + faultLibrary);
        settings.push_back("VELMOR_FAULT_FILE=" + faults.file);
        settings.push_back("VELMOR_FAULT_RANGES=" + faults.ranges);
        if (faults.interruptions > 0)
        {
            settings.push_back("VELMOR_FAULT_EINTR=" + std::to_string(faults.interruptions));
        }
        if (!faults.pattern.empty())
        {
            settings.push_back("VELMOR_FAULT_EINTR_PATTERN=" + faults.pattern);
        }
        // The sanitizer runtime accepts a library loaded before it.
        settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    std::vector<char*> envp;
    for (std::string& setting : settings)
    {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string outPath = dir.Path("probe.out");
    const std::string errPath = dir.Path("probe.err");

    const pid_t child = fork();
    if (child == 0)
    {
        // A group of its own, so that a run killed for its time takes its helpers along.
        setpgid(0, 0);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        {
            _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ProbeRun run;
    if (child > 0)
    {
        setpgid(child, child);
        int status = 0;
        pid_t ended = 0;
        const timespec pause = {0, 2 * 1000 * 1000};
        for (int waited = 0; ended == 0 && waited < seconds * 500; ++waited)
        {
            ended = waitpid(child, &status, WNOHANG);
            if (ended == 0)
            {
                nanosleep(&pause, nullptr);
            }
        }
        if (ended == child)
        {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        else
        {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
        }
    }
    run.out = probe_process::Slurp(outPath);
    run.err = probe_process::Slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}
