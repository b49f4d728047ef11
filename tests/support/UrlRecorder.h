#pragma once

#include "Platform/UrlOpener.h"

// Records the links the code under test would open, instead of starting a browser,
// for as long as it lives.
class ScopedUrlRecorder
{
public:
    ScopedUrlRecorder()
        : previous (Platform::setUrlOpener ([this] (const juce::URL& url)
                                            {
                                                opened.add (url.toString (true));
                                                return true;
                                            }))
    {
    }

    ~ScopedUrlRecorder() { Platform::setUrlOpener (std::move (previous)); }

    ScopedUrlRecorder (const ScopedUrlRecorder&) = delete;
    ScopedUrlRecorder& operator= (const ScopedUrlRecorder&) = delete;

    juce::StringArray opened;

private:
    Platform::UrlOpenerFunction previous;
};
