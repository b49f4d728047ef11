#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The one way the editor sends the user to a web page. By default the link opens
// in the desktop's browser through xdg-open, started without a shell; tests
// install a recorder so that no browser starts.
namespace Platform
{
    using UrlOpenerFunction = std::function<bool (const juce::URL&)>;

    // Opens the address with the installed opener; true when it was handed over.
    bool openUrlInBrowser (const juce::URL& url);

    // Replaces the opener and returns the previous one. An empty function restores
    // the default (xdg-open with the address as its one argument).
    UrlOpenerFunction setUrlOpener (UrlOpenerFunction opener);
}
