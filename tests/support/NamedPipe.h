#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

// A named pipe (FIFO) at a path, for readers that must never wait on one:
// opening a pipe for reading blocks until some writer opens it.
class NamedPipe
{
public:
    explicit NamedPipe (const juce::File& path);
    ~NamedPipe();

    NamedPipe (const NamedPipe&) = delete;
    NamedPipe& operator= (const NamedPipe&) = delete;

    bool wasCreated() const noexcept { return created; }
    const juce::File& getFile() const noexcept { return file; }

    // Runs the action on another thread; true when it returned within the
    // limit. Otherwise writers keep opening and closing the pipe, releasing any
    // reader blocked on it, until the action returns; then false.
    bool returnsPromptly (const std::function<void()>& action,
                          std::chrono::milliseconds limit = std::chrono::milliseconds (2000)) const;

private:
    juce::File file;
    bool created = false;
};
