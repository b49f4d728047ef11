/*
 * Makes a FIFO on disk for the object's lifetime and times an action that may block on it. The
 * calling thread watches a flag set by a worker and, once the limit has passed, feeds the pipe
 * writers until the worker can be joined.
 */
#include "NamedPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

NamedPipe::NamedPipe (const juce::File& path) : file (path)
{
    file.getParentDirectory().createDirectory();
    // If mkfifo fails, for instance because the path is already taken, created stays false and the
    // destructor leaves that file alone.
    created = ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

NamedPipe::~NamedPipe()
{
    if (created)
        ::unlink (file.getFullPathName().toRawUTF8());
}

bool NamedPipe::returnsPromptly (const std::function<void()>& action, std::chrono::milliseconds limit) const
{
    std::atomic<bool> done { false };
    std::thread worker ([&] { action(); done = true; });

    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    // Sampled before any writer opens the pipe, so an action that had to be released still counts
    // as late.
    const bool prompt = done;

    // A reader blocked in open() is released by a writer's open; closing the
    // writer then gives it end-of-file at once.
    while (! done)
    {
        // With O_NONBLOCK this open fails at once while no reader has the pipe open, instead of
        // blocking this thread as well.
        const auto writer = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close (writer);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    worker.join();
    return prompt;
}
