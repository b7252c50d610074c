// For the probe programs of the interrupted-read tests: a child process that writes a file's
// bytes into a named pipe, so that the probe reads the pipe as a reader of a stream would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child that opens fifo for writing, copies the bytes of source into it and ends; -1
// when no child could be started. The reader opens fifo after this call.
inline pid_t FeedPipe(const char* fifo, const char* source)
{
    const pid_t child = fork();
    if (child != 0)
    {
        return child;
    }
    const int in = open(source, O_RDONLY);
    const int out = open(fifo, O_WRONLY);
    if (in < 0 || out < 0)
    {
        _exit(1);
    }
    char block[4096];
    ssize_t got = 0;
    while ((got = read(in, block, sizeof block)) > 0)
    {
        for (ssize_t written = 0; written < got;)
        {
            const ssize_t n = write(out, block + written, static_cast<size_t>(got - written));
            if (n <= 0)
            {
                _exit(1);
            }
            written += n;
        }
    }
    _exit(0);
}

// Ends the feeding child, which a reader that stopped early leaves blocked on a full pipe.
inline void StopFeeding(pid_t child)
{
    if (child > 0)
    {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
}
