#pragma once

#include "Network/UpdateCheck.h"

#include <juce_events/juce_events.h>

// One editor's update check and what it found. The editor starts it once when
// it is built; the result comes back on the message thread, is dropped when
// the checker has gone by then, and is reported through onFinished.
//
// States: idle -> running (start) -> done after a manifest with a version, or
// idle again after a failure (no network, time-out, status 400 or more, a
// cancelled request, no manifest). Only start begins a check, so a checker
// checks at most once while it succeeds; a failed check is retried only by
// the next editor.
class UpdateChecker
{
public:
    explicit UpdateChecker (UpdateSource source);
    ~UpdateChecker();

    // Nothing while a check runs or one has succeeded, or when the running
    // version (trimmed) is empty. Message thread.
    void start (NetworkJobPool& pool, const juce::String& currentVersion);

    // Takes a result on the message thread: a failed check leaves what an
    // earlier one found. Then onFinished.
    void apply (const UpdateCheckResult& result);

    // Called after every result; the owner brings its indicator in line.
    std::function<void()> onFinished;

    bool isRunning() const { return running; }
    bool isDone() const { return done; }
    bool isUpdateAvailable() const { return available; }

    // The accepted download link of a newer version; empty when there is none.
    const juce::String& getDownloadUrl() const { return downloadUrl; }

private:
    UpdateSource source;
    bool running = false;
    bool done = false;
    bool available = false;
    juce::String downloadUrl;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
