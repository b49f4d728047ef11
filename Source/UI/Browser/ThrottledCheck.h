#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Runs a check on the message thread after requests, once for all the requests
// made before it runs and never sooner than a given time after its last run:
// changes that come at the rate of a drag or of host automation cost one check
// per interval, and the first change after a quiet spell is checked at once
// (on the next turn of the message loop). Message thread only.
class ThrottledCheck : private juce::AsyncUpdater,
                       private juce::Timer
{
public:
    ThrottledCheck (std::function<void()> check, double minimumIntervalMs);
    ~ThrottledCheck() override;

    void request();

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void run();

    std::function<void()> check;
    const double minimumIntervalMs;
    double lastRunMs = 0.0;
    bool hasRun = false;
    bool pending = false;
};
