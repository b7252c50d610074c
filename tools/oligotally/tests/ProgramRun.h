// Runs the built velmor-oligotally in a fresh temporary folder and collects what it wrote.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#ifndef OLIGOTALLY_PATH
#error "OLIGOTALLY_PATH must name the velmor-oligotally binary"
#endif

namespace oligotally_test {

// A folder of its own for one run, removed with everything in it.
class TempDir
{
  public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "oligotally-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr)
        {
            mPath = name.data();
        }
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return mPath; }

  private:
    std::filesystem::path mPath;
};

struct RunResult
{
    std::string out;
    std::string err;
    int status = -1;
};

struct RunOptions
{
    std::string stdinPath;   // empty: the given input, written to a file first
    std::string stdoutPath;  // empty: a file in the folder, read back into out
    rlim_t addressLimit = 0; // 0: no limit on the address space
    std::string program;     // empty: velmor-oligotally itself
    std::string batch;       // set: OLIGOTALLY_BATCH for the tuned build
    bool bytePipe = false;   // the input comes through a pipe, one byte a read
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the text into the pipe one byte at a time, each only once the program has taken the one
// before, so that every read of the program gets a single byte. Stops early when the program has
// ended (it may stop reading at any byte).
inline void feedByteByByte(int pipeIn, const std::string& text, pid_t child)
{
    void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
    for (char byte : text)
    {
        if (write(pipeIn, &byte, 1) != 1)
        {
            break;
        }
        int unread = 1;
        while (ioctl(pipeIn, FIONREAD, &unread) == 0 && unread > 0)
        {
            siginfo_t info = {};
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == child)
            {
                signal(SIGPIPE, previous);
                return;
            }
            const struct timespec pause = {0, 20000};
            nanosleep(&pause, nullptr);
        }
    }
    signal(SIGPIPE, previous);
}

// Runs the program with the arguments and standard input; status is the exit status, or 128
// plus the signal that ended it.
inline RunResult runOligotally(const std::vector<std::string>& args, const std::string& input,
                               const RunOptions& options = RunOptions())
{
    TempDir dir;
    std::filesystem::path inPath = dir.path() / "stdin";
    std::filesystem::path outPath = dir.path() / "stdout";
    std::filesystem::path errPath = dir.path() / "stderr";
    {
        std::ofstream in(inPath, std::ios::binary);
        in << input;
    }
    std::string stdinPath = options.stdinPath.empty() ? inPath.string() : options.stdinPath;
    std::string stdoutPath = options.stdoutPath.empty() ? outPath.string() : options.stdoutPath;
    std::vector<std::string> words = {options.program.empty() ? OLIGOTALLY_PATH : options.program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    RunResult result;
    int feed[2] = {-1, -1};
    if (options.bytePipe && pipe(feed) != 0)
    {
        return result;
    }
    pid_t child = fork();
    if (child == 0)
    {
        if (options.bytePipe)
        {
            close(feed[1]);
        }
        int in = options.bytePipe ? feed[0] : open(stdinPath.c_str(), O_RDONLY);
        int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(dir.path().c_str()) != 0)
        {
            _exit(127);
        }
        if (options.addressLimit != 0)
        {
            struct rlimit limit = {options.addressLimit, options.addressLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (!options.batch.empty())
        {
            setenv("OLIGOTALLY_BATCH", options.batch.c_str(), 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (options.bytePipe)
    {
        close(feed[0]);
        if (child > 0)
        {
            feedByteByByte(feed[1], input, child);
        }
        close(feed[1]);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
    {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (options.stdoutPath.empty())
    {
        result.out = readFile(outPath);
    }
    result.err = readFile(errPath);
    return result;
}

// Processor seconds vary from run to run: the report's and the progress line's become '#'.
inline std::string maskSeconds(const std::string& text)
{
    static const std::regex total("seconds: [0-9]+");
    static const std::regex progress(", [0-9]+ seconds\\.");
    return std::regex_replace(std::regex_replace(text, total, "seconds: #"), progress,
                              ", # seconds.");
}

} // namespace oligotally_test
